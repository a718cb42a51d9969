/*
 * Drives the main analysis window (TfrmMain) through its buttons, date pickers, grids and memos,
 * inside a sandbox that provides a data folder and a clock the test can move. Helpers in the
 * anonymous namespace write coded data files named by side letter plus minute key, run a source's
 * Set and load buttons, and read grids back by column, by painted background, or by whether each
 * cell's text fits its column. Each test gets a fresh sandbox, message recorder and window from
 * init, and cleanup removes them in reverse order. The later tests switch rgReal on so the 100 ms
 * Timer8 reloads complete buy/sell pairs for the current minute, and they count those reloads
 * through pgMCnt.
 */
#include "analysis/mainwindow/Unit1.h"
#include "analysis/onestock/uRealOneSel.h"
#include "analysis/topten/uTopReal.h"
#include "daygen.h"
#include "download/uClient.h"
#include "minutefiles/datafile.h"
#include "platform/config.h"
#include "platform/environment.h"
#include "platform/memoview.h"
#include "platform/messages.h"
#include "platform/radiogroup.h"
#include "testenv.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextCursor>
#include <QThreadPool>
#include <QTimer>

namespace
{

// Builds the minute key used in data file names. Seconds are dropped, so any time from 09:10:00 to
// 09:10:59 gives a key ending in "_0910". That is why a picker set to 09:10:42 still names the
// 09:10 file.
QString keyOf(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyyMMdd_HHmm"));
}

// Writes a data file as the file server delivers it: the title line and the
// records coded by the system's own writer.
void writeDataFile(const qvtest::Sandbox &box, const QString &name, const QStringList &records)
{
    // Lines are joined with CRLF and the text ends with one more CRLF. With an empty record list
    // the file holds only the title line.
    const QString text = (QStringList{"Time,Code,Name,Count"} + records).join("\r\n") + "\r\n";
    // Content goes through the system's encoder because the load buttons decode it. Raw bytes
    // written without it take the error path exercised in
    // undecodableFileFillsTheGridFromTheMemoAsItStands.
    qvtest::writeFile(box.dataDir() + "/" + name, qv::encodeDataFile(text.toUtf8()));
}

// n records with codes 000001.. and counts 1..n.
QStringList records(int n, int countBase = 0)
{
    // For example, records(3, 10) gives "090100,000001,Stock1,11" through
    // "090100,000003,Stock3,13". Codes are zero-padded to six digits and counts run from countBase
    // + 1.
    QStringList out;
    for (int i = 1; i <= n; ++i) {
        out << QStringLiteral("090100,%1,Stock%2,%3")
                   .arg(i, 6, 10, QLatin1Char('0'))
                   .arg(i)
                   .arg(countBase + i);
    }
    return out;
}

// The background a cell is painted with (the cell is painted with no text).
QRgb background(qv::StringGridView *g, int col, int row)
{
    // The image is pre-filled green. A pixel still green afterwards means the cell painted no
    // background of its own.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::green);
    QPainter p(&img);
    // The text argument is empty, so the centre pixel shows only the background colour.
    g->paintCell(p, col, row, img.rect(), {});
    p.end();
    // Alpha is masked off so the result compares directly with plain 0xRRGGBB values such as
    // 0xFF0000.
    return img.pixel(20, 10) & 0xFFFFFF;
}

// Reads one column top to bottom, title row included. Tests that want only data rows drop index 0
// themselves.
QStringList column(const qv::StringGridView *g, int col)
{
    QStringList out;
    for (int r = 0; r < g->grid().rowCount(); ++r) {
        out << g->grid().cell(col, r);
    }
    return out;
}

// Loads the given records into a source grid through its "Set" and load buttons.
void loadSource(qvtest::Sandbox &box, QDateTimeEdit *picker, QPushButton *set, QPushButton *load,
                const QString &side, const QTime &minute, const QStringList &recs)
{
    const QDateTime t(QDate::currentDate(), minute);
    writeDataFile(box, side + keyOf(t) + ".dat", recs);
    picker->setDateTime(t);
    set->click();
    load->click();
}

// The first cell of grid g whose text the member does not see whole: the
// column's width must hold the text, drawn 2 pixels in, and the grid line (row
// 0 in titleFont), and the column must lie wholly in the viewport. Empty when
// every cell shows whole.
QString firstCutCell(qv::StringGridView *g, const QFont &titleFont)
{
    const qv::StringGrid &grid = g->grid();
    for (int c = 0; c < grid.colCount(); ++c) {
        const int width = g->columnWidth(c);
        // A column that starts inside the viewport but runs past its right edge counts as cut,
        // even when every text in it would fit the column's width.
        if (g->columnViewportPosition(c) + width > g->viewport()->width()) {
            return QStringLiteral("column %1 ends beyond the viewport").arg(c);
        }
        for (int r = 0; r < grid.rowCount(); ++r) {
            // Row 0 is measured with titleFont because some grids draw their titles bold, which is
            // wider than the grid's own font.
            const QFontMetrics fm(r == 0 ? titleFont : g->font());
            const QString &text = grid.cell(c, r);
            // For example, a text 50 px wide needs 2 + 50 + 1 = 53 px, so a 52 px column reports
            // that cell as cut.
            if (2 + fm.horizontalAdvance(text) + 1 > width) {
                return QStringLiteral("cell (%1, %2) \"%3\" needs %4 px of a column of %5")
                    .arg(c)
                    .arg(r)
                    .arg(text)
                    .arg(2 + fm.horizontalAdvance(text) + 1)
                    .arg(width);
            }
        }
    }
    return {};
}

// A left click on a cell, as the member gives it.
void clickCell(qv::StringGridView *g, int col, int row)
{
    // Refreshing first makes the view's model match the grid's current row and column counts.
    // Without it, visualRect could describe cells from before a direct edit or a rebuild.
    g->gridModel()->refresh();
    const QRect cell = g->visualRect(g->model()->index(row, col));
    // The click goes to the viewport at the cell's centre, so it passes through the view's own
    // mouse handling instead of setCurrentCell.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// Slots run in declaration order, each wrapped by init and cleanup. The first group works the
// controls by hand; the last five cover the timer-driven reload of the newest minute.
class AnalysisWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void createdWithItsControlsAndDefaults();
    void setWritesTheFileNameAndRequestsOnlyMissingFiles();
    void loadFillsTheSourceGridFromTheDecodedFile();
    void missingFileLeavesTheGridResetAndSaysSo();
    void unusableFileNameShowsTheErrorAfterTheReset();
    void undecodableFileFillsTheGridFromTheMemoAsItStands();
    void titleRowClickSortsTheGrid();
    void focusArrivingSelectsNothing_data();
    void focusArrivingSelectsNothing();
    void titleClickAfterARebuildSortsAgain_data();
    void titleClickAfterARebuildSortsAgain();
    void rowsWithTheSearchedCodeArePaintedRed_data();
    void rowsWithTheSearchedCodeArePaintedRed();
    void compareButtonsFillTheTargetGrids();
    void targetTitleClickSortsByItsColumn_data();
    void targetTitleClickSortsByItsColumn();
    void resultBuildsTheTotalTableAndRaisesTheCounter();
    void sellModeScrollsTheLast24RowsIntoView_data();
    void sellModeScrollsTheLast24RowsIntoView();
    void resetAllEmptiesTheNineGrids();
    void realButtonsAndDoubleClickOpenNewWindows();
    void everyGridShowsARealisticDayWhole();
    void reportMemosLetNothingBeCopied_data();
    void reportMemosLetNothingBeCopied();
    void closingDeletesTheDataFilesAndEndsTheProgram_data();
    void closingDeletesTheDataFilesAndEndsTheProgram();

    void manualModeNeverReloads();
    void completePairReloadsOnceAndRaisesTheCounterByTwo();
    void loneBuyFileWaitsForItsSellFile();
    void consecutiveMinutesReloadAgainstTheSameFirstMinutes();
    void staleReloadOfALoadedMinuteDoesNothing();

private:
    std::unique_ptr<qvtest::Sandbox> m_box;
    std::unique_ptr<qv::MessageRecorder> m_messages;
    std::unique_ptr<TfrmMain> m_w;
    // Counts calls to the terminate handler, so a close can be checked for exactly one call
    // without the test process ending.
    int m_terminated = 0;
};

void AnalysisWindowTest::init()
{
    // The sandbox clock starts at 10:05:30 today. Pickers still start at 09:00, and the generated
    // day and real-time tests rely on this gap.
    m_box = std::make_unique<qvtest::Sandbox>(qvtest::today(10, 5, 30));
    m_messages = std::make_unique<qv::MessageRecorder>();
    m_w = std::make_unique<TfrmMain>();
    m_terminated = 0;
    // Set before any test closes the window. The handler takes the place of ending the program, so
    // closing only raises m_terminated.
    m_w->setTerminateHandler([this] { ++m_terminated; });
}

void AnalysisWindowTest::cleanup()
{
    // The window goes first so its timer stops. The wait and the event pass then let queued pool
    // work and posted events finish before the recorder and sandbox they may touch are removed.
    m_w.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    m_messages.reset();
    m_box.reset();
}

void AnalysisWindowTest::createdWithItsControlsAndDefaults()
{
    TfrmMain &w = *m_w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Tavrune Corp. Data"));
    QCOMPARE(w.size(), QSize(1375, 782));
    // Equal minimum and maximum sizes fix the window at 1375 by 782.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.pos(), QPoint(0, 0));
    for (QDateTimeEdit *p :
         {w.DateTimePicker1, w.DateTimePicker2, w.DateTimePicker3, w.DateTimePicker4}) {
        QCOMPARE(p->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm"));
        // All four pickers start at 09:00 today, not at the sandbox clock's 10:05:30.
        QCOMPARE(p->dateTime(), qvtest::today(9, 0));
    }
    for (qv::StringGridView *g : {w.sgcp1, w.sgcp2, w.sgcpM1, w.sgcpM2}) {
        // The four source grids start with only a title row of four columns, the same width a
        // loaded file's "Time,Code,Name,Count" line gives.
        QCOMPARE(g->grid().colCount(), 4);
        QCOMPARE(g->grid().rowCount(), 1);
    }
    QCOMPARE(w.sgTargetB1->grid().colCount(), 3);
    QCOMPARE(w.sgTargetS2->grid().colCount(), 5);
    QCOMPARE(w.sgTotalTarget->grid().colCount(), 5);
    QCOMPARE(w.edStockCode->text(), QStringLiteral("000000"));
    QCOMPARE(w.edStockCode->maxLength(), 6);
    QCOMPARE(w.rgReal->title(), QStringLiteral(" 실시간 적용여부 "));
    QCOMPARE(w.rgReal->itemIndex(), 0);
    QCOMPARE(w.rgBS->itemIndex(), 0);
    QCOMPARE(w.Button25->text(), QStringLiteral("전체리셋"));
    QCOMPARE(w.Button19->text(), QStringLiteral("결과"));
    // Memo1 starts with one line and is hidden, like the other two memos checked on the next line.
    QCOMPARE(w.Memo1->lines().toStringList(), QStringList{"Memo1"});
    QVERIFY(w.Memo1->isHidden() && w.mmFile->isHidden() && w.mmCompResult->isHidden());
    QVERIFY(w.mmFile->lines().isEmpty());
    QCOMPARE(w.Timer8->interval(), 100);
    QVERIFY(w.Timer8->isActive());
    QCOMPARE(w.pgMCnt, 0);
    // -1 means no data row of the total table has been chosen yet.
    QCOMPARE(w.reaultRow(), -1);
}

void AnalysisWindowTest::setWritesTheFileNameAndRequestsOnlyMissingFiles()
{
    // A file server stand-in on a loopback port of the test's choosing: the
    // receiver connects to it and the test reads the requests it gets.
    QTcpServer server;
    // Port 0 lets the system pick a free loopback port, which the config then hands to the
    // receiver.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // The old config is kept and put back once the block ends, so later tests see the original
    // port again.
    const qv::Config oldConfig = qv::config();
    qv::Config cfg = oldConfig;
    cfg.fileServerPort = server.serverPort();
    qv::setConfig(cfg);
    {
        // The receiver is created while the config holds the test port, and it connects during
        // construction, as the wait below shows. frmReceive is cleared before the receiver goes
        // out of scope.
        TfrmReceive receiver;
        frmReceive = &receiver;
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket *peer = server.nextPendingConnection();
        TfrmMain &w = *m_w;

        w.DateTimePicker1->setDateTime(qvtest::today(9, 10, 42));
        const QString buyName = "B" + keyOf(qvtest::today(9, 10)) + ".dat";
        // The buy file already exists, so Set on this side must not send a request.
        writeDataFile(*m_box, buyName, {});
        // The Set handler is called directly here, while the sell side below uses a real click.
        // Both paths are exercised.
        w.Button15Click(w.Button15);
        QCOMPARE(w.edcp1->text(), buyName);

        w.DateTimePicker4->setDateTime(qvtest::today(9, 11));
        w.Button23->click();
        const QString sellName = "S" + keyOf(qvtest::today(9, 11)) + ".dat";
        QCOMPARE(w.edcpM2->text(), sellName);

        // Only the missing sell file was asked for.
        QByteArray got;
        // Reads pile up until a full request of 6 + 256 = 262 bytes has arrived, retried until
        // QTRY's timeout.
        QTRY_VERIFY((got += peer->readAll()).size() >= 6 + 256);
        // Exactly 262 bytes means only one request came. Had the buy side also asked, more bytes
        // would be waiting.
        QCOMPARE(got.size(), 6 + 256);
        QCOMPARE(got.left(6), QByteArray("[REQT]"));
        // The requested file name begins right after the six-byte tag.
        QCOMPARE(got.mid(6, sellName.size()), sellName.toUtf8());
        frmReceive = nullptr;
    }
    qv::setConfig(oldConfig);
}

void AnalysisWindowTest::loadFillsTheSourceGridFromTheDecodedFile()
{
    TfrmMain &w = *m_w;
    loadSource(*m_box, w.DateTimePicker2, w.Button17, w.Button5, "B", QTime(9, 1), records(380));
    // 380 records plus the title row gives 381 rows.
    QCOMPARE(w.sgcp2->grid().rowCount(), 381);
    QCOMPARE(w.sgcp2->grid().colCount(), 4);
    QCOMPARE(w.sgcp2->grid().cell(3, 0), QStringLiteral("Count"));
    // The record time "090100" shows as "0901": only its first four characters reach the grid.
    QCOMPARE(w.sgcp2->grid().cell(0, 1), QStringLiteral("0901"));
    QCOMPARE(w.sgcp2->grid().cell(2, 380), QStringLiteral("Stock380"));
    // The memo holds the decoded text: the title line plus 380 records, 381 lines in all.
    QCOMPARE(w.Memo1->lines().count(), 381); // the decode replaced the path line
}

void AnalysisWindowTest::missingFileLeavesTheGridResetAndSaysSo()
{
    TfrmMain &w = *m_w;
    loadSource(*m_box, w.DateTimePicker3, w.Button21, w.Button11, "S", QTime(9, 1), records(3));
    // The first load gives the three records plus a title row.
    QCOMPARE(w.sgcpM1->grid().rowCount(), 4);
    w.edcpM1->setText("S19990101_0900.dat");
    w.Button11->click();
    // File names resolve against the working directory's Data folder.
    const QString path = QDir::currentPath() + "/Data/S19990101_0900.dat";
    // mid(4) skips the four lines left by the earlier load. After them come the path that was
    // tried and the missing-file message.
    QCOMPARE(w.Memo1->lines().toStringList().mid(4),
             (QStringList{path, "파일이 존재하지 않습니다: " + path}));
    // A failed load still resets the grid to a bare four-column title row, so the earlier records
    // are gone.
    QCOMPARE(w.sgcpM1->grid().rowCount(), 1);
    QCOMPARE(w.sgcpM1->grid().colCount(), 4);
    QCOMPARE(w.sgcpM1->grid().cell(1, 1), QString());
}

void AnalysisWindowTest::unusableFileNameShowsTheErrorAfterTheReset()
{
    TfrmMain &w = *m_w;
    loadSource(*m_box, w.DateTimePicker3, w.Button21, w.Button11, "S", QTime(9, 1), records(3));
    const QStringList memoBefore = w.Memo1->lines().toStringList();
    // An embedded NUL makes the path unusable. The error is reported through the message recorder,
    // and the memo gets no path line.
    w.edcpM1->setText(QStringLiteral("S1") + QChar(0) + QStringLiteral(".dat"));
    w.Button11->click();
    QCOMPARE(m_messages->errors(), QStringList{"Illegal characters in path."});
    QCOMPARE(w.Memo1->lines().toStringList(), memoBefore);
    QCOMPARE(w.sgcpM1->grid().rowCount(), 1);
    QCOMPARE(w.sgcpM1->grid().colCount(), 4);
    QCOMPARE(w.sgcpM1->grid().cell(1, 1), QString());
}

void AnalysisWindowTest::undecodableFileFillsTheGridFromTheMemoAsItStands()
{
    TfrmMain &w = *m_w;
    // Loading one record on the first buy source leaves two lines in Memo1, the title and that
    // record.
    loadSource(*m_box, w.DateTimePicker1, w.Button15, w.Button4, "B", QTime(9, 1),
               {"090100,000001,A,1"});
    // Raw bytes skip the encoder, so decoding this file fails.
    qvtest::writeFile(m_box->dataDir() + "/bad.dat", "\xff\xfe not UTF-8");
    w.edcp2->setText("bad.dat");
    w.Button5->click();
    const QStringList memo = w.Memo1->lines().toStringList();
    // Two lines from the earlier file, then the path line, then the error line.
    QCOMPARE(memo.size(), 4); // the earlier file's two lines, the path, the error
    QVERIFY(memo[3].startsWith("파일 로드 중 오류 발생: "));
    QCOMPARE(w.sgcp2->grid().rowCount(), 4);
    QCOMPARE(w.sgcp2->grid().colCount(), 4); // from the title line still in the memo
    // The grid is rebuilt from whatever the memo holds, so the path and error lines become rows.
    // Column 0 shows their first four characters, just as record times are cut.
    QCOMPARE(column(w.sgcp2, 0), (QStringList{"Time", "0901", memo[2].left(4), "파일 로"}));
}

void AnalysisWindowTest::titleRowClickSortsTheGrid()
{
    TfrmMain &w = *m_w;
    loadSource(*m_box, w.DateTimePicker1, w.Button15, w.Button4, "B", QTime(9, 1),
               {"0901,A,a,1", "0901,B,b,1", "0901,C,c,2"});
    // Selecting a title cell sorts by that column. Names are not numbers, so the order stays A, B,
    // C.
    w.sgcp1->setCurrentCell(2, 0); // the name column: no numbers, no change
    QCOMPARE(column(w.sgcp1, 1), (QStringList{"Code", "A", "B", "C"}));
    w.sgcp1->setCurrentCell(3, 0);
    // Counts 1, 1, 2 come out C, B, A: the largest first, and the tied A and B in reverse of their
    // loaded order.
    QCOMPARE(column(w.sgcp1, 1), (QStringList{"Code", "C", "B", "A"}));
    // A data-row cell only becomes current. It does not sort.
    w.sgcp1->setCurrentCell(3, 2); // a data row only selects
    QCOMPARE(column(w.sgcp1, 1), (QStringList{"Code", "C", "B", "A"}));
}

void AnalysisWindowTest::focusArrivingSelectsNothing_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<bool>("byActivation");
    QTest::newRow("total table, Tab") << "total" << false;
    QTest::newRow("total table, window activation") << "total" << true;
    QTest::newRow("buy source, Tab") << "source" << false;
    QTest::newRow("sell source, window activation") << "sell source" << true;
    QTest::newRow("new buy stocks, Tab") << "target" << false;
}

void AnalysisWindowTest::focusArrivingSelectsNothing()
{
    QFETCH(QString, grid);
    QFETCH(bool, byActivation);
    TfrmMain &w = *m_w;
    qv::StringGridView *g = nullptr;
    if (grid == "total") {
        // Three stocks on the second buy source give Button19 rows to build the total table from.
        loadSource(*m_box, w.DateTimePicker2, w.Button17, w.Button5, "B", QTime(9, 2),
                   {"0902,000100,a,9", "0902,000200,b,5", "0902,000300,c,1"});
        w.Button19->click();
        g = w.sgTotalTarget;
    } else if (grid == "target") {
        // This memo text follows the comparison report format that PopulateGrids parses.
        w.mmCompResult->lines().setText("New Stocks:\n000100 - a (Occurrences: 3)\n"
                                        "000300 - c (Occurrences: 1)\n\nIncreased Occurrences:\n");
        w.PopulateGrids(w.mmCompResult, w.sgTargetB1, w.sgTargetB2);
        g = w.sgTargetB1;
    } else {
        const bool sell = grid == "sell source";
        // The times differ, so a sort by column 0 would show.
        loadSource(*m_box, sell ? w.DateTimePicker3 : w.DateTimePicker1,
                   sell ? w.Button21 : w.Button15, sell ? w.Button11 : w.Button4, sell ? "S" : "B",
                   QTime(9, 1), {"0901,A,a,1", "0903,B,b,2", "0902,C,c,3"});
        g = sell ? w.sgcpM1 : w.sgcp1;
    }
    const QStringList before = column(g, 0);
    QWidget other;
    w.show();
    // In the activation case, focus is set while another window is active and then arrives when
    // the main window is activated. Otherwise it arrives with the Tab focus reason.
    if (byActivation) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        g->setFocus();
        w.activateWindow();
    } else {
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        g->setFocus(Qt::TabFocusReason);
    }
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_VERIFY(g->hasFocus());
    QCoreApplication::processEvents();
    // Focus arriving must not make the title cell current, because that would sort the grid. For
    // the total table it also leaves reaultRow at -1.
    QCOMPARE(column(g, 0), before);
    QCOMPARE(w.reaultRow(), -1);
}

void AnalysisWindowTest::titleClickAfterARebuildSortsAgain_data()
{
    QTest::addColumn<bool>("totalTable");
    QTest::newRow("total table after 결과") << true;
    QTest::newRow("buy source after a reload") << false;
}

void AnalysisWindowTest::titleClickAfterARebuildSortsAgain()
{
    QFETCH(bool, totalTable);
    TfrmMain &w = *m_w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    qv::StringGridView *g = totalTable ? w.sgTotalTarget : w.sgcp2;
    QPushButton *rebuild = totalTable ? w.Button19 : w.Button5;
    // The count column is 2 in the total table and 3 in a source grid, and the code sits in column
    // 0 or 1 respectively.
    const int col = totalTable ? 2 : 3;
    const int codeCol = totalTable ? 0 : 1;
    loadSource(*m_box, w.DateTimePicker2, w.Button17, w.Button5, "B", QTime(9, 2),
               {"0902,X,x,9", "0902,Y,y,5", "0902,Z,z,7"});
    // A sell file for the same minute is needed so the total table has rows after Button19.
    loadSource(*m_box, w.DateTimePicker4, w.Button23, w.Button13, "S", QTime(9, 2), {"0902,X,x,8"});
    rebuild->click();
    const QStringList built = column(g, codeCol);
    // Counts 9, 5, 7 for X, Y, Z sort largest first to X, Z, Y. Row 0 keeps whatever title the
    // grid has.
    const QStringList sorted{column(g, codeCol)[0], "X", "Z", "Y"};
    // The built order must differ from the sorted one, or a missed sort would go unnoticed.
    QVERIFY(built != sorted);
    // Each rebuild restores the built order. The title click that follows must sort again, three
    // times over, so a rebuild must not leave the title cell counted as already current.
    for (int round = 0; round < 3; ++round) {
        clickCell(g, col, 0);
        QCOMPARE(column(g, codeCol), sorted);
        rebuild->click();
        QCOMPARE(column(g, codeCol), built);
    }
    if (totalTable) {
        // The last title click left reaultRow at 0. The next click repeats that before the key
        // press moves down.
        QCOMPARE(w.reaultRow(), 0);
        clickCell(g, col, 0);
        QTest::keyClick(g, Qt::Key_Down); // moving onto a cell by keyboard selects it
        QCOMPARE(w.reaultRow(), 1);
    }
}

void AnalysisWindowTest::rowsWithTheSearchedCodeArePaintedRed_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("codeCol");
    // Source grids hold the code in column 1, target grids in column 0.
    for (const char *name : {"sgcp1", "sgcp2", "sgcpM1", "sgcpM2"}) {
        QTest::newRow(name) << QString::fromLatin1(name) << 1;
    }
    for (const char *name : {"sgTargetB1", "sgTargetB2", "sgTargetS1", "sgTargetS2"}) {
        QTest::newRow(name) << QString::fromLatin1(name) << 0;
    }
}

void AnalysisWindowTest::rowsWithTheSearchedCodeArePaintedRed()
{
    QFETCH(QString, grid);
    QFETCH(int, codeCol);
    TfrmMain &w = *m_w;
    const QHash<QString, qv::StringGridView *> grids{
        {"sgcp1", w.sgcp1},           {"sgcp2", w.sgcp2},           {"sgcpM1", w.sgcpM1},
        {"sgcpM2", w.sgcpM2},         {"sgTargetB1", w.sgTargetB1}, {"sgTargetB2", w.sgTargetB2},
        {"sgTargetS1", w.sgTargetS1}, {"sgTargetS2", w.sgTargetS2}};
    qv::StringGridView *g = grids.value(grid);
    // Columns 0 and 1 swap, so the code can be placed in the column that is not checked.
    const int otherCol = 1 - codeCol;
    w.edStockCode->setText("005930");
    // Column 4 holds no text, so its painted background shows the row's colour alone.
    g->grid().setColCount(5);
    g->grid().setRowCount(4);
    g->grid().setCell(codeCol, 0, "005930"); // the title row never
    g->grid().setCell(codeCol, 1, "005930");
    g->grid().setCell(otherCol, 2, "005930"); // the code in the wrong column
    // Only the exact text matches; a leading blank keeps the row white.
    g->grid().setCell(codeCol, 3, " 005930");
    const QRgb red = 0xFF0000;
    const QRgb white = 0xFFFFFF;
    // The title row stays white even though it holds the searched code.
    QCOMPARE(background(g, 4, 0), white);
    QCOMPARE(background(g, 4, 1), red);
    QCOMPARE(background(g, 4, 2), white);
    QCOMPARE(background(g, 4, 3), white);
}

void AnalysisWindowTest::compareButtonsFillTheTargetGrids()
{
    TfrmMain &w = *m_w;
    // Stock 000001 rises from 3 to 10, 000002 stays at 5, and 000003 appears only in the second
    // minute.
    loadSource(*m_box, w.DateTimePicker1, w.Button15, w.Button4, "B", QTime(9, 1),
               {"0901,000001,Up,3", "0901,000002,Same,5"});
    loadSource(*m_box, w.DateTimePicker2, w.Button17, w.Button5, "B", QTime(9, 2),
               {"0902,000001,Up,10", "0902,000002,Same,5", "0902,000003,New,12"});
    w.Button10->click();
    QCOMPARE(w.mmCompResult->lines().toStringList(),
             (QStringList{"New Stocks:", "000003 - New (Occurrences: 12)", "",
                          "Increased Occurrences:", "000001 - Up (Old: 3, New: 10)"}));
    // The count is shown with a leading blank, " 12".
    QCOMPARE(column(w.sgTargetB1, 2), (QStringList{"Occurrences", " 12"}));
    // The change column holds 10 - 3 = 7.
    QCOMPARE(column(w.sgTargetB2, 4), (QStringList{"증감", "7"}));
    QCOMPARE(w.sgTargetS1->grid().rowCount(), 1); // the sell side is untouched

    // The sell side with empty sources: only the title rows.
    w.Button14->click();
    QCOMPARE(w.mmCompResultM->lines().toStringList(),
             (QStringList{"New Stocks:", "", "Increased Occurrences:"}));
    QCOMPARE(column(w.sgTargetS1, 0), QStringList{"종목코드"});
}

void AnalysisWindowTest::targetTitleClickSortsByItsColumn_data()
{
    QTest::addColumn<bool>("buySide");
    QTest::addColumn<bool>("newStocks");
    QTest::addColumn<int>("col");
    QTest::addColumn<QStringList>("codes");
    // Counts are kept with their leading blank; the sort reads past it.
    QTest::newRow("buy, new stocks by count") << true << true << 2 << QStringList{"B", "A"};
    QTest::newRow("buy, increased by change") << true << false << 4 << QStringList{"D", "C"};
    QTest::newRow("sell, new stocks by count") << false << true << 2 << QStringList{"B", "A"};
    QTest::newRow("sell, increased by change") << false << false << 4 << QStringList{"D", "C"};
    QTest::newRow("increased by name: no change") << true << false << 1 << QStringList{"C", "D"};
}

void AnalysisWindowTest::targetTitleClickSortsByItsColumn()
{
    QFETCH(bool, buySide);
    QFETCH(bool, newStocks);
    QFETCH(int, col);
    QFETCH(QStringList, codes);
    TfrmMain &w = *m_w;
    qv::MemoView *memo = buySide ? w.mmCompResult : w.mmCompResultM;
    qv::StringGridView *target1 = buySide ? w.sgTargetB1 : w.sgTargetS1;
    qv::StringGridView *target2 = buySide ? w.sgTargetB2 : w.sgTargetS2;
    memo->lines().setText("New Stocks:\nA - a (Occurrences: 3)\nB - b (Occurrences: 12)\n\n"
                          "Increased Occurrences:\nC - c (Old: 1, New: 3)\n"
                          "D - d (Old: 20, New: 28)\n");
    // PopulateGrids parses the report into the new-stocks grid and the increased grid.
    w.PopulateGrids(memo, target1, target2);
    qv::StringGridView *g = newStocks ? target1 : target2;
    g->setCurrentCell(col, 0);
    // mid(1) drops the title row so only the sorted codes are compared.
    QCOMPARE(column(g, 0).mid(1), codes);
}

void AnalysisWindowTest::resultBuildsTheTotalTableAndRaisesTheCounter()
{
    TfrmMain &w = *m_w;
    // Even with empty sources, Button19 builds a title-only table and raises pgMCnt by one.
    w.Button19->click();
    QCOMPARE(w.sgTotalTarget->grid().rowCount(), 1);
    QCOMPARE(w.pgMCnt, 1);
    loadSource(*m_box, w.DateTimePicker2, w.Button17, w.Button5, "B", QTime(9, 2),
               {"0902,X,x,3", "0902,Y,y,10"});
    loadSource(*m_box, w.DateTimePicker4, w.Button23, w.Button13, "S", QTime(9, 2),
               {"0902,X,x,7", "0902,Y,y,2"});
    w.Button19->click();
    // The values fit buy count minus sell count: Y gives 10 - 2 = 8 and X gives 3 - 7 = -4.
    QCOMPARE(column(w.sgTotalTarget, 4), (QStringList{"매수합", "8", "-4"}));
    QCOMPARE(w.pgMCnt, 2);
    w.sgTotalTarget->setCurrentCell(2, 0); // title click sorts by buy count
    QCOMPARE(column(w.sgTotalTarget, 0), (QStringList{"종목코드", "Y", "X"}));
    // A data-row cell becoming current sets reaultRow to its row, here 2.
    w.sgTotalTarget->setCurrentCell(0, 2);
    QCOMPARE(w.reaultRow(), 2);
}

void AnalysisWindowTest::realButtonsAndDoubleClickOpenNewWindows()
{
    TfrmMain &w = *m_w;
    w.Button24->click();
    // Each Button24 click opens another window, and frmOneSel points to the newest one.
    TfrmOneSel *first = frmOneSel;
    QVERIFY(first && first->isVisible());
    w.Button24->click();
    QVERIFY(frmOneSel && frmOneSel != first);
    QVERIFY(first->isVisible()); // the earlier window stays open

    w.Button26->click();
    QVERIFY(frmTopReal && frmTopReal->isVisible());

    // No data row selected yet, then the title row: nothing opens.
    TfrmOneSel *newest = frmOneSel;
    // With no data row chosen, and below with only the title row chosen, a double click opens
    // nothing and frmOneSel stays the same.
    w.sgTotalTargetDblClick(w.sgTotalTarget);
    QCOMPARE(frmOneSel, newest);
    loadSource(*m_box, w.DateTimePicker2, w.Button17, w.Button5, "B", QTime(9, 2), {"0902,X,x,3"});
    loadSource(*m_box, w.DateTimePicker4, w.Button23, w.Button13, "S", QTime(9, 2), {"0902,X,x,1"});
    w.Button19->click();
    w.sgTotalTarget->setCurrentCell(1, 0);
    w.sgTotalTargetDblClick(w.sgTotalTarget);
    QCOMPARE(frmOneSel, newest);

    // Although column 1 is current, the new window gets "X", the code from the row's column 0.
    w.sgTotalTarget->setCurrentCell(1, 1);
    w.sgTotalTargetDblClick(w.sgTotalTarget);
    QVERIFY(frmOneSel != newest);
    QCOMPARE(frmOneSel->edCode->text(), QStringLiteral("X"));
}

void AnalysisWindowTest::everyGridShowsARealisticDayWhole()
{
    // A generated day up to the clock's minute: about 2,700 stocks a file,
    // names of 3 to 8 syllables.
    qvtools::TradingDay(QDate::currentDate())
        .writeFiles(m_box->dataDir(), QTime(9, 0), QTime(10, 5));
    TfrmMain &w = *m_w;
    // The top-10 window reaches the total table through frmMain, so the global must point at this
    // window before Button26.
    frmMain = &w; // as the login leaves it; the top-10 window reads the table through it
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // 09:00 (the pickers' start) against 10:05 on both sides, then the total.
    w.DateTimePicker2->setDateTime(qvtest::today(10, 5));
    w.DateTimePicker4->setDateTime(qvtest::today(10, 5));
    // The order matters: each source's Set comes before its load, both compares read the loaded
    // sources, and Button19 comes last.
    for (QPushButton *b : {w.Button15, w.Button4, w.Button17, w.Button5, w.Button21, w.Button11,
                           w.Button23, w.Button13, w.Button10, w.Button14, w.Button19}) {
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QVERIFY(w.sgcp2->grid().rowCount() > 2000);
    QVERIFY(w.sgTargetB2->grid().rowCount() > 100 && w.sgTargetS1->grid().rowCount() > 1);

    // The top-10 window, built from the table.
    QTest::mouseClick(w.Button26, Qt::LeftButton);
    TfrmTopReal *top = frmTopReal;
    QVERIFY(top && QTest::qWaitForWindowExposed(top));
    // Condition index 1 is chosen before Button1 builds the lists. The 11 rows expected below are
    // a title plus ten stocks.
    top->cbCondi->setCurrentIndex(1);
    QTest::mouseClick(top->Button1, Qt::LeftButton);
    QTRY_COMPARE(top->sgBuy->grid().rowCount(), 11);

    // A one-stock window for the table's first stock, searched by Enter.
    qv::StringGridView *total = w.sgTotalTarget;
    // Lets layout settle so visualRect gives the row's real position.
    QCoreApplication::processEvents();
    const QPoint firstRow = total->visualRect(total->model()->index(1, 0)).center();
    // The single click makes row 1 current, and the double click then opens a one-stock window for
    // it.
    QTest::mouseClick(total->viewport(), Qt::LeftButton, {}, firstRow);
    QTest::mouseDClick(total->viewport(), Qt::LeftButton, {}, firstRow);
    TfrmOneSel *one = frmOneSel;
    QVERIFY(one && QTest::qWaitForWindowExposed(one));
    QCOMPARE(one->edCode->text(), total->grid().cell(0, 1));
    one->edCode->setFocus();
    QTest::keyClick(one->edCode, Qt::Key_Return);
    QCOMPARE(one->sgRealSel->grid().rowCount(), 67);

    struct Shown {
        const char *name;
        qv::StringGridView *grid;
        // Grids in the two new windows draw their title row bold, so firstCutCell measures row 0
        // with a bold font.
        bool boldTitles;
    };
    const std::initializer_list<Shown> grids{{"sgcp1", w.sgcp1, false},
                                             {"sgcp2", w.sgcp2, false},
                                             {"sgcpM1", w.sgcpM1, false},
                                             {"sgcpM2", w.sgcpM2, false},
                                             {"sgTargetB1", w.sgTargetB1, false},
                                             {"sgTargetB2", w.sgTargetB2, false},
                                             {"sgTargetS1", w.sgTargetS1, false},
                                             {"sgTargetS2", w.sgTargetS2, false},
                                             {"sgTotalTarget", w.sgTotalTarget, false},
                                             {"sgBuy", top->sgBuy, true},
                                             {"sgSell", top->sgSell, true},
                                             {"sgRealSel", one->sgRealSel, true}};
    // Several event passes let deferred layout and column sizing finish before widths are
    // measured.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    for (const Shown &s : grids) {
        QFont title = s.grid->font();
        title.setBold(s.boldTitles);
        const QString cut = firstCutCell(s.grid, title);
        QVERIFY2(cut.isEmpty(), qPrintable(QLatin1String(s.name) + ": " + cut));
        QVERIFY2(s.grid->isVisible(), s.name);
        // A visible horizontal scroll bar would mean some column cannot be reached without
        // scrolling.
        QVERIFY2(!s.grid->horizontalScrollBar()->isVisible(), s.name);
    }
}

void AnalysisWindowTest::sellModeScrollsTheLast24RowsIntoView_data()
{
    QTest::addColumn<int>("dataRows");
    QTest::addColumn<int>("sortMode");
    QTest::addColumn<int>("topRow");
    // With 24 visible rows and 31 in all, the sell mode scrolls so row 31 - 24 = 7 is on top and
    // the last 24 rows show. With 23 data rows all 24 rows fit, and the buy mode does not scroll.
    QTest::newRow("30 rows, sell") << 30 << 1 << 7;
    QTest::newRow("23 rows, sell") << 23 << 1 << 0;
    QTest::newRow("30 rows, buy") << 30 << 0 << 0;
}

void AnalysisWindowTest::sellModeScrollsTheLast24RowsIntoView()
{
    QFETCH(int, dataRows);
    QFETCH(int, sortMode);
    QFETCH(int, topRow);
    TfrmMain &w = *m_w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The expected top rows above assume the total table shows exactly 24 rows.
    QCOMPARE(w.sgTotalTarget->visibleRowCount(), 24);
    loadSource(*m_box, w.DateTimePicker2, w.Button17, w.Button5, "B", QTime(9, 2),
               records(dataRows));
    w.rgBS->setItemIndex(sortMode);
    w.Button19->click();
    QCOMPARE(w.sgTotalTarget->grid().rowCount(), dataRows + 1);
    QCOMPARE(w.sgTotalTarget->topRow(), topRow);
}

void AnalysisWindowTest::resetAllEmptiesTheNineGrids()
{
    TfrmMain &w = *m_w;
    for (qv::StringGridView *g : {w.sgcp1, w.sgcp2, w.sgcpM1, w.sgcpM2, w.sgTargetB1, w.sgTargetB2,
                                  w.sgTargetS1, w.sgTargetS2, w.sgTotalTarget}) {
        // Every grid gets extra columns, rows and a marked cell so the reset has something to
        // clear.
        g->grid().setColCount(7);
        g->grid().setRowCount(3);
        g->grid().setCell(1, 2, "x");
    }
    w.pgMCnt = 5;
    w.Button25->click();
    // Each grid goes back to its own default width: 4 for sources, 3 for new-stocks grids, 5 for
    // increased grids and the total table.
    const QList<QPair<qv::StringGridView *, int>> expected{
        {w.sgcp1, 4},      {w.sgcp2, 4},      {w.sgcpM1, 4},
        {w.sgcpM2, 4},     {w.sgTargetB1, 3}, {w.sgTargetB2, 5},
        {w.sgTargetS1, 3}, {w.sgTargetS2, 5}, {w.sgTotalTarget, 5}};
    for (const auto &[g, cols] : expected) {
        QCOMPARE(g->grid().rowCount(), 1);
        QCOMPARE(g->grid().colCount(), cols);
        QCOMPARE(g->grid().cell(1, 2), QString());
    }
    // The reset leaves the reload counter as it was.
    QCOMPARE(w.pgMCnt, 5);
}

void AnalysisWindowTest::reportMemosLetNothingBeCopied_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("collapsed");
    // Only plain Ctrl+C is taken up by the memo. The other keys leave the selection as it was.
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+C") << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                  << false;
    QTest::newRow("C alone") << int(Qt::Key_C) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << false;
}

void AnalysisWindowTest::reportMemosLetNothingBeCopied()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, collapsed);
    for (qv::MemoView *memo : {m_w->mmCompResult, m_w->mmCompResultM}) {
        memo->setPlainText("New Stocks:\n000001 - A (Occurrences: 1)");
        QTextCursor c = memo->textCursor();
        // Selects characters 4 through 20 of the report.
        c.setPosition(4);
        c.setPosition(20, QTextCursor::KeepAnchor);
        memo->setTextCursor(c);
        QTest::keyClick(memo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(memo->textCursor().hasSelection(), !collapsed);
        if (collapsed) {
            // The selection collapses to position 4, the anchor where it started.
            QCOMPARE(memo->textCursor().position(), 4);
        }
        memo->setTextCursor(c);
        // A right click also clears the selection, so no context-menu copy has anything to act on.
        QTest::mouseClick(memo->viewport(), Qt::RightButton);
        QVERIFY(!memo->textCursor().hasSelection());
    }
}

void AnalysisWindowTest::closingDeletesTheDataFilesAndEndsTheProgram_data()
{
    QTest::addColumn<bool>("withFolder");
    QTest::addColumn<bool>("installed"); // no marker: the user's data folder
    QTest::newRow("three files") << true << false;
    QTest::newRow("no data folder") << false << false;
    QTest::newRow("installed: the user's data folder") << true << true;
}

void AnalysisWindowTest::closingDeletesTheDataFilesAndEndsTheProgram()
{
    QFETCH(bool, withFolder);
    QFETCH(bool, installed);
    QString dataDir = m_box->dataDir();
    if (installed) {
        // Once installed, the window works in the user's Data folder instead of the working
        // folder's.
        m_box->installProgram();
        dataDir = m_box->userDir() + "Data";
        // The working folder's Data is not the installed program's.
        qvtest::writeFile(m_box->dataDir() + "/B1.dat", "x");
    }
    if (withFolder) {
        for (const char *name : {"B1.dat", "S1.dat", "other.txt"}) {
            qvtest::writeFile(dataDir + "/" + name, "x");
        }
    }
    // A file outside the data folder must survive the close.
    qvtest::writeFile(m_box->filePath("keep.txt"), "x");
    m_w->show();
    // Closing runs the terminate handler exactly once, whether or not the data folder exists.
    m_w->close();
    QCOMPARE(m_terminated, 1);
    // Every file in the data folder goes, other.txt included, so deletion does not depend on the
    // extension.
    QCOMPARE(QDir(dataDir).entryList(QDir::Files), QStringList());
    QVERIFY(QFile::exists(m_box->filePath("keep.txt")));
    QCOMPARE(QFile::exists(m_box->dataDir() + "/B1.dat"), installed);
    // Three deleted files give three lines in mmFile; with no data folder there is a single line.
    QCOMPARE(m_w->mmFile->lines().count(), withFolder ? 3 : 1);
}

void AnalysisWindowTest::manualModeNeverReloads()
{
    TfrmMain &w = *m_w;
    // The key follows the sandbox clock, so both files belong to the minute a tick would check.
    const QString key = keyOf(qv::now());
    writeDataFile(*m_box, "B" + key + ".dat", records(2));
    writeDataFile(*m_box, "S" + key + ".dat", records(2));
    // 350 ms covers at least three 100 ms ticks of Timer8.
    QTest::qWait(350); // ticks pass in manual mode
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // With rgReal at 0 no reload happens, and the buy picker stays at 09:00.
    QCOMPARE(w.pgMCnt, 0);
    QCOMPARE(w.DateTimePicker2->dateTime(), qvtest::today(9, 0));
}

void AnalysisWindowTest::completePairReloadsOnceAndRaisesTheCounterByTwo()
{
    TfrmMain &w = *m_w;
    // The 09:00 buy source holds stocks 1 and 2 with counts 1 and 2.
    loadSource(*m_box, w.DateTimePicker1, w.Button15, w.Button4, "B", QTime(9, 0), records(2));
    const QString key = keyOf(qv::now());
    // Counts 11, 12 and 13: stocks 1 and 2 grew, and stock 3 is new.
    writeDataFile(*m_box, "B" + key + ".dat", records(3, 10));
    writeDataFile(*m_box, "S" + key + ".dat", records(1));
    w.rgReal->setItemIndex(1);
    // A reload raises pgMCnt by two. Later ticks of the same minute must not add more.
    QTRY_COMPARE(w.pgMCnt, 2);
    QTest::qWait(350); // later ticks of the same minute change nothing
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(w.pgMCnt, 2);
    QCOMPARE(w.DateTimePicker2->dateTime(), qv::now());
    QCOMPARE(w.DateTimePicker4->dateTime(), qv::now());
    QCOMPARE(w.edcp2->text(), "B" + key + ".dat");
    QCOMPARE(w.edcpM2->text(), "S" + key + ".dat");
    QCOMPARE(w.sgcp2->grid().rowCount(), 4);
    // Title plus the two grown stocks.
    QCOMPARE(w.sgTargetB2->grid().rowCount(), 3); // both stocks of the first minute grew
    QCOMPARE(w.sgTargetB1->grid().rowCount(), 2); // one new stock
    // Title plus the three stocks of the current minute.
    QCOMPARE(w.sgTotalTarget->grid().rowCount(), 4);

    // The sell picker plays no part in the check; the buy picker set back by
    // hand brings the current minute back at the next tick.
    w.DateTimePicker4->setDateTime(qvtest::today(9, 0));
    QTest::qWait(350);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(w.pgMCnt, 2);
    // Moving the buy picker back makes the next tick reload the current minute, raising the count
    // to 4.
    w.DateTimePicker2->setDateTime(qvtest::today(9, 0));
    QTRY_COMPARE(w.pgMCnt, 4);
    QCOMPARE(w.DateTimePicker4->dateTime(), qv::now());
}

void AnalysisWindowTest::loneBuyFileWaitsForItsSellFile()
{
    TfrmMain &w = *m_w;
    const QString key = keyOf(qv::now());
    writeDataFile(*m_box, "B" + key + ".dat", records(2));
    w.rgReal->setItemIndex(1);
    QTest::qWait(350);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // A buy file without its sell file does not reload.
    QCOMPARE(w.pgMCnt, 0);
    writeDataFile(*m_box, "S" + key + ".dat", records(2));
    QTRY_COMPARE(w.pgMCnt, 2);
}

void AnalysisWindowTest::consecutiveMinutesReloadAgainstTheSameFirstMinutes()
{
    TfrmMain &w = *m_w;
    loadSource(*m_box, w.DateTimePicker1, w.Button15, w.Button4, "B", QTime(9, 0), records(2));
    loadSource(*m_box, w.DateTimePicker3, w.Button21, w.Button11, "S", QTime(9, 0), records(2));
    const QString first = keyOf(qv::now());
    // Counts 6 and 7 against 1 and 2, so both stocks grew.
    writeDataFile(*m_box, "B" + first + ".dat", records(2, 5));
    writeDataFile(*m_box, "S" + first + ".dat", records(2, 5));
    w.rgReal->setItemIndex(1);
    QTRY_COMPARE(w.pgMCnt, 2);
    QCOMPARE(w.sgTargetB2->grid().rowCount(), 3);

    // One minute later the clock has a new key, and that minute's files are written next.
    m_box->clock().advanceMs(60'000);
    const QString second = keyOf(qv::now());
    // records(3) gives counts 1, 2 and 3. Stocks 1 and 2 match the 09:00 counts, so only stock 3
    // shows, as new.
    writeDataFile(*m_box, "B" + second + ".dat", records(3));
    writeDataFile(*m_box, "S" + second + ".dat", records(3));
    QTRY_COMPARE(w.pgMCnt, 4);
    QCOMPARE(w.edcp2->text(), "B" + second + ".dat");
    // The first-minute fields stay at 09:00. Only the second sources follow the reload.
    QCOMPARE(w.edcp1->text(), "B" + keyOf(qvtest::today(9, 0)) + ".dat");
    QCOMPARE(w.sgcp1->grid().rowCount(), 3);
    // Against the 09:00 minute, not the previous reload: same counts, one new stock.
    QCOMPARE(w.sgTargetB2->grid().rowCount(), 1);
    QCOMPARE(column(w.sgTargetB1, 0), (QStringList{"종목코드", "000003"}));
    QCOMPARE(column(w.sgTargetS1, 0), (QStringList{"종목코드", "000003"}));
}

void AnalysisWindowTest::staleReloadOfALoadedMinuteDoesNothing()
{
    TfrmMain &w = *m_w;
    const QDateTime start = qv::now();
    const QString key = keyOf(start);
    const QString earlier = keyOf(start.addSecs(-60));
    for (const QString &k : {key, earlier}) {
        writeDataFile(*m_box, "B" + k + ".dat", records(2));
        writeDataFile(*m_box, "S" + k + ".dat", records(2));
    }
    // The second call with the same key finds the minute already loaded, so pgMCnt stays at 2.
    w.NewMinuteReload(key, w.Timer8);
    w.NewMinuteReload(key, w.Timer8);
    QCOMPARE(w.pgMCnt, 2);
    // A check of an older minute that waited while a newer one was reloaded.
    w.NewMinuteReload(earlier, w.Timer8);
    QCOMPARE(w.pgMCnt, 2);
    QCOMPARE(w.DateTimePicker2->dateTime(), start);
    QCOMPARE(w.DateTimePicker4->dateTime(), start);
    QCOMPARE(w.edcp2->text(), "B" + key + ".dat");
    QCOMPARE(w.edcpM2->text(), "S" + key + ".dat");
    // ... and the ticks of the current minute find it loaded.
    w.rgReal->setItemIndex(1);
    QTest::qWait(350);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(w.pgMCnt, 2);

    // A check that passed in the previous minute loads that minute, not the clock's.
    w.rgReal->setItemIndex(0);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // The clock moves two minutes ahead, so next (start plus one minute) is already past when it
    // is loaded.
    m_box->clock().advanceMs(120'000);
    const QString next = keyOf(start.addSecs(60));
    writeDataFile(*m_box, "B" + next + ".dat", records(1));
    writeDataFile(*m_box, "S" + next + ".dat", records(1));
    // A key newer than the loaded one is loaded even though the clock has moved past it.
    w.NewMinuteReload(next, w.Timer8);
    QCOMPARE(w.pgMCnt, 4);
    QCOMPARE(w.edcpM2->text(), "S" + next + ".dat");
    QCOMPARE(keyOf(w.DateTimePicker2->dateTime()), next);

    // A picker that the member set ahead of the clock is no newer reload: the
    // next tick with the current minute's files puts it back.
    const QString current = keyOf(qv::now());
    writeDataFile(*m_box, "B" + current + ".dat", records(1));
    writeDataFile(*m_box, "S" + current + ".dat", records(1));
    // A picker set by hand to 15:00 is ahead of the clock, yet the next tick still reloads the
    // current minute and sets the picker back.
    w.DateTimePicker2->setDateTime(qvtest::today(15, 0));
    w.rgReal->setItemIndex(1);
    QTRY_COMPARE(w.pgMCnt, 6);
    QCOMPARE(keyOf(w.DateTimePicker2->dateTime()), current);
}

// Builds the application object and runs every slot. The moc include follows because the Q_OBJECT
// class is declared in this file.
QTEST_MAIN(AnalysisWindowTest)
#include "tst_analysiswindow.moc"
