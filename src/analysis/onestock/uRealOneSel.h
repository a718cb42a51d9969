#pragma once

#include "analysis/onestock/onestock.h"
#include "platform/stringgridview.h"

#include <QHash>
#include <QString>
#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qv
{
class MemoView;
} // namespace qv

// The one-stock window: one stock's buy and sell counts for every minute of
// the day so far whose two data files are present. A search ("조회" or Enter
// in the code field) requests every missing file of the day, rebuilds the rows
// and turns the live view on; the live view then adds the current minute when
// both of its files are present. Each opening command makes a new one into
// frmOneSel; closing only hides it, and its live view goes on.
class TfrmOneSel : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmOneSel(QWidget *parent = nullptr);
    ~TfrmOneSel() override;

    QLabel *lbCode;
    QLineEdit *edCode;
    QLabel *lbHanName;
    QPushButton *Button2;
    qv::StringGridView *sgRealSel;
    QTimer *Timer2;
    // --- hidden
    qv::MemoView *Memo1;  // the decoded text of the file loaded last
    qv::MemoView *mmDate; // the key list of the latest search
    QDateEdit *dtpSearch;
    QPushButton *btDateSet;
    QPushButton *btYDateSet;
    QPushButton *Button3;
    QPushButton *Button4;
    QLineEdit *Edit1;

    // Live flag: 1 = the live view adds new minutes, 0 = off.
    int gOne = 0;
    // The key of the minute the live view wrote last.
    QString yTime;

    void FormCreate(QObject *Sender);
    void FormClose(QObject *Sender);
    void edCodeKeyPress(QObject *Sender, QChar &Key);
    void Button2Click(QObject *Sender);
    void btDateSetClick(QObject *Sender);
    void btYDateSetClick(QObject *Sender);
    void Button3Click(QObject *Sender);
    void Button4Click(QObject *Sender);
    void Timer2Timer(QObject *Sender);
    void sgRealSelDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                           qv::GridDrawState State);

    void InitRealSelGrid();
    // Fills the minute of key index `index` of mmDate into the grid's last
    // row and adds a row after it unless it is the list's last key.
    void AddSlotRow(int index, const QString &FileNameB, const QString &FileNameS);
    // Loads the data file FileName into Memo1 and writes the minute's time
    // into the last row and Code's count into column Kind (1 buy, 2 sell) of
    // Row. A file that exists but cannot be decoded gives only the time.
    void LoadFileRow(const QString &FileName, const QString &Code, int Row, int Kind);
    // Writes the values of Code's line in the decoded file (what Memo1 holds)
    // into Row; nothing when no line is taken.
    void FillStockRow(const QString &Code, int Row, int Kind);
    void CopyStringGrid(qv::StringGridView *SourceGrid, qv::StringGridView *TargetGrid);

    // The first row below the title row that is in view; the title row itself
    // always is.
    int TopRow() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void connectHandlers();
    // mmDate := keys; then each missing file of them is requested, in order.
    void setKeyList(const QStringList &keys, QObject *Sender);
    // Fills every minute of mmDate whose two files are present: as the search
    // does (AddSlotRow), or with addAfterLast a row added after each minute.
    void fillKeys(bool addAfterLast);
    void applyScrollRule();
    void syncMemo();
    void writeStockLine(const std::optional<qv::StockLine> &line, int Row, int Kind);

    // Memo1's content, kept whole while a search loads file after file; Memo1
    // gets its lines when the loading ends (syncMemo).
    qv::DecodedFileMemo m_decoded;
    bool m_deferMemo = false;
    // The files of the running search, scanned ahead for m_prefetchCode.
    QHash<QString, qv::FileScan> m_prefetch;
    QString m_prefetchCode;
};

extern TfrmOneSel *frmOneSel;

// The opening commands' step: a new one-stock window owned by owner (a window
// of its own that lives as long as owner does) becomes frmOneSel and is shown;
// a non-empty code is then written into its edCode, which starts no search.
TfrmOneSel *openOneStockWindow(QWidget *owner, const QString &code = QString());
