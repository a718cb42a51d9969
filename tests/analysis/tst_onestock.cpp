/*
 * Qt Test suite for the one-stock window: each test writes per-minute buy and sell data files into
 * a sandbox, sets a stock code, runs a search by button, slot or Enter key, and checks the grid
 * rows, the name label, the date list and the file names the receiver asked a scripted peer for.
 * The Rig joins the pieces: its constructor points the config at the peer before the receiver and
 * window exist and stops the window's timer, so live-view steps happen only when a test calls
 * tick() after moving the sandbox clock with at(). Other tests check the scroll and title-row
 * layout, the row colour rule, cell painting, and that three line-search paths pick the same stock
 * line.
 */
#include "analysis/onestock/onestock.h"
#include "analysis/onestock/uRealOneSel.h"
#include "download/uClient.h"
#include "download/wireprotocol.h"
#include "loopbackpeer.h"
#include "minutefiles/datafile.h"
#include "platform/config.h"
#include "platform/environment.h"
#include "platform/memoview.h"
#include "platform/messages.h"
#include "testenv.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <memory>

namespace wire = qv::wire;

namespace
{

// The code the middle line of each written minute carries and most tests search for.
const QString kCode = QStringLiteral("005930");

// Builds the file-name key for a minute of today, seconds dropped: 09:01:xx gives the date as
// yyyyMMdd, '_', then "0901". The Rig's clock is also set on today's date, so these keys match the
// minutes the window lists.
QString keyAt(const QTime &t)
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') +
           t.toString(QStringLiteral("HHmm"));
}

// A receiver connected to a scripted file server, a clock standing at start
// and a one-stock window whose timer the test drives.
struct Rig {
    // Sandbox with its own data folder and a settable clock, started at the time given to the Rig.
    qvtest::Sandbox box;
    // Scripted file server; the receiver sends its file requests here and takeRequests reads them
    // back.
    qvtest::LoopbackPeer peer;
    // Records messages the code under test emits; several tests require it to stay empty.
    qv::MessageRecorder messages;
    std::unique_ptr<TfrmReceive> receiver;
    std::unique_ptr<TfrmOneSel> w;
    // How many peer requests earlier takeRequests calls already consumed, so each call returns
    // only the new ones.
    qsizetype taken = 0;

    explicit Rig(const QTime &start) : box(QDateTime(QDate::currentDate(), start))
    {
        // The port is set before the receiver and window are built, so both are created with the
        // peer's port already in the config.
        qv::Config config;
        config.fileServerPort = peer.port();
        qv::setConfig(config);
        receiver = std::make_unique<TfrmReceive>();
        frmReceive = receiver.get();
        w = std::make_unique<TfrmOneSel>();
        frmOneSel = w.get();
        // Stopped so the live view moves only through tick(), never by itself while a test runs.
        w->Timer2->stop();
    }
    ~Rig()
    {
        // The window goes first, while the global receiver pointer is still valid; the pointer is
        // cleared before the receiver is destroyed, and the wait keeps pooled work from running on
        // after the rig and its sandbox are gone.
        w.reset();
        frmReceive = nullptr;
        receiver.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // Moves the sandbox clock to time t today; the window's next tick and search see this time.
    void at(const QTime &t) { box.clock().setNow(QDateTime(QDate::currentDate(), t)); }
    // One live-view step, run synchronously by calling the timer slot directly.
    void tick() { w->Timer2Timer(w->Timer2); }
    const qv::StringGrid &grid() const { return w->sgRealSel->grid(); }

    // Writes one data file: the title line, then the lines given.
    void writeFile(const QString &name, const QStringList &lines, const QByteArray &eol = "\r\n")
    {
        // The eol also ends the last line, so lines {"a"} give "Time,Code,Name,Count\r\na\r\n"
        // before encodeDataFile turns it into file bytes.
        const QByteArray text =
            (QStringList{QStringLiteral("Time,Code,Name,Count")} + lines).join(eol).toUtf8() + eol;
        qvtest::writeFile(box.dataDir() + QLatin1Char('/') + name, qv::encodeDataFile(text));
    }
    // Writes the minute's two files with the stock's counts among two others.
    void writeMinute(const QTime &t, int buy, int sell)
    {
        // The time field of each line, HHmm plus "00": 09:05 gives "090500".
        const QString hhmm = t.toString(QStringLiteral("HHmm")) + QStringLiteral("00");
        // Three lines per file; only the middle one has kCode, with the given count, between two
        // other codes with fixed counts 77 and 5.
        const auto lines = [&](int count) {
            return QStringList{hhmm + QStringLiteral(",000660,SK하이닉스,77"),
                               hhmm + QStringLiteral(",%1,삼성전자,%2").arg(kCode).arg(count),
                               hhmm + QStringLiteral(",035420,NAVER,5")};
        };
        // "B" names the buy file and "S" the sell file of the same minute key.
        writeFile(QStringLiteral("B") + keyAt(t) + QStringLiteral(".dat"), lines(buy));
        writeFile(QStringLiteral("S") + keyAt(t) + QStringLiteral(".dat"), lines(sell));
    }
    // The minutes from..to (inclusive), buy count 10 + i, sell count 2 * i.
    void writeMinutes(const QTime &from, const QTime &to)
    {
        // i counts minutes from the start: for 09:00..10:05 the last minute has i = 65, so buy 75
        // and sell 130, the row the first search test expects.
        int i = 0;
        for (QTime t = from; t <= to; t = t.addSecs(60), ++i) {
            writeMinute(t, 10 + i, 2 * i);
        }
    }

    // The four cells of grid row r; cell takes the column first.
    QStringList row(int r) const
    {
        QStringList out;
        for (int c = 0; c < 4; ++c) {
            out << grid().cell(c, r);
        }
        return out;
    }
    // Column 0 from row 1 on, leaving out the title row 0, so an empty trailing row shows as an
    // empty string.
    QStringList times() const
    {
        QStringList out;
        for (int r = 1; r < grid().rowCount(); ++r) {
            out << grid().cell(0, r);
        }
        return out;
    }

    // The names requested since the last call, in order; a marker request
    // sent now tells when every earlier one has reached the peer.
    QStringList takeRequests()
    {
        // Sent after the window's own requests, so once the marker reaches the peer every request
        // before it has too; the helper returns the names between the taken count and the marker.
        RequestDataFile(QStringLiteral("marker"), nullptr);
        return qvtest::takeRequestNames(peer, taken, QStringLiteral("marker"));
    }
};

QString hm(int h, int m)
{
    // The form of column 0: hm(9, 0) is "09 : 00", hours and minutes padded to two digits.
    return QStringLiteral("%1 : %2")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'));
}

// "HH : MM" of every minute from..to.
QStringList timesFrom(const QTime &from, const QTime &to)
{
    QStringList out;
    for (QTime t = from; t <= to; t = t.addSecs(60)) {
        out << hm(t.hour(), t.minute());
    }
    return out;
}

// Whether the member sees row r of g whole: inside the viewport and covered
// by nothing, such as a title laid over it.
bool shownWhole(const qv::StringGridView *g, int r)
{
    // Column 0's rectangle; an empty one or one reaching past the viewport edge counts as not
    // shown whole.
    const QRect cell = g->visualRect(g->model()->index(r, 0));
    if (cell.isEmpty() || !g->viewport()->rect().contains(cell)) {
        return false;
    }
    QWidget *window = g->window();
    // Top-left, centre and bottom-right must each hit the viewport itself in the window's child
    // lookup; a widget such as the title row drawn over any of them makes the row count as hidden.
    for (const QPoint &p : {cell.topLeft(), cell.center(), cell.bottomRight()}) {
        if (window->childAt(g->viewport()->mapTo(window, p)) != g->viewport()) {
            return false;
        }
    }
    return true;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name.
class OneStockTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void createdWithItsControlsAndDefaults();
    void searchFillsPresentMinutesAndRequestsTheMissingFiles();
    void searchTakesOnlyARegularFileForPresent();
    void searchBeforeNineLeavesTitlesAndOneEmptyRowForTheLiveView();
    void searchAfterTheCloseStopsAt1520();
    void codeOfWrongLengthSearchesNothing();
    void liveViewAddsEachNewMinuteOnce();
    void liveViewFillsTheEmptyRowALateMinuteLeft();
    void searchAfterALiveWriteHandsOverToTheLiveView();
    void typingStopsTheLiveViewAndEnterSearches();
    void titleRowStaysFixedAboveTheMinutes();
    void stockLineAndCellRules_data();
    void stockLineAndCellRules();
    void undecodableFileGivesItsSideNoValues();
    void rowColoursFollowTheCountsOfTheRowAbove_data();
    void rowColoursFollowTheCountsOfTheRowAbove();
    void lineSearchMatchesTheMemoLines_data();
    void lineSearchMatchesTheMemoLines();
    void closedAndSecondWindowsEachFollowTheirStock();
    void hiddenCommandsFillTheirFixedMinutes();
};

void OneStockTest::createdWithItsControlsAndDefaults()
{
    // The rig supplies the config and global receiver; a separate window is checked here so its
    // timer is left running as created.
    Rig rig(QTime(10, 5, 30));
    TfrmOneSel w;
    QCOMPARE(w.windowTitle(), QStringLiteral("실시간 종목상황"));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.lbCode->text(), QStringLiteral("종목코드"));
    QCOMPARE(w.edCode->text(), QStringLiteral("000000"));
    QCOMPARE(w.edCode->maxLength(), 6);
    QCOMPARE(w.lbHanName->text(), QString());
    QCOMPARE(w.Button2->text(), QStringLiteral("조회"));
    QCOMPARE(w.sgRealSel->grid().colCount(), 4);
    QCOMPARE(w.sgRealSel->grid().rowCount(), 2);
    QCOMPARE(w.sgRealSel->grid().cell(3, 0), QStringLiteral("총매수"));
    QCOMPARE(w.sgRealSel->grid().cell(0, 1), QString());
    w.show();
    // 14 minute rows fit under the title, the figure the scroll checks below depend on.
    QCOMPARE(w.sgRealSel->visibleRowCount(), 14); // below the title row
    QCOMPARE(w.Timer2->interval(), 100);
    QVERIFY(w.Timer2->isActive());
    QCOMPARE(w.gOne, 0);
    QCOMPARE(w.yTime, QString());
    QVERIFY(w.Memo1->lines().isEmpty() && w.mmDate->lines().isEmpty());
    QCOMPARE(w.dtpSearch->date(), QDate::currentDate());
    for (QWidget *hidden :
         std::initializer_list<QWidget *>{w.Memo1, w.mmDate, w.dtpSearch, w.btDateSet, w.btYDateSet,
                                          w.Button3, w.Button4, w.Edit1}) {
        QVERIFY(hidden->isHidden());
    }
    QCOMPARE(w.Edit1->text(), QStringLiteral("B20250304_1337.dat"));
}

void OneStockTest::searchFillsPresentMinutesAndRequestsTheMissingFiles()
{
    // Clock 10:05:30 with files for 09:00..10:05: 66 minutes, two of which will be incomplete.
    Rig rig(QTime(10, 5, 30));
    rig.writeMinutes(QTime(9, 0), QTime(10, 5));
    // 09:01 is missing; of 09:03 only the buy file is there.
    for (const char *side : {"B", "S"}) {
        QFile::remove(rig.box.dataDir() + "/" + QLatin1String(side) + keyAt(QTime(9, 1)) + ".dat");
    }
    QFile::remove(rig.box.dataDir() + "/S" + keyAt(QTime(9, 3)) + ".dat");
    rig.w->edCode->setText(kCode);
    rig.w->Button2->click();

    // Missing files are requested in minute order, buy before sell, and only the absent side of
    // 09:03.
    QCOMPARE(rig.takeRequests(),
             (QStringList{"B" + keyAt(QTime(9, 1)) + ".dat", "S" + keyAt(QTime(9, 1)) + ".dat",
                          "S" + keyAt(QTime(9, 3)) + ".dat"}));
    // The date list holds one key for each minute from 09:00 to the current one, 66 here.
    QCOMPARE(rig.w->mmDate->lines().count(), 66);
    QCOMPARE(rig.w->mmDate->lines().line(65), keyAt(QTime(10, 5)));
    // A minute lacking either file gets no row, so 09:01 and 09:03 are absent; 64 minute rows plus
    // the title make 65.
    const QStringList expected =
        QStringList{hm(9, 0), hm(9, 2)} + timesFrom(QTime(9, 4), QTime(10, 5));
    QCOMPARE(rig.times(), expected); // the last minute is present: no empty row
    QCOMPARE(rig.row(1), (QStringList{hm(9, 0), "10", "0", "10"}));
    // Column 3 is buy minus sell: 09:02 has i = 2, so 12 - 4 = 8.
    QCOMPARE(rig.row(2), (QStringList{hm(9, 2), "12", "4", "8"}));
    QCOMPARE(rig.row(64), (QStringList{hm(10, 5), "75", "130", "-55"}));
    QCOMPARE(rig.w->lbHanName->text(), QStringLiteral("삼성전자"));
    QCOMPARE(rig.w->gOne, 1);
    // 65 rows with 14 in view puts row 51 at the top.
    QCOMPARE(rig.w->TopRow(), rig.grid().rowCount() - 14);
    // The memo holds the file loaded last, as the loader leaves it.
    QCOMPARE(rig.w->Memo1->lines().count(), 4);
    QCOMPARE(rig.w->Memo1->lines().line(2), QStringLiteral("100500,005930,삼성전자,130"));

    // A second search starts again from 09:00 and asks again for what is missing.
    rig.w->Button2Click(rig.w->Button2);
    QCOMPARE(rig.takeRequests().size(), 3);
    QCOMPARE(rig.times(), expected);
    QVERIFY(rig.messages.entries().isEmpty());
}

void OneStockTest::searchTakesOnlyARegularFileForPresent()
{
    // Clock 09:02:30, so the search covers 09:00 to 09:02.
    Rig rig(QTime(9, 2, 30));
    rig.writeMinutes(QTime(9, 0), QTime(9, 2));
    // A folder under 09:01's buy name, and 09:02's sell name a link to a
    // readable data file outside the folder: both count as missing.
    const QString folderEntry = rig.box.dataDir() + "/B" + keyAt(QTime(9, 1)) + ".dat";
    QVERIFY(QFile::remove(folderEntry));
    QVERIFY(QDir().mkpath(folderEntry));
    const QString linkEntry = rig.box.dataDir() + "/S" + keyAt(QTime(9, 2)) + ".dat";
    const QString outside = rig.box.filePath(QStringLiteral("outside.dat"));
    QVERIFY(QFile::rename(linkEntry, outside));
    QVERIFY(QFile::link(outside, linkEntry));
    rig.w->edCode->setText(kCode);
    // Through the slot rather than the button; the result is the same.
    rig.w->Button2Click(rig.w->Button2);

    // The folder and the link are each requested like absent files, and their minutes get no row.
    QCOMPARE(rig.takeRequests(),
             (QStringList{"B" + keyAt(QTime(9, 1)) + ".dat", "S" + keyAt(QTime(9, 2)) + ".dat"}));
    QCOMPARE(rig.row(1), (QStringList{hm(9, 0), "10", "0", "10"}));
    QVERIFY(!rig.times().contains(hm(9, 1)));
    QVERIFY(!rig.times().contains(hm(9, 2)));
}

void OneStockTest::searchBeforeNineLeavesTitlesAndOneEmptyRowForTheLiveView()
{
    // A second before 09:00: no minute has begun, so nothing is listed or requested.
    Rig rig(QTime(8, 59, 59));
    rig.w->edCode->setText(kCode);
    rig.w->Button2Click(rig.w->Button2);
    QCOMPARE(rig.takeRequests(), QStringList());
    QVERIFY(rig.w->mmDate->lines().isEmpty());
    QCOMPARE(rig.grid().rowCount(), 2);
    // The one row under the title is left empty for the live view to fill.
    QCOMPARE(rig.row(1), QStringList(4, QString()));
    QCOMPARE(rig.w->gOne, 1);

    rig.at(QTime(9, 0, 10));
    // A tick whose files are absent changes nothing.
    rig.tick(); // the 09:00 files are not there yet
    QCOMPARE(rig.grid().rowCount(), 2);
    rig.writeMinute(QTime(9, 0), 7, 3);
    // Once the files exist, the tick fills the empty row and adds a fresh empty row below it.
    rig.tick();
    QCOMPARE(rig.times(), (QStringList{hm(9, 0), QString()}));
    QCOMPARE(rig.row(1), (QStringList{hm(9, 0), "7", "3", "4"}));
    // yTime keeps the key of the minute the live view last wrote.
    QCOMPARE(rig.w->yTime, keyAt(QTime(9, 0)));
}

void OneStockTest::searchAfterTheCloseStopsAt1520()
{
    // 15:40 is past the close, so the listing ends at 15:20: 09:00..15:20 is 380 minutes plus one,
    // 381 keys.
    Rig rig(QTime(15, 40));
    rig.writeMinutes(QTime(15, 19), QTime(15, 20));
    rig.w->edCode->setText(kCode);
    rig.w->Button2Click(rig.w->Button2);
    QCOMPARE(rig.w->mmDate->lines().count(), 381);
    QCOMPARE(rig.w->mmDate->lines().line(0), keyAt(QTime(9, 0)));
    QCOMPARE(rig.w->mmDate->lines().line(380), keyAt(QTime(15, 20)));
    const QStringList requests = rig.takeRequests();
    // Only 15:19 and 15:20 exist, so 379 minutes lack both files, two requests each.
    QCOMPARE(requests.size(), 2 * 379);
    QCOMPARE(requests.mid(0, 2), qvtest::pairNames({keyAt(QTime(9, 0))}));
    QCOMPARE(requests.last(), "S" + keyAt(QTime(15, 18)) + ".dat");
    QCOMPARE(rig.times(), (QStringList{hm(15, 19), hm(15, 20)}));
}

void OneStockTest::codeOfWrongLengthSearchesNothing()
{
    // A first valid search leaves two listed minutes and two rows to compare against.
    Rig rig(QTime(9, 1, 30));
    rig.writeMinutes(QTime(9, 0), QTime(9, 1));
    rig.w->edCode->setText(kCode);
    rig.w->Button2Click(rig.w->Button2);
    rig.takeRequests();
    const QStringList before = rig.times();

    // Five characters: the search must do nothing, even with the flag set by hand and the clock
    // moved on.
    rig.w->edCode->setText("05930");
    rig.w->gOne = 1;
    rig.at(QTime(9, 5, 30));
    QTest::keyClick(rig.w->edCode, Qt::Key_Return);
    QCOMPARE(rig.w->gOne, 1); // the flag is left as it was
    QCOMPARE(rig.times(), before);
    QCOMPARE(rig.w->mmDate->lines().count(), 2);
    // No requests although 09:02..09:05 have no files.
    QCOMPARE(rig.takeRequests(), QStringList());
}

void OneStockTest::liveViewAddsEachNewMinuteOnce()
{
    // The last minute, 09:03, is present at search time, so the search leaves no empty row.
    Rig rig(QTime(9, 3, 30));
    rig.writeMinutes(QTime(9, 0), QTime(9, 3));
    rig.w->edCode->setText(kCode);
    rig.w->Button2Click(rig.w->Button2);
    QCOMPARE(rig.times(), timesFrom(QTime(9, 0), QTime(9, 3)));

    // The first tick in the same minute writes 09:03 again (i = 3: 13, 6, 7) and appends an empty
    // row.
    rig.tick(); // rewrites the search's 09:03 row once, then an empty row
    QCOMPARE(rig.times(), timesFrom(QTime(9, 0), QTime(9, 3)) << QString());
    QCOMPARE(rig.row(4), (QStringList{hm(9, 3), "13", "6", "7"}));
    // A second tick in the same minute adds nothing: title, four minutes and the empty row stay 6.
    rig.tick();
    QCOMPARE(rig.grid().rowCount(), 6);

    // One second into 09:04, with its files written, the tick fills the empty row and adds
    // another.
    rig.at(QTime(9, 4, 1));
    rig.writeMinute(QTime(9, 4), 20, 6);
    rig.tick();
    QCOMPARE(rig.row(5), (QStringList{hm(9, 4), "20", "6", "14"}));
    QCOMPARE(rig.grid().rowCount(), 7);

    // 09:05 arrives only when the clock already shows 09:06: never added.
    rig.at(QTime(9, 6, 1));
    rig.writeMinute(QTime(9, 5), 30, 6);
    rig.tick();
    QCOMPARE(rig.grid().rowCount(), 7);
    rig.writeMinute(QTime(9, 6), 31, 6);
    rig.tick();
    QCOMPARE(rig.row(6), (QStringList{hm(9, 6), "31", "6", "25"}));
    QCOMPARE(rig.grid().rowCount(), 8);
    QCOMPARE(rig.takeRequests().size(), 0); // the live view asks for nothing

    // Past 15 rows the last 14 stay in view.
    for (int m = 7; m < 20; ++m) {
        rig.at(QTime(9, m, 1));
        rig.writeMinute(QTime(9, m), 40 + m, 6);
        rig.tick();
    }
    QCOMPARE(rig.grid().rowCount(), 21);
    QCOMPARE(rig.w->TopRow(), 7);
}

void OneStockTest::liveViewFillsTheEmptyRowALateMinuteLeft()
{
    // At 09:02:30 only 09:00 and 09:01 exist, so the search leaves an empty row for the current
    // minute.
    Rig rig(QTime(9, 2, 30));
    rig.writeMinutes(QTime(9, 0), QTime(9, 1));
    rig.w->edCode->setText(kCode);
    rig.w->Button2Click(rig.w->Button2);
    QCOMPARE(rig.times(), (QStringList{hm(9, 0), hm(9, 1), QString()}));
    rig.writeMinute(QTime(9, 2), 50, 1);
    // The tick fills that row with 09:02 and appends a new empty one.
    rig.tick();
    QCOMPARE(rig.times(), (QStringList{hm(9, 0), hm(9, 1), hm(9, 2), QString()}));
}

void OneStockTest::searchAfterALiveWriteHandsOverToTheLiveView()
{
    // After the search and one tick the grid holds title, three minutes and an empty row.
    Rig rig(QTime(9, 2, 30));
    rig.writeMinutes(QTime(9, 0), QTime(9, 2));
    rig.w->edCode->setText(kCode);
    rig.w->Button2Click(rig.w->Button2);
    rig.tick();
    QCOMPARE(rig.grid().rowCount(), 5);

    // A new search in the minute the live view already wrote: the live view
    // still lands on the search's 09:02 row, so 09:03 does not replace it.
    rig.w->Button2Click(rig.w->Button2);
    // The second search rebuilds the three rows with no trailing empty row.
    QCOMPARE(rig.times(), timesFrom(QTime(9, 0), QTime(9, 2)));
    rig.tick();
    // The tick rewrites the 09:02 row and adds the empty row, as after the first search.
    QCOMPARE(rig.times(), timesFrom(QTime(9, 0), QTime(9, 2)) << QString());
    rig.at(QTime(9, 3, 5));
    // 09:03 then fills the empty row instead of overwriting 09:02.
    rig.writeMinute(QTime(9, 3), 60, 6);
    rig.tick();
    QCOMPARE(rig.times(), timesFrom(QTime(9, 0), QTime(9, 3)) << QString());
}

void OneStockTest::typingStopsTheLiveViewAndEnterSearches()
{
    // The widget is shown so key clicks reach the focused line edit.
    Rig rig(QTime(9, 1, 30));
    rig.writeMinutes(QTime(9, 0), QTime(9, 1));
    rig.w->show();
    rig.w->edCode->setText("00593");
    rig.w->edCode->setFocus();
    // The sixth character completes the code but does not search: the flag stays 0.
    QTest::keyClick(rig.w->edCode, Qt::Key_0);
    QCOMPARE(rig.w->edCode->text(), kCode);
    QCOMPARE(rig.w->gOne, 0);
    QTest::keyClick(rig.w->edCode, Qt::Key_Enter);
    QCOMPARE(rig.w->gOne, 1);
    QCOMPARE(rig.times(), timesFrom(QTime(9, 0), QTime(9, 1)));

    // Any edit clears the flag and stops the live view, while the rows already shown stay.
    QTest::keyClick(rig.w->edCode, Qt::Key_Backspace);
    QCOMPARE(rig.w->gOne, 0);
    QCOMPARE(rig.times(), timesFrom(QTime(9, 0), QTime(9, 1))); // the rows stay
    rig.at(QTime(9, 2, 1));
    rig.writeMinute(QTime(9, 2), 1, 1);
    // With the flag cleared the tick adds no 09:02 row.
    rig.tick();
    QCOMPARE(rig.grid().rowCount(), 3);
}

void OneStockTest::titleRowStaysFixedAboveTheMinutes()
{
    // A search of 65 rows: the titles and 09:00 .. 10:03.
    Rig rig(QTime(10, 3, 30));
    // Minutes 09:00..10:03 at 10:03:30: 64 minute rows and the title give 65.
    rig.writeMinutes(QTime(9, 0), QTime(10, 3));
    TfrmOneSel &w = *rig.w;
    qv::StringGridView *g = w.sgRealSel;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Real mouse and key input, so focus and the Return key go through the event path.
    QTest::mouseClick(w.edCode, Qt::LeftButton);
    w.edCode->selectAll();
    QTest::keyClicks(w.edCode, kCode);
    QTest::keyClick(w.edCode, Qt::Key_Return);
    QCOMPARE(rig.grid().rowCount(), 65);
    QCoreApplication::processEvents();

    // The scroll rule: the title, then the last 14 rows, each whole.
    QCOMPARE(w.TopRow(), 51);
    for (int r = 51; r <= 64; ++r) {
        QVERIFY2(shownWhole(g, r), qPrintable(QString::number(r)));
    }
    QVERIFY(!shownWhole(g, 50));
    const QImage shot = g->grab().toImage();
    // A point just inside the frame falls in the title row; it must show the button colour, so the
    // title is drawn at the top.
    const int inside = g->frameWidth() + 4;
    QCOMPARE(shot.pixel(inside, inside), g->palette().button().color().rgb()); // the title

    // Up from the first row in view brings the row above into view at once.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->visualRect(g->model()->index(51, 1)).center());
    QCOMPARE(g->currentRow(), 51);
    QTest::keyClick(g, Qt::Key_Up);
    QCOMPARE(g->currentRow(), 50);
    QVERIFY(shownWhole(g, 50));
    QCOMPARE(w.TopRow(), 50);

    // Up to the first minute: the title row is no row to move to.
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(g, Qt::Key_Up);
    }
    QCOMPARE(g->currentRow(), 1);
    QVERIFY(shownWhole(g, 1));
    QCOMPARE(w.TopRow(), 1);

    // Focus away and back keeps the row; the live view's next minute scrolls
    // the title and the last 14 rows into view again.
    w.edCode->setFocus();
    g->setFocus();
    QCOMPARE(g->currentRow(), 1);
    // File written before the clock moves to 10:04:10, so the tick finds it at once and the grid
    // grows to 66 rows.
    rig.writeMinute(QTime(10, 4), 80, 90);
    rig.at(QTime(10, 4, 10));
    rig.tick();
    QCOMPARE(rig.grid().rowCount(), 66);
    QCoreApplication::processEvents();
    // 66 - 14 = 52: the new minute scrolls the view back to the last rows, away from the selected
    // row 1.
    QCOMPARE(w.TopRow(), 52);
    QVERIFY(shownWhole(g, 64) && shownWhole(g, 65) && !shownWhole(g, 51));
}

void OneStockTest::stockLineAndCellRules_data()
{
    QTest::addColumn<QStringList>("buyLines");
    QTest::addColumn<QStringList>("sellLines");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("name");

    // Every case uses the single minute 09:00; the row is time, buy, sell and buy minus sell.
    const QString t = hm(9, 0);
    QTest::newRow("plain") << QStringList{"090000,005930,삼성,7"}
                           << QStringList{"090000,005930,삼성,9"} << QStringList{t, "7", "9", "-2"}
                           << "삼성";
    QTest::newRow("missing from the sell file")
        << QStringList{"090000,005930,삼성,7"} << QStringList{"090000,000660,하이닉스,9"}
        << QStringList{t, "7", "0", "7"} << "삼성";
    // Neither file has the code: the minute still gets a row, with empty counts and an empty name.
    QTest::newRow("missing from both")
        << QStringList{"090000,1,x,7"} << QStringList{} << QStringList{t, "", "", ""} << "";
    // The code may stand in any field: the buy line with it in the time field wins, and the sell
    // hit inside a name field sets the label.
    QTest::newRow("code in the time and name fields")
        << QStringList{"005930,000660,하이닉스,4", "090000,005930,삼성,7"}
        << QStringList{"090000,1,X005930,5"} << QStringList{t, "4", "5", "-1"} << "X005930";
    // A line of three fields is passed over; one of five is taken, its fourth field the count.
    QTest::newRow("three fields passed over")
        << QStringList{"090000,005930,삼성", "090001,005930,삼성B,8,extra"} << QStringList{}
        << QStringList{t, "8", "0", "8"} << "삼성B";
    QTest::newRow("trailing comma gives an empty count")
        << QStringList{"090000,005930,삼성,"} << QStringList{"090000,005930,삼성,3"}
        << QStringList{t, "0", "3", "-3"} << "삼성";
    // A count that is not a number reads 0; "1,000" splits into five fields, so the count is "1".
    QTest::newRow("count that is no number")
        << QStringList{"090000,005930,삼성,abc"} << QStringList{"090000,005930,삼성,1,000"}
        << QStringList{t, "0", "1", "-1"} << "삼성";
    // Cells keep the text as written, but only the leading-blank " 5" counts as a number: 5 - 0 =
    // 5.
    QTest::newRow("leading blank counts, trailing blank does not")
        << QStringList{"090000,005930,삼성, 5"} << QStringList{"090000,005930,삼성,2 "}
        << QStringList{t, " 5", "2 ", "5"} << "삼성";
    QTest::newRow("code is case-sensitive")
        << QStringList{"090000,ab1234,lower,1", "090000,AB1234,upper,2"} << QStringList{}
        << QStringList{t, "", "", ""} << "";
    // 2147483647 - (-2147483648) is 4294967295, so the difference is worked out in a type wider
    // than 32 bits.
    QTest::newRow("32-bit extremes do not wrap")
        << QStringList{"090000,005930,삼성,2147483647"}
        << QStringList{"090000,005930,삼성,-2147483648"}
        << QStringList{t, "2147483647", "-2147483648", "4294967295"} << "삼성";
}

void OneStockTest::stockLineAndCellRules()
{
    QFETCH(QStringList, buyLines);
    QFETCH(QStringList, sellLines);
    QFETCH(QStringList, row);
    QFETCH(QString, name);
    // Clock 09:00:30, so the search covers just the one minute.
    Rig rig(QTime(9, 0, 30));
    rig.writeFile("B" + keyAt(QTime(9, 0)) + ".dat", buyLines);
    rig.writeFile("S" + keyAt(QTime(9, 0)) + ".dat", sellLines);
    // Only the case-sensitivity row searches a mixed-case code, which matches neither line.
    rig.w->edCode->setText(QTest::currentDataTag() == QByteArray("code is case-sensitive")
                               ? QStringLiteral("aB1234")
                               : kCode);
    rig.w->Button2Click(rig.w->Button2);
    QCOMPARE(rig.row(1), row);
    QCOMPARE(rig.w->lbHanName->text(), name);
    // Title plus the one minute: the present last minute leaves no empty row.
    QCOMPARE(rig.grid().rowCount(), 2);
}

void OneStockTest::undecodableFileGivesItsSideNoValues()
{
    Rig rig(QTime(9, 1, 30));
    rig.writeMinutes(QTime(9, 0), QTime(9, 1));
    // The 09:01 sell file holds bytes that are not UTF-8: it cannot be decoded.
    qvtest::writeFile(rig.box.dataDir() + "/S" + keyAt(QTime(9, 1)) + ".dat", "\xff\xfe\xfd");
    rig.w->edCode->setText(kCode);
    rig.w->Button2Click(rig.w->Button2);
    // Not the buy file's 11 again: the broken file's side gets no count.
    QCOMPARE(rig.row(2), (QStringList{hm(9, 1), "11", "0", "11"}));
    const QStringList memo = rig.w->Memo1->lines().toStringList();
    // The buy file's four lines stay in the memo and the error line is added after them; no
    // message is recorded.
    QCOMPARE(memo.size(), 5); // the buy file's lines and the error line
    QCOMPARE(memo.at(2), QStringLiteral("090100,005930,삼성전자,11"));
    QVERIFY(memo.last().startsWith(QStringLiteral("파일 로드 중 오류 발생: ")));
    QVERIFY(rig.messages.entries().isEmpty());
}

void OneStockTest::rowColoursFollowTheCountsOfTheRowAbove_data()
{
    // Counts of the row above and of the row itself, each as buy then sell text.
    QTest::addColumn<QStringList>("above"); // buy, sell
    QTest::addColumn<QStringList>("here");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("paint");
    using P = qv::OneStockPaint;
    // Only buy rising gives light red, only sell rising light blue, both rising grey, anything
    // else white.
    QTest::newRow("buy up") << QStringList{"5", "3"} << QStringList{"6", "3"} << 3
                            << int(P::LightRed);
    QTest::newRow("sell up") << QStringList{"5", "3"} << QStringList{"5", "4"} << 3
                             << int(P::LightBlue);
    QTest::newRow("both up") << QStringList{"5", "3"} << QStringList{"6", "4"} << 4 << int(P::Grey);
    QTest::newRow("unchanged") << QStringList{"5", "3"} << QStringList{"5", "3"} << 3
                               << int(P::White);
    QTest::newRow("buy up, sell down")
        << QStringList{"5", "3"} << QStringList{"6", "2"} << 3 << int(P::White);
    QTest::newRow("fall") << QStringList{"5", "3"} << QStringList{"4", "3"} << 3 << int(P::White);
    // "7 " reads as 0 against the 0 above, so buy does not rise.
    QTest::newRow("trailing blank reads 0")
        << QStringList{"0", "3"} << QStringList{"7 ", "3"} << 3 << int(P::White);
    // Rows 1 and 2 keep the default paint whatever their counts; the rule starts at row 3.
    QTest::newRow("row 2 never") << QStringList{"5", "3"} << QStringList{"6", "3"} << 2
                                 << int(P::Default);
    QTest::newRow("row 1 never") << QStringList{"5", "3"} << QStringList{"6", "3"} << 1
                                 << int(P::Default);
}

void OneStockTest::rowColoursFollowTheCountsOfTheRowAbove()
{
    QFETCH(QStringList, above);
    QFETCH(QStringList, here);
    QFETCH(int, row);
    QFETCH(int, paint);
    // No search runs; the grid is sized and filled by hand, so only the paint rule and the draw
    // handler are tested.
    Rig rig(QTime(9, 0));
    qv::StringGrid &g = rig.w->sgRealSel->grid();
    g.setRowCount(6);
    g.setCell(1, row - 1, above[0]);
    g.setCell(2, row - 1, above[1]);
    g.setCell(1, row, here[0]);
    g.setCell(2, row, here[1]);
    QCOMPARE(int(qv::oneStockRowPaint(g, row)), paint);

    // The draw handler paints every cell of the row so, selected or not.
    const QRgb expected = paint == int(qv::OneStockPaint::Default)
                              ? rig.w->sgRealSel->palette().base().color().rgb()
                              : QColor::fromRgb(qv::oneStockRgb(qv::OneStockPaint(paint))).rgb();
    for (int col = 0; col < 4; ++col) {
        QImage img(40, 20, QImage::Format_RGB32);
        QPainter p(&img);
        // The first flag is set only for column 3 from row 3 on; that cell must still show the
        // row's colour.
        rig.w->sgRealSel->paintCell(p, col, row, img.rect(), {col == 3 && row >= 3, false});
        p.end();
        QCOMPARE(img.pixel(39, 19), expected);
    }
    // The title row is painted in the button colour, not by the row rule.
    QImage title(40, 20, QImage::Format_RGB32);
    QPainter p(&title);
    rig.w->sgRealSel->paintCell(p, 0, 0, title.rect(), {});
    p.end();
    QCOMPARE(title.pixel(39, 19), rig.w->sgRealSel->palette().button().color().rgb());
}

void OneStockTest::lineSearchMatchesTheMemoLines_data()
{
    // Bytes before encodeDataFile; the test writes them through it.
    QTest::addColumn<QByteArray>("bytes"); // the decoded bytes of the file
    QTest::addColumn<QString>("code");
    QTest::newRow("CR LF") << QByteArray("t,c,n,1\r\nx,005930,a\r\ny,005930,b,2\r\n") << kCode;
    // A lone CR and a lone LF each end a line; the first line holds only the code and has too few
    // fields.
    QTest::newRow("lone CR and LF") << QByteArray("005930\rq,005930,n,3\nz,005930,m,4") << kCode;
    // The code split by a line break must not match.
    QTest::newRow("code across a break") << QByteArray("a,b,0059\r\n30,c,d\r\n") << kCode;
    QTest::newRow("two hits on a short line")
        << QByteArray("005930,005930\r\nk,005930,n,5,6\r\n") << kCode;
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n,,005930,\r\n") << kCode;
    QTest::newRow("none") << QByteArray("a,b,c,d\r\n") << kCode;
    QTest::newRow("empty code") << QByteArray("a,b,c,d\r\n") << QString();
    QTest::newRow("code with a comma") << QByteArray("1,2,3,4,5\r\n") << "2,3";
    QTest::newRow("Hangul code and name")
        << QStringLiteral("t,c,n,1\r\n1,삼성,삼성전자,7\r\n2,삼성전,자,8\r\n").toUtf8()
        << QStringLiteral("삼성전");
    // With a BOM at the start, a code right after it is compared alone or with the BOM, depending
    // on the case.
    QTest::newRow("byte order mark before the code") << QByteArray("\xEF\xBB\xBF"
                                                                   "005930,a,b,1\r\n")
                                                     << kCode;
    QTest::newRow("code with a byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                               "005930,a,b,1\r\n")
                                                 << QStringLiteral("\uFEFF0059");
    // Not UTF-8: the whole text is read in the legacy code page (CP949 here).
    QTest::newRow("legacy code page text")
        << QByteArray("t,c,n,1\r\n1,005930,\xBB\xEF\xBC\xBA,9\r\n") << kCode;
    QTest::newRow("legacy code page code")
        << QByteArray("t,c,n,1\r\n1,\xBB\xEF\xBC\xBA,x,9\r\n") << QStringLiteral("삼성");
    // Long enough for the vector search, full of near misses of the code.
    QByteArray nearMisses = "t,c,n,1\r\n";
    for (int i = 0; i < 300; ++i) {
        nearMisses += QByteArray("0,00593") + char('0' + (i % 10 == 0 ? 1 : 0)) + ",05930," +
                      "005,930,0059" + QByteArray::number(i) + "30\r\n";
    }
    QTest::newRow("long text of near misses") << nearMisses + "k,x005930,n,9\r\n" << kCode;
    QTest::newRow("long text with a hit on a short line")
        << nearMisses + "005930,\r\n" + nearMisses + "a,005930,b,c\r\n"
        << kCode;
    // A lone surrogate cannot be encoded as UTF-8; the file holds U+FFFD there instead.
    QTest::newRow("lone surrogate in the code")
        << QStringLiteral("1,\uFFFD,x,2\r\n").toUtf8() << QString(QChar(0xD800));
}

void OneStockTest::lineSearchMatchesTheMemoLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, code);
    // A fresh sandbox for the one file; no window is created.
    qvtest::Sandbox box;
    qvtest::writeFile(box.dataDir() + "/f.dat", qv::encodeDataFile(bytes));
    qv::DecodedFileMemo memo;
    QVERIFY(memo.load(box.dataDir() + "/f.dat"));
    // The same file through the loader into a memo, scanned line by line.
    qv::MemoLines lines;
    qv::loadDatFile(box.dataDir() + "/f.dat", lines);
    std::optional<qv::StockLine> expected;
    // The first memo line with a stock line for the code is the answer the other two paths must
    // match.
    for (int i = 0; i < lines.count() && !expected; ++i) {
        expected = qv::stockLineOf(lines.lineView(i), code);
    }
    // The window's memo and the search's scan of the file both pick it.
    const qv::FileScan scan = qv::scanDataFile(box.dataDir() + "/f.dat", code);
    QVERIFY(scan.loaded);
    // Both the memo's own search and the file scan must agree on whether a line is found and, if
    // so, on its name and count.
    for (const std::optional<qv::StockLine> &got : {memo.findStockLine(code), scan.line}) {
        QCOMPARE(got.has_value(), expected.has_value());
        if (got) {
            QCOMPARE(got->name, expected->name);
            QCOMPARE(got->count, expected->count);
        }
    }
    qv::MemoLines written;
    // The memo's lines must equal what the loader writes for the same file.
    memo.writeTo(written);
    QCOMPARE(written.toStringList(), lines.toStringList());
}

void OneStockTest::closedAndSecondWindowsEachFollowTheirStock()
{
    Rig rig(QTime(9, 0, 30));
    // Two codes in each file, so each window finds its own line.
    rig.writeFile("B" + keyAt(QTime(9, 0)) + ".dat",
                  {"090000,005930,삼성,7", "090000,000660,하이닉스,2"});
    rig.writeFile("S" + keyAt(QTime(9, 0)) + ".dat",
                  {"090000,005930,삼성,1", "090000,000660,하이닉스,3"});
    // A second window outside the rig, its timer stopped until both are started together.
    TfrmOneSel second;
    second.Timer2->stop();
    second.edCode->setText("000660");
    rig.w->edCode->setText(kCode);
    rig.w->show();
    rig.w->Button2Click(rig.w->Button2);
    second.Button2Click(second.Button2);
    // Closing only hides the window; it must keep following its code.
    QVERIFY(rig.w->close());
    QVERIFY(rig.w->isHidden());

    rig.at(QTime(9, 1, 2));
    rig.writeFile("B" + keyAt(QTime(9, 1)) + ".dat",
                  {"090100,005930,삼성,8", "090100,000660,하이닉스,4"});
    rig.writeFile("S" + keyAt(QTime(9, 1)) + ".dat",
                  {"090100,005930,삼성,1", "090100,000660,하이닉스,6"});
    // Real timers now, so QTRY_COMPARE waits for their ticks instead of tick().
    rig.w->Timer2->start();
    second.Timer2->start();
    QTRY_COMPARE(rig.grid().rowCount(), 3);
    QTRY_COMPARE(second.sgRealSel->grid().rowCount(), 3);
    // The first tick writes 09:01 over the search's last row and appends an empty one; 8 - 1 = 7.
    QCOMPARE(rig.row(1), (QStringList{hm(9, 1), "8", "1", "7"}));
    // The second window shows its own code's line: 4 - 6 = -2.
    QCOMPARE(second.sgRealSel->grid().cell(3, 1), QStringLiteral("-2"));
    QCOMPARE(second.lbHanName->text(), QStringLiteral("하이닉스"));
}

void OneStockTest::hiddenCommandsFillTheirFixedMinutes()
{
    Rig rig(QTime(10, 0));
    // Five minutes 09:10..09:50 under a fixed date key; the line's time field and buy count both
    // come from m.
    for (int m = 10; m <= 50; m += 10) {
        const QString key = QStringLiteral("20250305_09%1").arg(m);
        rig.writeFile("B" + key + ".dat", {QStringLiteral("09%1,005930,삼성,%1").arg(m)});
        // 09:30 gets no sell file.
        if (m != 30) {
            rig.writeFile("S" + key + ".dat", {"x,005930,삼성,1"});
        }
    }
    rig.w->edCode->setText(kCode);
    // The hidden Button3 fills fixed minutes; 09:30 still gets a row, with sell 0, here.
    rig.w->Button3Click(rig.w->Button3);
    QCOMPARE(rig.times(), (QStringList{hm(9, 10), hm(9, 20), hm(9, 30), hm(9, 40), hm(9, 50)}));
    QCOMPARE(rig.row(3), (QStringList{hm(9, 30), "30", "0", "30"}));

    // The whole day of the picked date is listed and its missing files requested.
    rig.w->dtpSearch->setDate(QDate(2025, 3, 5));
    rig.w->btYDateSetClick(rig.w->btYDateSet);
    QCOMPARE(rig.w->mmDate->lines().count(), 381);
    // 381 minutes need 762 files; the 9 present (five buy, four sell) are not requested.
    QCOMPARE(rig.takeRequests().size(), 762 - 9);
    // Button4 fills from that list and adds a row after every minute.
    rig.w->Button4Click(rig.w->Button4);
    // Filling from the date list skips 09:30, whose sell file is absent.
    QCOMPARE(rig.times(), (QStringList{hm(9, 10), hm(9, 20), hm(9, 40), hm(9, 50), QString()}));

    TfrmOneSel copy;
    // The copy holds title, four minutes and the empty row; row 4 is 09:50 with buy count 50.
    rig.w->CopyStringGrid(rig.w->sgRealSel, copy.sgRealSel);
    QCOMPARE(copy.sgRealSel->grid().rowCount(), 6);
    QCOMPARE(copy.sgRealSel->grid().cell(1, 4), QStringLiteral("50"));
}

QTEST_MAIN(OneStockTest)
#include "tst_onestock.moc"
