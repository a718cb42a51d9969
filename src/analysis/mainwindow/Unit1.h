#pragma once

#include "analysis/mainwindow/comparison.h"
#include "analysis/mainwindow/minutewatch.h"
#include "platform/stringgridview.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTimer;

namespace qv
{
class MemoLines;
class MemoView;
class RadioGroup;
} // namespace qv

// Order panel and text utilities (declared in their own block of TfrmMain).
class QComboBox;
class QFrame;
class QRadioButton;
namespace qv
{
struct NumberedLines;
} // namespace qv

// The analysis window: two minutes of each side loaded into source grids, the
// comparison of each side's minutes, the total table of the latest minutes and
// its automatic refresh at every new minute. Created once after the login into
// frmMain; closing it deletes the data folder's files and ends the program.
//
// Handlers are public so that the refresh and tests can press them; every
// control's signal is connected to its handler in the constructor.
class TfrmMain : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // --- buy half
    QLabel *Panel1;
    QLineEdit *edStockCode;
    QPushButton *btnSearch;
    QDateTimeEdit *DateTimePicker1;
    QPushButton *Button15;
    QDateTimeEdit *DateTimePicker2;
    QPushButton *Button17;
    QLineEdit *edcp1;
    QPushButton *Button4;
    QLineEdit *edcp2;
    QPushButton *Button5;
    qv::StringGridView *sgcp1;
    qv::StringGridView *sgcp2;
    QPushButton *Button10;
    QLabel *Label2;
    qv::StringGridView *sgTargetB1;
    QLabel *Label4;
    qv::StringGridView *sgTargetB2;
    // --- sell half
    QLabel *Panel2;
    QDateTimeEdit *DateTimePicker3;
    QPushButton *Button21;
    QDateTimeEdit *DateTimePicker4;
    QPushButton *Button23;
    QLineEdit *edcpM1;
    QPushButton *Button11;
    QLineEdit *edcpM2;
    QPushButton *Button13;
    qv::StringGridView *sgcpM1;
    qv::StringGridView *sgcpM2;
    QPushButton *Button14;
    QLabel *Label18;
    qv::StringGridView *sgTargetS1;
    QLabel *Label19;
    qv::StringGridView *sgTargetS2;
    // --- right column
    qv::RadioGroup *rgReal;
    qv::RadioGroup *rgBS;
    qv::StringGridView *sgTotalTarget;
    QPushButton *Button25;
    QPushButton *Button24;
    QPushButton *Button26;
    QPushButton *Button19;
    QStatusBar *StatusBar1;
    QTimer *Timer8;
    // --- hidden line buffers
    qv::MemoView *Memo1;
    qv::MemoView *mmFile;
    qv::MemoView *mmCompResult;
    qv::MemoView *mmCompResultM;

    // Refresh counter of the total table: +1 at every build, +1 more at every
    // automatic reload. Readers only test whether it changed.
    int pgMCnt = 0;

    // --- creation and closing
    void FormCreate(QObject *Sender);
    // Deletes every file of "./Data" and ends the program.
    void FormClose(QObject *Sender);
    // How the program is ended (QCoreApplication::quit by default).
    void setTerminateHandler(std::function<void()> terminate)
    {
        m_terminate = std::move(terminate);
    }

    // --- "Set": a picker's minute into a file-name edit, the file requested when missing
    void Button15Click(QObject *Sender);
    void Button17Click(QObject *Sender);
    void Button21Click(QObject *Sender);
    void Button23Click(QObject *Sender);
    // --- load: the file named in an edit into a source grid
    void Button4Click(QObject *Sender);
    void Button5Click(QObject *Sender);
    void Button11Click(QObject *Sender);
    void Button13Click(QObject *Sender);
    // Reset all nine grids.
    void Button25Click(QObject *Sender);
    // "One Real" and "Top Real": each press opens one more window of its kind.
    void Button24Click(QObject *Sender);
    void Button26Click(QObject *Sender);

    // --- source grids
    void sgcp1DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                       qv::GridDrawState State);
    void sgcp2DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                       qv::GridDrawState State);
    void sgcpM1DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                        qv::GridDrawState State);
    void sgcpM2DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                        qv::GridDrawState State);
    void sgcp1SelectCell(int ACol, int ARow, bool &CanSelect);
    void sgcp2SelectCell(int ACol, int ARow, bool &CanSelect);
    void sgcpM1SelectCell(int ACol, int ARow, bool &CanSelect);
    void sgcpM2SelectCell(int ACol, int ARow, bool &CanSelect);

    void LoadStringGridFromMemo(qv::StringGridView *Grid, qv::MemoView *MemoBox);
    void GridReset(qv::StringGridView *StringGrid);
    void GridReset3(qv::StringGridView *StringGrid);
    void GridReset4(qv::StringGridView *StringGrid);
    void GridReset5(qv::StringGridView *StringGrid);
    void SortHH(qv::StringGridView *Grid, int Col);
    void LoadFilesIntoMemo(const QString &DirPath, qv::MemoView *Memo);
    void LoadStringGridFromFile(qv::StringGridView *Grid, const QString &FileName);
    void SaveStringGridToFile(qv::StringGridView *Grid, const QString &FileName);

    // --- minute data files (the other windows decode through LoadDatFile)
    void LoadDatFile(const QString &FilePath, qv::MemoLines &MemoBox);
    void LoadDatFile(const QString &FilePath, qv::MemoView *MemoBox);
    void DecryptAndLoadFile(const QString &InputFile, QByteArray &OutputData);
    int PosEx(const QString &SubStr, const QString &S, int Offset);
    void EncryptAndSaveFile(const QString &InputFile, const QString &OutputFile);
    void ProcessCSVFiles(const QString &Directory);
    bool IsFileInUse(const QString &FileName);
    void DebugDecryptedData(const QByteArray &Data);

    // --- snapshot comparison
    void Button10Click(QObject *Sender);
    void Button14Click(QObject *Sender);
    void ProcessStringGrids();
    void ProcessStringGridsM();
    void LoadStringGridDataToMap(qv::StringGridView *aa, qv::StockMap &DataMap);
    void CompareStockData();
    void CompareStockDataM();
    void PopulateGrids(qv::MemoView *Memo, qv::StringGridView *sgTarget1,
                       qv::StringGridView *sgTarget2);
    void sgTargetB1DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                            qv::GridDrawState State);
    void sgTargetB2DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                            qv::GridDrawState State);
    void sgTargetS1DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                            qv::GridDrawState State);
    void sgTargetS2DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                            qv::GridDrawState State);
    void sgTargetB1SelectCell(int ACol, int ARow, bool &CanSelect);
    void sgTargetB2SelectCell(int ACol, int ARow, bool &CanSelect);
    void sgTargetS1SelectCell(int ACol, int ARow, bool &CanSelect);
    void sgTargetS2SelectCell(int ACol, int ARow, bool &CanSelect);
    // Ctrl+C (Key 67) collapses the selection and clears Key; a right click
    // collapses the selection of the memo clicked.
    void mmCompResultKeyDown(QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift);
    void mmCompResultMKeyDown(QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift);
    void mmCompResultMouseDown(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                               int X, int Y);
    void mmCompResultMMouseDown(QObject *Sender, Qt::MouseButton Button,
                                Qt::KeyboardModifiers Shift, int X, int Y);

    // --- total table
    void Button19Click(QObject *Sender);
    void CompareStringGrids(qv::StringGridView *StringGrid1, qv::StringGridView *StringGrid2,
                            qv::StringGridView *ResultGrid);
    void sgTotalTargetDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                               qv::GridDrawState State);
    void sgTotalTargetSelectCell(int ACol, int ARow, bool &CanSelect);
    void sgTotalTargetDblClick(QObject *Sender);
    // The row of the total table selected last, -1 while none has been.
    int reaultRow() const { return gReaultRow; }

    // --- automatic refresh
    void Timer8Timer(QObject *Sender);
    // Reloads the minute `minuteKey` ("YYYYMMDD_HHMM") as the second minute of
    // both sides, compares, rebuilds the total table and raises pgMCnt by 2.
    // A stale check does nothing: when DateTimePicker2 already names that
    // minute, or names a later one that it did not name when the check saw it
    // (`seenKey`, the picker's minute at the check; empty when unknown). So
    // each minute is reloaded once and never after a newer one, while a picker
    // that the member set ahead of the clock is still put back at once.
    void NewMinuteReload(const QString &minuteKey, QObject *Sender,
                         const QString &seenKey = QString());

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    // Sizes the grids' columns for what they hold and places the controls
    // around them.
    void placeControls();
    void connectHandlers();
    void setFileName(QDateTimeEdit *picker, const QString &format, QLineEdit *edit,
                     QObject *Sender);
    void loadSource(QLineEdit *edit, qv::StringGridView *grid);
    void paintCodeRow(QPainter &Canvas, qv::StringGridView *grid, int ACol, int ARow,
                      const QRect &Rect, bool source);
    void collapseSelection(QObject *memo);
    void processSide(qv::StringGridView *source1, qv::StringGridView *source2, bool buySide);
    // Runs on a pool thread: reads only the clock, the watch and the files.
    static void NewMinuteCheck(std::shared_ptr<const qv::MinuteWatch> watch,
                               QPointer<TfrmMain> window, QPointer<QTimer> timer);

    int gReaultRow = -1;
    // The comparison's two dictionaries: they exist only while a comparison runs.
    std::optional<qv::StockMap> DataMap1;
    std::optional<qv::StockMap> DataMap2;
    // A copy of DateTimePicker2's minute for the refresh check; shared so that
    // a check still running when the window goes keeps it alive.
    std::shared_ptr<qv::MinuteWatch> m_watch;
    std::function<void()> m_terminate;

    // ===== Order panel: controls beyond the right and bottom edges of the
    // client area (Unit1OrderPanel.cpp). Only edPrice and Button16 do work; the
    // rest carry their texts and settings with nothing bound to them.
public:
    // --- order entry
    QLineEdit *edCode;
    QLineEdit *edPrice;
    QLineEdit *edCnt;
    QLineEdit *edNum;
    QLineEdit *edBSGubun;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;
    QPushButton *BitBtn4;
    QPushButton *BitBtn5;
    QPushButton *BitBtn8;
    QPushButton *BitBtn9;
    QPushButton *BitBtn10;
    QPushButton *BitBtn11;
    QLabel *Label15;
    QLabel *lbJuIn;
    QLabel *lbPer;
    // --- stock list
    QLabel *Label8;
    QLineEdit *edJongCode;
    QPushButton *Button9;
    QPushButton *Button7;
    QPushButton *Button28;
    QPushButton *btnNewSLoad;
    QPushButton *Button16;
    QLabel *Panel19;
    qv::StringGridView *sgTotalStock;
    qv::MemoView *mmLoad;
    qv::StringGridView *sgB;
    qv::StringGridView *sgs;
    QComboBox *cbBuMain;
    QLineEdit *edGiJun;
    QLineEdit *edStdCode;
    // --- unfilled orders and holdings
    QLabel *Label14;
    qv::StringGridView *sgMi;
    QLabel *Panel31;
    QPushButton *bMiLoad;
    QPushButton *btMiChae;
    QPushButton *bMiSave;
    QLineEdit *edJan;
    QPushButton *Button12;
    QPushButton *Button29;
    QPushButton *ChangGoS;
    QPushButton *Button41;
    qv::StringGridView *sgDMAJango;
    QLabel *Panel32;
    QLabel *Panel40;
    qv::MemoView *mmSaveMi;
    qv::MemoView *mmSaveJan;
    // --- upper-limit buying settings
    QLabel *Label3;
    QLabel *Label16;
    QLabel *Label17;
    QLabel *Label1;
    QLineEdit *edBlue;
    QLineEdit *edSang;
    QLineEdit *edU;
    QLineEdit *edViPrice;
    QLineEdit *edSTValue;
    QLineEdit *edSecSang;
    QComboBox *cbSang;
    QComboBox *cbJ_S;
    QPushButton *Button22;
    QPushButton *Button6;
    QPushButton *Button36;
    QFrame *Panel39;
    QRadioButton *rbEd;
    QRadioButton *rbCb;
    QComboBox *cbMedoCnt;
    QPushButton *Button2;
    QPushButton *Button8;
    QPushButton *Button27;
    QPushButton *Button31;
    QPushButton *Button39;
    QPushButton *btLoad;
    QLabel *Label59;
    QLineEdit *edSangMinVal;
    QLineEdit *edStaticSangGijun;
    QLineEdit *edSangGiJun;
    qv::MemoView *mmStaticList;
    qv::MemoView *mmVI;
    // --- brokerage account (hidden; the edits are left empty, nothing reads them)
    QLineEdit *edGaeJa;
    QLineEdit *edGaeJaPswd;
    QLineEdit *ed_id;
    QLineEdit *ed_pswd;
    QLineEdit *ed_auth_pswd;
    QPushButton *Button40;
    qv::MemoView *mmip;
    qv::MemoView *mmrecvLogin;
    QPushButton *Button1;
    QPushButton *Button30;
    // --- quotes and fills
    qv::StringGridView *sgHo;
    qv::StringGridView *sgChae;
    qv::StringGridView *sgBSHap;
    qv::StringGridView *sgTradeStock;
    QLineEdit *edExperP;
    QLineEdit *edExperV;
    QRadioButton *rbBuy;
    QRadioButton *rbSell;
    QRadioButton *rbOld;
    // --- other controls
    QPushButton *Button3;
    QPushButton *Button20;
    QPushButton *Button42;
    QPushButton *Button43;
    QLineEdit *Edit1;
    qv::MemoView *Memo2;
    qv::MemoView *Memo3;
    qv::MemoView *Memo4;
    qv::MemoView *mmMdata;
    qv::MemoView *mmUpdate;
    qv::StringGridView *sgDisp;
    qv::StringGridView *sgDispM;
    QLabel *lbYaaa;

    // Up (Key 38) and Down (Key 40) step edPrice by the tick of its band; any
    // other key leaves it alone. A text that is not an integer raises the
    // conversion error and the text stays.
    void edPriceKeyDown(QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift);
    // "배치로드": reads "Stock.txt" of the working folder into sgB and sgs.
    void Button16Click(QObject *Sender);
    // Painting of the hidden quote grids; no control runs these.
    void sgHoDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                      qv::GridDrawState State);
    void sgHoSelectCell(int ACol, int ARow, bool &CanSelect);
    void sgChaeDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                        qv::GridDrawState State);
    void sgBSHapDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                         qv::GridDrawState State);

private:
    // Creates the panel ahead of the on-screen controls, so that its visible
    // controls come first in the Tab order.
    void createOrderPanel();

    // ===== Text utilities (Unit1Utilities.cpp): public, called by nothing.
public:
    // Outside the visible area; only CompareMemoBoxes writes it.
    qv::MemoView *mmResult;

    void SaveMemoDataToGrid(qv::MemoView *Memo, qv::StringGridView *Grid);
    // Difference lines of mmCompResult (buy) against mmCompResultM (sell) into mmResult.
    void CompareMemoBoxes();
    void PopulateGridFromMemo(qv::MemoView *Memo, qv::StringGridView *StringGrid);
    void SortMemoByNumber(qv::MemoView *Memo);

private:
    void createResultMemo();
    void SplitCodeAndName(const QString &Line, QString &Name, QString &Code);
    int ExtractCount(const QString &Line);
};

// The order SortMemoByNumber sorts by: positive when the second line's number is greater.
int CompareByNumberDesc(qv::NumberedLines &List, int Index1, int Index2);

extern TfrmMain *frmMain;
