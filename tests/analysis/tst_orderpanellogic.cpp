/*
 * Tests the order panel's logic without a window. It covers price stepping by band, cutting a
 * fixed-width Stock.txt record into ten values and loading records into the two stock master
 * grids. It also covers decoding text by its byte order mark and choosing cell colours for the
 * quote, fill and total grids. Record builds a line field by field at fixed widths, so a test can
 * change one field and keep every offset. linesOf and rowOf convert between string lists and the
 * memo and grid types the loader reads and writes.
 */
#include "analysis/orderpanel/pricetick.h"
#include "analysis/orderpanel/quotecolors.h"
#include "analysis/orderpanel/stockmaster.h"
#include "platform/errors.h"
#include "platform/memolines.h"
#include "platform/stringgrid.h"

#include <QTest>
#include <limits>

namespace
{

// One fixed-width record of "Stock.txt" laid out field by field.
struct Record {
    QString code = QStringLiteral("005930");
    QString close = QStringLiteral("000071000");
    QString volume = QStringLiteral("000012345678");
    QString value = QStringLiteral("000000987654321000");
    QString base = QStringLiteral("000071000");
    QString upper = QStringLiteral("000092300");
    QString lower = QStringLiteral("000049700");
    QString stdCode = QStringLiteral("KR7005930003");
    // K sends the record to the first grid and k to the second. Any other flag skips the record.
    QChar market = u'K';
    // The grid row the record is written to. It must convert to an integer, or the load stops.
    QString row = QStringLiteral("00000012");
    // Not among the ten values a record is cut into.
    QString unread = QString(17, u'x');
    QString name = QStringLiteral("삼성전자");
    QString last = QStringLiteral("TAIL");

    QString line() const
    {
        const auto fit = [](const QString &s, int width) {
            // Pads with blanks and, because the third argument is true, cuts longer values, so
            // each field keeps its offset whatever a test sets.
            return s.leftJustified(width, u' ', true);
        };
        // Offsets: code 0, close 6, volume 15, value 27, base 45, upper 54, lower 63, standard
        // code 72, flag 84, row 85, unread 93, name 110, last 150, total 166.
        return fit(code, 6) + fit(close, 9) + fit(volume, 12) + fit(value, 18) + fit(base, 9) +
               fit(upper, 9) + fit(lower, 9) + fit(stdCode, 12) + market + fit(row, 8) +
               fit(unread, 17) + fit(name, 40) + fit(last, 16);
    }
};

// Reads a row's first kStockMasterColumns cells, in the order stockMasterValues returns a record's
// values.
QStringList rowOf(const qv::StringGrid &g, int row)
{
    QStringList out;
    for (int c = 0; c < qv::kStockMasterColumns; ++c) {
        out << g.cell(c, row);
    }
    return out;
}

// Builds the memo lines loadStockMaster reads, one entry per string.
qv::MemoLines linesOf(const QStringList &lines)
{
    qv::MemoLines m;
    for (const QString &l : lines) {
        m.add(l);
    }
    return m;
}

} // namespace

class OrderPanelLogicTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stepsByTheBandOfEachDirection_data();
    void stepsByTheBandOfEachDirection();
    void stepStopsAtThe64BitLimits();

    void recordFieldsAreCutTrimmedAndConverted_data();
    void recordFieldsAreCutTrimmedAndConverted();
    void recordsGoToTheGridOfTheirMarketFlag();
    void linesWithoutAMarketFlagAreSkipped_data();
    void linesWithoutAMarketFlagAreSkipped();
    void badRowNumberStopsTheLoadAtThatRecord_data();
    void badRowNumberStopsTheLoadAtThatRecord();
    void rowNumberOutsideTheGridSkipsTheRecord_data();
    void rowNumberOutsideTheGridSkipsTheRecord();
    void laterRecordOfARowWinsAndOtherRowsStay();
    void textFileEncodingFollowsTheByteOrderMark_data();
    void textFileEncodingFollowsTheByteOrderMark();

    void quoteGridShadesAndFlagColours_data();
    void quoteGridShadesAndFlagColours();
    void fillAndTotalGridColours();
};

void OrderPanelLogicTest::stepsByTheBandOfEachDirection_data()
{
    QTest::addColumn<qint64>("price");
    QTest::addColumn<bool>("up");
    QTest::addColumn<qint64>("expected");

    // Every band boundary b: Up at b-1 and b, Down at b and b+1.
    const struct {
        qint64 boundary;
        qint64 below;
        qint64 above;
    } bounds[] = {{2000, 1, 5},     {5000, 5, 10},      {20000, 10, 50},
                  {50000, 50, 100}, {200000, 100, 500}, {500000, 500, 1000}};
    for (const auto &b : bounds) {
        const QByteArray n = QByteArray::number(b.boundary);
        QTest::addRow("up %s-1", n.constData())
            << b.boundary - 1 << true << b.boundary - 1 + b.below;
        QTest::addRow("up %s", n.constData()) << b.boundary << true << b.boundary + b.above;
        QTest::addRow("down %s", n.constData()) << b.boundary << false << b.boundary - b.below;
        QTest::addRow("down %s+1", n.constData())
            << b.boundary + 1 << false << b.boundary + 1 - b.above;
    }
    // The step is added to the price as it stands, not to the nearest tick, so 2003 goes to 2008
    // or 1998.
    QTest::newRow("up 2003 not rounded") << qint64(2003) << true << qint64(2008);
    QTest::newRow("down 2003 not rounded") << qint64(2003) << false << qint64(1998);
    // Below the first boundary the step stays 1, on into negative prices.
    QTest::newRow("down 0") << qint64(0) << false << qint64(-1);
    QTest::newRow("down -1") << qint64(-1) << false << qint64(-2);
    QTest::newRow("up -10") << qint64(-10) << true << qint64(-9);
    // Above 500000 the step stays 1000, however large the price.
    QTest::newRow("up huge") << qint64(9'000'000'000) << true << qint64(9'000'001'000);
}

void OrderPanelLogicTest::stepsByTheBandOfEachDirection()
{
    QFETCH(qint64, price);
    QFETCH(bool, up);
    QFETCH(qint64, expected);
    QCOMPARE(qv::steppedPrice(price, up ? qv::PriceStep::Up : qv::PriceStep::Down), expected);
}

void OrderPanelLogicTest::stepStopsAtThe64BitLimits()
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    // Up from ten below the maximum would pass it by 990, so it stops at the maximum. Down from
    // the minimum stays there, and Up from the minimum still adds 1.
    QCOMPARE(qv::steppedPrice(max - 10, qv::PriceStep::Up), max);
    QCOMPARE(qv::steppedPrice(min, qv::PriceStep::Down), min);
    QCOMPARE(qv::steppedPrice(min, qv::PriceStep::Up), min + 1);
}

void OrderPanelLogicTest::recordFieldsAreCutTrimmedAndConverted_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("values");

    const Record full;
    QTest::newRow("full record") << full.line()
                                 << QStringList{"005930",   "71000", "12345678", "987654321000",
                                                "71000",    "92300", "49700",    "KR7005930003",
                                                "삼성전자", "TAIL"};
    Record blanks;
    blanks.code = QStringLiteral(" A1 ");
    // An empty close and the unparsable volume "12a" both become "0". A bad number in these fields
    // raises nothing, unlike a bad row number.
    blanks.close = QString();
    blanks.volume = QStringLiteral("12a");
    // Eighteen characters with leading blanks and a sign, converted to "-42".
    blanks.value = QStringLiteral("  -000000000000042");
    blanks.name = QStringLiteral("  우선주 B  ");
    QTest::newRow("blank, bad and signed numbers; trimmed texts")
        << blanks.line()
        << QStringList{"A1",           "0",        "0",   "-42", "71000", "92300", "49700",
                       "KR7005930003", "우선주 B", "TAIL"};
    // Cut after the Korean name's fourth character: the last field starts past the end.
    QTest::newRow("short line") << full.line().left(114)
                                << QStringList{"005930",   "71000", "12345678", "987654321000",
                                               "71000",    "92300", "49700",    "KR7005930003",
                                               "삼성전자", ""};
    // Fifteen characters cover the code and close only. Fields past the end become "0" if numeric
    // and empty if text.
    QTest::newRow("previous close 000012340")
        << QStringLiteral("XXXXXX000012340")
        << QStringList{"XXXXXX", "12340", "0", "0", "0", "0", "0", "", "", ""};
}

void OrderPanelLogicTest::recordFieldsAreCutTrimmedAndConverted()
{
    QFETCH(QString, line);
    QFETCH(QStringList, values);
    QCOMPARE(qv::stockMasterValues(line), values);
}

void OrderPanelLogicTest::recordsGoToTheGridOfTheirMarketFlag()
{
    Record upper;
    Record lower;
    lower.market = u'k';
    lower.code = QStringLiteral("000660");
    qv::StringGrid sgB(100, 10000);
    qv::StringGrid sgs(100, 10000);
    // Both records name row 12. The K record lands in sgB, the k record in sgs, and neither grid
    // grows.
    qv::loadStockMaster(linesOf({upper.line(), lower.line()}), sgB, sgs);
    QCOMPARE(rowOf(sgB, 12), qv::stockMasterValues(upper.line()));
    QCOMPARE(rowOf(sgs, 12).first(), QStringLiteral("000660"));
    QCOMPARE(sgB.cell(10, 12), QString()); // only columns 0 to 9
    QCOMPARE(sgs.rowCount(), 10000);
}

void OrderPanelLogicTest::linesWithoutAMarketFlagAreSkipped_data()
{
    QTest::addColumn<QString>("line");
    Record q;
    q.market = u'Q';
    QTest::newRow("flag Q") << q.line();
    QTest::newRow("50 characters") << QString(50, u'K');
    // Eighty-four characters end just before the flag at offset 84.
    QTest::newRow("84 characters") << Record().line().left(84);
    QTest::newRow("empty") << QString();
}

void OrderPanelLogicTest::linesWithoutAMarketFlagAreSkipped()
{
    QFETCH(QString, line);
    qv::StringGrid sgB(100, 10000);
    qv::StringGrid sgs(100, 10000);
    // Unchanged revisions show that no cell of either grid was written.
    const quint64 before = sgB.revision() + sgs.revision();
    qv::loadStockMaster(linesOf({line}), sgB, sgs);
    QCOMPARE(sgB.revision() + sgs.revision(), before);
}

void OrderPanelLogicTest::badRowNumberStopsTheLoadAtThatRecord_data()
{
    QTest::addColumn<QString>("row");
    // Trailing blanks, all blanks and a letter fail the conversion, although leading blanks and a
    // sign pass.
    QTest::newRow("trailing blanks") << QStringLiteral("12      ");
    QTest::newRow("all blank") << QStringLiteral("        ");
    QTest::newRow("letter") << QStringLiteral("0000001a");
}

void OrderPanelLogicTest::badRowNumberStopsTheLoadAtThatRecord()
{
    QFETCH(QString, row);
    Record first;
    first.row = QStringLiteral("00000003");
    Record bad;
    bad.row = row;
    Record after;
    after.row = QStringLiteral("00000005");
    qv::StringGrid sgB(100, 10000);
    qv::StringGrid sgs(100, 10000);
    // The conversion error leaves loadStockMaster as a qv::Error quoting the eight-character field
    // as it is.
    try {
        qv::loadStockMaster(linesOf({first.line(), bad.line(), after.line()}), sgB, sgs);
        QFAIL("no error raised");
    } catch (const qv::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(row));
    }
    // Row 3, from the record before the bad one, is written. Row 5 after it is not, and neither is
    // the bad record's own row 12.
    QCOMPARE(sgB.cell(0, 3), QStringLiteral("005930"));
    QCOMPARE(sgB.cell(0, 5), QString());
    QCOMPARE(sgB.cell(0, 12), QString());
}

void OrderPanelLogicTest::rowNumberOutsideTheGridSkipsTheRecord_data()
{
    QTest::addColumn<QString>("row");
    // Negative rows and rows from 10000 up fall outside the 10000-row grid. Such a record is
    // skipped without an error, and the load goes on.
    QTest::newRow("negative") << QStringLiteral("-0000001");
    QTest::newRow("10000") << QStringLiteral("00010000");
    QTest::newRow("largest") << QStringLiteral("99999999");
}

void OrderPanelLogicTest::rowNumberOutsideTheGridSkipsTheRecord()
{
    QFETCH(QString, row);
    Record outside;
    outside.row = row;
    Record next;
    next.row = QStringLiteral("   +9999"); // leading blanks and a sign are allowed
    qv::StringGrid sgB(100, 10000);
    qv::StringGrid sgs(100, 10000);
    qv::loadStockMaster(linesOf({outside.line(), next.line()}), sgB, sgs);
    QCOMPARE(sgB.cell(0, 9999), QStringLiteral("005930"));
    QCOMPARE(sgB.rowCount(), 10000);
    // Column 0 of rows 0 to 9998 is still empty, so the skipped record wrote nowhere.
    for (int r = 0; r < 9999; ++r) {
        QVERIFY(sgB.cell(0, r).isEmpty());
    }
}

void OrderPanelLogicTest::laterRecordOfARowWinsAndOtherRowsStay()
{
    qv::StringGrid sgB(100, 10000);
    qv::StringGrid sgs(100, 10000);
    // Column 50 lies outside the ten columns a record writes, so it survives the load.
    sgB.setCell(50, 7, QStringLiteral("kept")); // beyond the record's columns
    Record a;
    a.row = QStringLiteral("00000007");
    Record b = a;
    b.code = QStringLiteral("111111");
    Record c;
    c.row = QStringLiteral("00000008");
    qv::loadStockMaster(linesOf({a.line(), b.line(), c.line()}), sgB, sgs);
    // Records a and b both name row 7, and the later one, b, wins.
    QCOMPARE(sgB.cell(0, 7), QStringLiteral("111111"));
    QCOMPARE(sgB.cell(50, 7), QStringLiteral("kept"));

    c.code = QStringLiteral("222222");
    // A second load naming only row 8 leaves row 7 as the first load left it.
    qv::loadStockMaster(linesOf({c.line()}), sgB, sgs);
    QCOMPARE(sgB.cell(0, 7), QStringLiteral("111111"));
    QCOMPARE(sgB.cell(0, 8), QStringLiteral("222222"));
}

void OrderPanelLogicTest::textFileEncodingFollowsTheByteOrderMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("삼성전자\r\nK");
    QByteArray le("\xFF\xFE");
    QByteArray be("\xFE\xFF");
    for (QChar c : text) {
        // Each UTF-16 code unit goes low byte first after the little-endian mark and high byte
        // first after the big-endian mark.
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QTest::newRow("UTF-16 LE BOM") << le;
    QTest::newRow("UTF-16 BE BOM") << be;
    // "삼성전자" in CP949.
    QTest::newRow("no BOM: legacy code page")
        << QByteArray("\xBB\xEF\xBC\xBA\xC0\xFC\xC0\xDA\r\nK");
}

void OrderPanelLogicTest::textFileEncodingFollowsTheByteOrderMark()
{
    QFETCH(QByteArray, bytes);
    // Every row must decode to the same text, whichever encoding its mark or lack of mark selects.
    QCOMPARE(qv::decodeTextFile(bytes), QStringLiteral("삼성전자\r\nK"));
}

void OrderPanelLogicTest::quoteGridShadesAndFlagColours_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<uint>("background");
    QTest::addColumn<uint>("text");

    constexpr uint blue = 0xD1EAFC;
    constexpr uint pink = 0xFEE2E7;
    constexpr uint white = 0xFFFFFF;
    // The flag comes from column 10 of the row: "-1" gives blue text in column 2 and "1" red. Rows
    // 0 to 9 shade light blue and rows 10 to 19 pink in the cells listed, while row 3 column 3 and
    // row 10 column 0 stay white. Columns 0 and 3 keep black text, and " 1" with a blank matches
    // neither flag.
    QTest::newRow("row 3 col 2 flag -1") << 2 << 3 << "-1" << blue << 0x0000FFu;
    QTest::newRow("row 9 col 2 flag 1") << 2 << 9 << "1" << blue << 0xFF0000u;
    QTest::newRow("row 0 col 0 flag 1") << 0 << 0 << "1" << blue << 0u;
    QTest::newRow("row 3 col 3") << 3 << 3 << "1" << white << 0u;
    QTest::newRow("row 10 col 0") << 0 << 10 << "1" << white << 0u;
    QTest::newRow("row 10 col 2 flag 1") << 2 << 10 << "1" << pink << 0xFF0000u;
    QTest::newRow("row 19 col 3 flag -1") << 3 << 19 << "-1" << pink << 0u;
    QTest::newRow("row 12 col 2 other flag") << 2 << 12 << " 1" << pink << 0u;
}

void OrderPanelLogicTest::quoteGridShadesAndFlagColours()
{
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QString, flag);
    QFETCH(uint, background);
    QFETCH(uint, text);
    qv::StringGrid g(4, 20);
    // The flag goes in column 10, although the grid has four columns.
    g.setCell(10, row, flag);
    QCOMPARE(qv::hoCellPaint(g, col, row), (qv::CellPaint{background, text}));
}

void OrderPanelLogicTest::fillAndTotalGridColours()
{
    qv::StringGrid g(3, 40);
    // Column 3 of each row picks the text colour: "2" red, "1" blue, "0" black, always on white,
    // whichever of columns 0 to 2 is painted.
    g.setCell(3, 1, QStringLiteral("2"));
    g.setCell(3, 2, QStringLiteral("1"));
    g.setCell(3, 3, QStringLiteral("0"));
    QCOMPARE(qv::chaeCellPaint(g, 0, 1), (qv::CellPaint{0xFFFFFF, 0xFF0000}));
    QCOMPARE(qv::chaeCellPaint(g, 2, 2), (qv::CellPaint{0xFFFFFF, 0x0000FF}));
    QCOMPARE(qv::chaeCellPaint(g, 1, 3), (qv::CellPaint{0xFFFFFF, 0x000000}));
    // Index 0 gives blue text on white, 1 gives red, and 2 gives no paint at all.
    QCOMPARE(qv::bsHapCellPaint(0), (qv::CellPaint{0xFFFFFF, 0x0000FF}));
    QCOMPARE(qv::bsHapCellPaint(1), (qv::CellPaint{0xFFFFFF, 0xFF0000}));
    QVERIFY(!qv::bsHapCellPaint(2));
}

QTEST_GUILESS_MAIN(OrderPanelLogicTest)
#include "tst_orderpanellogic.moc"
