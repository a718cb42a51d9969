/*
 * Tests TfrmTopReal, which on each timer tick copies rows from the main analysis window's total
 * table into a buy list and a sell list. init gives each test a fresh sandbox, message recorder,
 * main window and top window, points the globals frmMain and frmTopReal at them, and stops the
 * timers so each test calls Timer1Timer itself. setTotal writes the total table and raises pgMCnt.
 * The tests expect a tick to rebuild only after the search button is pressed and only while pgMCnt
 * differs from the window's pgRCnt. painted renders a single cell to recover its background and
 * text colours, which is how highlighting of newly listed codes is checked. cleanup frees both
 * windows, drains the thread pool, and fails the test if any message was recorded.
 */
#include "analysis/mainwindow/Unit1.h"
#include "analysis/onestock/uRealOneSel.h"
#include "analysis/topten/uTopReal.h"
#include "platform/messages.h"
#include "testenv.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <memory>

namespace
{

// A total table row: code, name, total buy, total sell, buy minus sell.
struct Row {
    // The code is set by rowsOf when rows are built there. setTotal derives the name and the
    // difference column from these fields.
    QString code;
    QString buy;
    QString sell;
};

// The five column titles, which both lists are expected to copy into their row 0.
const QStringList kTitles{"종목코드", "종목명", "총매수", "총매도", "매수-매도"};

// Puts rows into the analysis window's total table as its build leaves it and
// raises the refresh counter, as every build does.
void setTotal(TfrmMain &main, const QList<Row> &rows)
{
    qv::StringGrid &g = main.sgTotalTarget->grid();
    // Each call writes one title row plus one row per Row.
    g.setRowCount(1 + int(rows.size()));
    for (int c = 0; c < 5; ++c) {
        g.setCell(c, 0, kTitles[c]);
    }
    for (int r = 0; r < rows.size(); ++r) {
        const Row &row = rows[r];
        g.setCell(0, r + 1, row.code);
        g.setCell(1, r + 1, "Name" + row.code);
        g.setCell(2, r + 1, row.buy);
        g.setCell(3, r + 1, row.sell);
        // The difference uses toInt, so unreadable text counts as 0. For example, "1,000" against
        // "3" gives -3.
        g.setCell(4, r + 1, QString::number(row.buy.toInt() - row.sell.toInt()));
    }
    // The top window compares this counter with its pgRCnt, so a table change without this
    // increment is not picked up.
    ++main.pgMCnt;
}

// n rows with codes prefix01.. whose buy and sell counts come from f(i).
QList<Row> rowsOf(int n, const QString &prefix, const std::function<Row(int)> &f)
{
    QList<Row> out;
    for (int i = 1; i <= n; ++i) {
        Row r = f(i);
        // The number is padded to two digits, so prefix "A" with i = 3 gives "A03". Any code that
        // f returns is overwritten.
        r.code = prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        out << r;
    }
    return out;
}

// Reads column 0 from row 1 on, skipping the titles.
QStringList codes(const qv::StringGridView *g)
{
    QStringList out;
    for (int r = 1; r < g->grid().rowCount(); ++r) {
        out << g->grid().cell(0, r);
    }
    return out;
}

// The background and text colours a cell is painted with.
QPair<QRgb, QRgb> painted(qv::StringGridView *g, int col, int row, bool selected = false)
{
    QImage img(60, 20, QImage::Format_RGB32);
    // None of the expected backgrounds is green, so a cell whose background was not painted cannot
    // pass for white, red or blue.
    img.fill(Qt::green);
    QPainter p(&img);
    g->paintCell(p, col, row, img.rect(), {selected, selected});
    p.end();
    // The text colour: the pixel farthest from the background (glyph edges
    // are blended).
    const QRgb bg = img.pixel(59, 19);
    const auto distance = [bg](QRgb c) {
        return std::abs(qRed(c) - qRed(bg)) + std::abs(qGreen(c) - qGreen(bg)) +
               std::abs(qBlue(c) - qBlue(bg));
    };
    // Keeps the pixel with the largest sum of channel differences; on white, pure black scores 3 ×
    // 255 = 765.
    QRgb fg = bg;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (distance(img.pixel(x, y)) > distance(fg)) {
                fg = img.pixel(x, y);
            }
        }
    }
    // Masks off the alpha byte so results compare directly with 0xRRGGBB constants.
    return {bg & 0xFFFFFF, fg & 0xFFFFFF};
}

// Whether a cell was painted bg with text in (about) fg: glyph pixels are blended.
bool paints(QPair<QRgb, QRgb> got, QRgb bg, QRgb fg)
{
    // Allows a per-channel difference below 24 for blended glyph pixels, while the background must
    // match exactly.
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
               std::abs(qBlue(a) - qBlue(b)) < 24;
    };
    return got.first == bg && near(got.second, fg);
}

} // namespace

class TopRealTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void createdWithItsControlsAndDefaults();
    void ticksChangeNothingBeforeSearchOrWhileTheCounterStands();
    void tableWithoutCodeInRowOnePostponesTheRebuild_data();
    void tableWithoutCodeInRowOnePostponesTheRebuild();
    void oneSideZeroTakesTheFirstTenInScanOrder_data();
    void oneSideZeroTakesTheFirstTenInScanOrder();
    void topAndBottomWithFewRowsLeavesEmptyRows();
    void newCodesAreHighlightedAgainstTheListBeforeTheRebuild();
    void conditionChangeEmptiesBothListsUntilTheNextRebuild();
    void doubleClickOpensAOneStockWindowWithTheCode_data();
    void doubleClickOpensAOneStockWindowWithTheCode();
    void closedWindowGoesOnRebuilding();
    void eachOpeningMakesANewNewestWindow();

private:
    // These are created in init and released in cleanup in this order: top window, main window,
    // recorder, then sandbox.
    std::unique_ptr<qvtest::Sandbox> m_box;
    std::unique_ptr<qv::MessageRecorder> m_messages;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TfrmTopReal> m_w;
};

void TopRealTest::init()
{
    m_box = std::make_unique<qvtest::Sandbox>(qvtest::today(10, 5, 30));
    m_messages = std::make_unique<qv::MessageRecorder>();
    m_main = std::make_unique<TfrmMain>();
    // Both windows' timers are stopped here, so nothing ticks between the test's own calls.
    m_main->Timer8->stop();
    // Sets the global before the top window is created; the tests then see the top window read
    // this main window's total table.
    frmMain = m_main.get();
    m_w = std::make_unique<TfrmTopReal>();
    frmTopReal = m_w.get();
    m_w->Timer1->stop(); // the test drives every tick
}

void TopRealTest::cleanup()
{
    // The top window is freed before the main window. Waiting for the thread pool and processing
    // events lets late work report its messages before the recorder is checked.
    m_w.reset();
    m_main.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // The failure text lists the recorded errors, one per line.
    QVERIFY2(m_messages->entries().isEmpty(), qPrintable(m_messages->errors().join('\n')));
    m_messages.reset();
    m_box.reset();
}

void TopRealTest::createdWithItsControlsAndDefaults()
{
    // Uses a local window rather than the one from init, so the timer is still running as it was
    // at creation. The equal minimum and maximum sizes show the window has a fixed size.
    TfrmTopReal w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Top Real 10"));
    QCOMPARE(w.pos(), QPoint(10, 10));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.Label1->text(), QStringLiteral("추출자료 TOP 10"));
    QCOMPARE(w.cbCondi->count(), 2);
    QCOMPARE(w.cbCondi->itemText(0), QStringLiteral("매수 0 or 매도 0"));
    QCOMPARE(w.cbCondi->itemText(1), QStringLiteral("매수 매도 상위"));
    QCOMPARE(w.cbCondi->currentIndex(), 0);
    QVERIFY(!w.cbCondi->isEditable());
    QCOMPARE(w.Button1->text(), QStringLiteral("조회"));
    QCOMPARE(w.Panel1->text(), QStringLiteral("매수"));
    QCOMPARE(w.Panel2->text(), QStringLiteral("매도"));
    for (qv::StringGridView *g : {w.sgBuy, w.sgSell}) {
        QCOMPARE(g->grid().colCount(), 5);
        QCOMPARE(g->grid().rowCount(), 1);
    }
    QCOMPARE(w.Timer1->interval(), 100);
    QVERIFY(w.Timer1->isActive());
    QVERIFY(!w.gAutoSer);
    QCOMPARE(w.pgRCnt, 0);
    QCOMPARE(w.gBuyRow, 0);
    QVERIFY(w.FPrevCodesBuy.isEmpty() && w.FPrevCodesSell.isEmpty());
}

void TopRealTest::ticksChangeNothingBeforeSearchOrWhileTheCounterStands()
{
    TfrmTopReal &w = *m_w;
    setTotal(*m_main, rowsOf(3, "A", [](int i) { return Row{{}, QString::number(i), "0"}; }));
    // The search button has not been pressed, so this tick leaves the buy list with only an empty
    // title row.
    w.Timer1Timer(w.Timer1);
    QCOMPARE(w.sgBuy->grid().rowCount(), 1);
    QCOMPARE(w.sgBuy->grid().cell(0, 0), QString());

    // "조회" while the table was never built: the counter is 0 as pgRCnt.
    m_main->pgMCnt = 0;
    w.Button1->click();
    w.Timer1Timer(w.Timer1);
    QCOMPARE(w.sgBuy->grid().rowCount(), 1);

    // The counter now differs from pgRCnt (0), so the tick reads A01 to A03, which have sell
    // counts of 0, and stores 5 in pgRCnt.
    m_main->pgMCnt = 5;
    w.Timer1Timer(w.Timer1);
    QCOMPARE(codes(w.sgBuy), (QStringList{"A01", "A02", "A03"}));
    QCOMPARE(w.pgRCnt, 5);
    // The table changes without the counter: nothing is read again.
    m_main->sgTotalTarget->grid().setCell(0, 1, "ZZZ");
    w.Timer1Timer(w.Timer1);
    QCOMPARE(codes(w.sgBuy), (QStringList{"A01", "A02", "A03"}));
}

void TopRealTest::tableWithoutCodeInRowOnePostponesTheRebuild_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("code");
    QTest::newRow("title row only") << 0 << QString();
    QTest::newRow("empty code") << 2 << QString();
    QTest::newRow("blanks and controls") << 2 << QStringLiteral(" \t\r ");
}

// Row 1's code is empty, is made only of blanks and control characters, or lies past the last row.
// In each case the tick does not rebuild and pgRCnt stays 0, so the next counter change tries
// again.
void TopRealTest::tableWithoutCodeInRowOnePostponesTheRebuild()
{
    QFETCH(int, rows);
    QFETCH(QString, code);
    TfrmTopReal &w = *m_w;
    setTotal(*m_main, rowsOf(rows, "A", [](int) { return Row{{}, "1", "0"}; }));
    if (rows > 0) {
        m_main->sgTotalTarget->grid().setCell(0, 1, code);
    } else {
        m_main->sgTotalTarget->grid().setCell(0, 1, "stale"); // past the last row
    }
    w.Button1Click(w.Button1);
    w.Timer1Timer(w.Timer1);
    QCOMPARE(w.pgRCnt, 0);
    QCOMPARE(w.sgBuy->grid().cell(0, 0), QString());

    setTotal(*m_main, rowsOf(2, "B", [](int) { return Row{{}, "1", "0"}; }));
    m_main->pgMCnt = 1; // the counter may even be back at an older value
    w.Timer1Timer(w.Timer1);
    // pgRCnt takes the counter's value even when it is lower than before, because the check is for
    // a difference rather than for growth.
    QCOMPARE(w.pgRCnt, 1);
    QCOMPARE(codes(w.sgBuy), (QStringList{"B01", "B02"}));
    QCOMPARE(w.sgBuy->grid().cell(2, 0), QStringLiteral("총매수"));
}

// Under the first condition, a row joins the buy list when its sell count reads as 0 and the sell
// list when its buy count does. Rows with both counts nonzero join neither list. The buy list is
// filled scanning from the top and the sell list scanning from the bottom, so the three sells come
// out as S3, S2, S1.
void TopRealTest::oneSideZeroTakesTheFirstTenInScanOrder_data()
{
    QTest::addColumn<QList<Row>>("table");
    QTest::addColumn<QStringList>("buyCodes");
    QTest::addColumn<QStringList>("sellCodes");

    QTest::newRow("three of each")
        << QList<Row>{{"B1", "9", "0"}, {"M1", "5", "3"}, {"B2", "4", "0"}, {"B3", "2", "0"},
                      {"S1", "0", "1"}, {"M2", "1", "4"}, {"S2", "0", "5"}, {"S3", "0", "8"}}
        << QStringList{"B1", "B2", "B3"} << QStringList{"S3", "S2", "S1"};
    // Text that is not an integer counts as 0 on either side.
    QTest::newRow("unreadable counts")
        << QList<Row>{{"X1", "7", ""},   {"X2", "7", "abc"}, {"X3", "7", "1 "},
                      {"X4", "7", " 1"}, {"X5", "", "3"},    {"X6", "1,000", "3"}}
        << QStringList{"X1", "X2", "X3"} << QStringList{"X6", "X5"};
    // Twenty-five rows qualify on each side, and each list is capped at ten: B01 to B10 from the
    // top, and S25 down to S16 from the bottom.
    QList<Row> many = rowsOf(25, "B", [](int i) { return Row{{}, QString::number(100 - i), "0"}; });
    many += rowsOf(25, "S", [](int i) { return Row{{}, "0", QString::number(i)}; });
    QStringList firstBuys;
    QStringList lastSells;
    for (int i = 1; i <= 10; ++i) {
        firstBuys << QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0'));
        lastSells << QStringLiteral("S%1").arg(26 - i, 2, 10, QLatin1Char('0'));
    }
    QTest::newRow("25 qualifying on each side") << many << firstBuys << lastSells;
}

void TopRealTest::oneSideZeroTakesTheFirstTenInScanOrder()
{
    QFETCH(QList<Row>, table);
    QFETCH(QStringList, buyCodes);
    QFETCH(QStringList, sellCodes);
    TfrmTopReal &w = *m_w;
    setTotal(*m_main, table);
    w.Button1->click();
    w.Timer1Timer(w.Timer1);
    QCOMPARE(codes(w.sgBuy), buyCodes);
    QCOMPARE(codes(w.sgSell), sellCodes);
    for (qv::StringGridView *g : {w.sgBuy, w.sgSell}) {
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(g->grid().cell(c, 0), kTitles[c]);
        }
    }
    // Every copied row carries all five cells of its table row.
    const qv::StringGrid &t = m_main->sgTotalTarget->grid();
    for (int c = 0; c < 5; ++c) {
        // The sell list's first row matches the table's last row in all five columns because the
        // sell scan starts at the bottom.
        QCOMPARE(w.sgSell->grid().cell(c, 1), t.cell(c, t.rowCount() - 1));
    }
}

void TopRealTest::topAndBottomWithFewRowsLeavesEmptyRows()
{
    TfrmTopReal &w = *m_w;
    // A larger table first, so cells past the later table's end hold old text.
    setTotal(*m_main, rowsOf(12, "Z", [](int) { return Row{{}, "1", "1"}; }));
    // Under the second condition the buy list takes table rows from the top and the sell list from
    // the bottom, regardless of counts; C, at 0 and 0, is in both. With four rows, each list still
    // has ten data rows, and the last six have empty cells with no text left from the twelve-row
    // table. D's 1 - 9 gives the -8.
    setTotal(*m_main, {{"A", "9", "1"}, {"B", "5", "5"}, {"C", "0", "0"}, {"D", "1", "9"}});
    w.cbCondi->setCurrentIndex(1);
    w.Button1->click();
    w.Timer1Timer(w.Timer1);
    const QStringList empties(6, QString());
    QCOMPARE(codes(w.sgBuy), QStringList({"A", "B", "C", "D"}) + empties);
    QCOMPARE(codes(w.sgSell), QStringList({"D", "C", "B", "A"}) + empties);
    QCOMPARE(w.sgBuy->grid().rowCount(), 11);
    QCOMPARE(w.sgSell->grid().rowCount(), 11);
    QCOMPARE(w.sgBuy->grid().cell(4, 10), QString());
    QCOMPARE(w.sgSell->grid().cell(4, 1), QStringLiteral("-8"));
    QCOMPARE(w.sgBuy->grid().cell(0, 0), kTitles[0]);
    QCOMPARE(w.sgSell->grid().cell(3, 0), kTitles[3]);
}

void TopRealTest::newCodesAreHighlightedAgainstTheListBeforeTheRebuild()
{
    TfrmTopReal &w = *m_w;
    const QRgb white = 0xFFFFFF;
    const QRgb red = 0xFF0000;
    const QRgb blue = 0x0000FF;
    setTotal(*m_main, {{"AAA", "5", "0"}, {"bbb", "0", "3"}});
    w.Button1->click();
    w.Timer1Timer(w.Timer1);
    // On the first rebuild every code is new. The code cell is painted on the list's colour, red
    // for buys and blue for sells, with white text.
    QVERIFY(paints(painted(w.sgBuy, 0, 1), red, white)); // first rebuild: all new
    QVERIFY(paints(painted(w.sgSell, 0, 1), blue, white));
    QCOMPARE(painted(w.sgBuy, 1, 1).first, white);       // only the code column
    QVERIFY(paints(painted(w.sgBuy, 0, 0), white, red)); // titles in the list's colour
    QVERIFY(paints(painted(w.sgSell, 2, 0), white, blue));

    // "조회" again on the unchanged table: rebuilt, nothing new.
    w.Button1->click();
    w.Timer1Timer(w.Timer1);
    // The second rebuild lists the same codes, so the selected code cell shows black text on
    // white.
    QVERIFY(paints(painted(w.sgBuy, 0, 1, true), white, QRgb(0)));
    QCOMPARE(painted(w.sgSell, 0, 1).first, white);

    // bbb moves from the sell list to the buy list (letter case aside, AAA stays).
    setTotal(*m_main, {{"aaa", "5", "0"}, {"bbb", "4", "0"}, {"CCC", "0", "2"}});
    // The search was already pressed, so the counter increment from setTotal is enough for this
    // tick to rebuild.
    w.Timer1Timer(w.Timer1);
    QCOMPARE(codes(w.sgBuy), (QStringList{"aaa", "bbb"}));
    QCOMPARE(painted(w.sgBuy, 0, 1).first, white);
    // "aaa" matches the earlier "AAA" regardless of case and stays white. "bbb" was only in the
    // sell list before, so it is new in the buy list and painted red.
    QCOMPARE(painted(w.sgBuy, 0, 2).first, red);
    QCOMPARE(painted(w.sgSell, 0, 1).first, blue);
}

void TopRealTest::conditionChangeEmptiesBothListsUntilTheNextRebuild()
{
    TfrmTopReal &w = *m_w;
    setTotal(*m_main, {{"A", "5", "0"}, {"B", "0", "3"}});
    w.Button1->click();
    w.Timer1Timer(w.Timer1);
    const QStringList prevBuy = w.FPrevCodesBuy;

    w.cbCondi->setCurrentIndex(1);
    // Changing the condition empties both lists to two blank rows, including the title row, but
    // leaves FPrevCodesBuy untouched.
    w.cbCondiChange(w.cbCondi);
    for (qv::StringGridView *g : {w.sgBuy, w.sgSell}) {
        QCOMPARE(g->grid().rowCount(), 2);
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 5; ++c) {
                QCOMPARE(g->grid().cell(c, r), QString());
            }
        }
    }
    QCOMPARE(w.FPrevCodesBuy, prevBuy);
    w.Timer1Timer(w.Timer1); // the counter has not changed
    QCOMPARE(w.sgBuy->grid().cell(0, 1), QString());

    ++m_main->pgMCnt;
    w.Timer1Timer(w.Timer1);
    QCOMPARE(codes(w.sgBuy), QStringList({"A", "B"}) + QStringList(8, QString()));
    // A is painted as new even though FPrevCodesBuy still holds it, because the list it was
    // compared against had been emptied.
    QCOMPARE(painted(w.sgBuy, 0, 1).first, QRgb(0xFF0000)); // emptied, so new again
}

void TopRealTest::doubleClickOpensAOneStockWindowWithTheCode_data()
{
    QTest::addColumn<bool>("sellList");
    QTest::addColumn<int>("selectRow");
    QTest::addColumn<QString>("opened");
    // The buy list holds 000010 and 000020 and the sell list holds 000030. A row of -1 selects
    // nothing and double-clicks row 0, the title row.
    QTest::newRow("buy row") << false << 2 << QStringLiteral("000020");
    QTest::newRow("sell row") << true << 1 << QStringLiteral("000030");
    QTest::newRow("nothing selected") << false << -1 << QString();
    QTest::newRow("title row") << false << 0 << QString();
    QTest::newRow("empty code cell") << true << 1 << QString();
}

void TopRealTest::doubleClickOpensAOneStockWindowWithTheCode()
{
    QFETCH(bool, sellList);
    QFETCH(int, selectRow);
    QFETCH(QString, opened);
    TfrmTopReal &w = *m_w;
    if (QTest::currentDataTag() == QByteArray("empty code cell")) {
        // The added row has no code and a buy count of "0". Under the second condition the sell
        // list starts from the bottom, so its row 1 is this codeless row.
        setTotal(*m_main, {{"000010", "5", "0"}});
        m_main->sgTotalTarget->grid().setRowCount(3); // a data row without code
        m_main->sgTotalTarget->grid().setCell(2, 2, "0");
        w.cbCondi->setCurrentIndex(1);
    } else {
        setTotal(*m_main, {{"000010", "5", "0"}, {"000020", "4", "0"}, {"000030", "0", "4"}});
    }
    w.Button1->click();
    w.Timer1Timer(w.Timer1);
    w.show();
    qv::StringGridView *g = sellList ? w.sgSell : w.sgBuy;
    if (selectRow >= 0) {
        g->setCurrentCell(1, selectRow);
    }
    // Selecting a cell stores its row in gBuyRow or gSellRow, which stays 0 when nothing is
    // selected.
    QCOMPARE(sellList ? w.gSellRow : w.gBuyRow, std::max(selectRow, 0));

    // Clearing the global lets the test see whether the double click opened a window.
    frmOneSel = nullptr;
    const int before = w.findChildren<TfrmOneSel *>().size();
    const QRect cell = g->visualRect(g->model()->index(std::max(selectRow, 0), 1));
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    if (opened.isEmpty()) {
        QVERIFY(!frmOneSel);
        QCOMPARE(w.findChildren<TfrmOneSel *>().size(), before);
        return;
    }
    QVERIFY(frmOneSel);
    TfrmOneSel *first = frmOneSel;
    QVERIFY(first->isVisible());
    QCOMPARE(first->edCode->text(), opened);
    // The opened window only receives the code: no search runs and its result grid holds one empty
    // data row.
    QCOMPARE(first->gOne, 0); // no search is started
    QCOMPARE(first->sgRealSel->grid().rowCount(), 2);
    QCOMPARE(first->sgRealSel->grid().cell(0, 1), QString());

    // A second double click opens a second window; the first lives on.
    if (sellList) {
        // Calling the handler again with the same selection opens a second window, and frmOneSel
        // moves to it.
        w.sgSellDblClick(w.sgSell);
    } else {
        w.sgBuyDblClick(w.sgBuy);
    }
    QVERIFY(frmOneSel != first);
    // The windows are counted with findChildren, so each one-stock window is a child of the top
    // window.
    QCOMPARE(w.findChildren<TfrmOneSel *>().size(), before + 2);
    QVERIFY(first->isVisible());
    // The one-stock windows are windows of their own: closing this one leaves them.
    QVERIFY(w.close());
    QVERIFY(first->isVisible() && frmOneSel->isVisible());
}

void TopRealTest::closedWindowGoesOnRebuilding()
{
    TfrmTopReal &w = *m_w;
    w.show();
    w.Button1->click();
    // Closing only hides the window: once its timer is restarted, real ticks go on rebuilding.
    QVERIFY(w.close());
    QVERIFY(w.isHidden());
    setTotal(*m_main, {{"A", "5", "0"}});
    w.Timer1->start();
    // QTRY_COMPARE waits for the running timer to fire instead of calling the tick directly.
    QTRY_COMPARE(codes(w.sgBuy), QStringList{"A"});
    QCOMPARE(w.pgRCnt, m_main->pgMCnt);
}

void TopRealTest::eachOpeningMakesANewNewestWindow()
{
    // Each call creates another top window, and frmTopReal follows the newest one.
    TfrmTopReal *first = openTopRealWindow(m_main.get());
    TfrmTopReal *second = openTopRealWindow(m_main.get());
    QVERIFY(first != second);
    QCOMPARE(frmTopReal, second);
    QVERIFY(first->isVisible() && second->isVisible() && first->isWindow());
    QCOMPARE(second->parent(), m_main.get()); // freed with the analysis window

    // A window opened this way starts with the code "000000".
    TfrmOneSel *plain = openOneStockWindow(m_main.get());
    QCOMPARE(frmOneSel, plain);
    QVERIFY(plain->isVisible() && plain->isWindow());
    QCOMPARE(plain->edCode->text(), QStringLiteral("000000"));
    // Destroying the main window is expected to free both child windows and clear both globals.
    m_main.reset();
    QVERIFY(!frmTopReal && !frmOneSel);
}

QTEST_MAIN(TopRealTest)
#include "tst_topreal.moc"
