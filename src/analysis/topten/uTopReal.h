#pragma once

#include "platform/stringgridview.h"

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

// The top-10 window: a buy list from the top and a sell list from the bottom
// of the analysis window's total table, rebuilt at every timer tick that finds
// the table's refresh counter changed once "조회" has been pressed. Codes that
// entered a list at its latest rebuild are highlighted. Each "Top Real" press
// makes a new one into frmTopReal; closing only hides it, and its timer goes on.
class TfrmTopReal : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmTopReal(QWidget *parent = nullptr);
    ~TfrmTopReal() override;

    QLabel *Label1;
    QComboBox *cbCondi;
    QPushButton *Button1;
    QLabel *Panel1;
    QLabel *Panel2;
    qv::StringGridView *sgBuy;
    qv::StringGridView *sgSell;
    QTimer *Timer1;

    int gBuyRow = 0;
    int gSellRow = 0;
    // The codes each list showed just before its latest rebuild.
    QStringList FPrevCodesBuy;
    QStringList FPrevCodesSell;
    bool gAutoSer = false;
    // frmMain->pgMCnt at the latest rebuild.
    int pgRCnt = 0;

    void FormCreate(QObject *Sender);
    void FormClose(QObject *Sender);
    void Button1Click(QObject *Sender);
    void cbCondiChange(QObject *Sender);
    void Timer1Timer(QObject *Sender);
    void SnapshotCodes(qv::StringGridView *Grid, QStringList &List);
    void sgBuySelectCell(int ACol, int ARow, bool &CanSelect);
    void sgSellSelectCell(int ACol, int ARow, bool &CanSelect);
    void sgBuyDblClick(QObject *Sender);
    void sgSellDblClick(QObject *Sender);
    void sgBuyDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                       qv::GridDrawState State);
    void sgSellDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                        qv::GridDrawState State);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void connectHandlers();
    void openStock(qv::StringGridView *grid, int row);
    void drawListCell(QPainter &Canvas, qv::StringGridView *grid, const QStringList &prev,
                      quint32 rgb, int ACol, int ARow, const QRect &Rect);
};

extern TfrmTopReal *frmTopReal;

// The "Top Real" command's step: a new top-10 window owned by owner (a window
// of its own that lives as long as owner does) becomes frmTopReal and is shown.
TfrmTopReal *openTopRealWindow(QWidget *owner);
