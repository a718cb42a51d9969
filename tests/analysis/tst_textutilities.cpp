/*
 * Checks the qv text utilities that count memo lines into a grid, read code, name and count from
 * report lines, compare a buy report against a sell report, and parse the resulting difference
 * lines back into a grid. Each `_data` slot supplies Qt Test rows that its paired slot fetches and
 * checks. The helpers build a memo from a string list, flatten grid rows into bar-joined strings
 * for one comparison, and fill a source grid from comma-separated records under a fixed title row.
 * The last test works through the main window: it fills three source grids, runs two button
 * handlers, compares the window's reports into its result memo and fills the total grid from that
 * memo.
 */
#include "analysis/mainwindow/Unit1.h"
#include "analysis/orderpanel/reporttext.h"
#include "platform/memolines.h"
#include "platform/memoview.h"
#include "platform/messages.h"
#include "platform/stringgrid.h"
#include "testenv.h"

#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <limits>

namespace
{

// Adds each string in order, so empty strings stay as empty lines; the "no colon, empty line" case
// relies on this.
qv::MemoLines linesOf(const QStringList &lines)
{
    qv::MemoLines m;
    for (const QString &l : lines) {
        m.add(l);
    }
    return m;
}

// Rows of a grid from row `from`, cells joined by "|".
QStringList rowsOf(const qv::StringGrid &g, int from = 1)
{
    QStringList out;
    // Row 0 holds the titles, so the default start skips it; callers pass 0 and take first() to
    // check the titles.
    for (int r = from; r < g.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < g.colCount(); ++c) {
            cells << g.cell(c, r);
        }
        out << cells.join(u'|');
    }
    return out;
}

// Sets the row count to the title row plus one per record, then writes each comma-separated field
// into its column.
void fillSource(qv::StringGrid &g, const QStringList &records)
{
    // The title is prepended, so record i lands on grid row i + 1.
    const QStringList lines = QStringList{"Time,Code,Name,Count"} + records;
    g.setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList f = lines[r].split(u',');
        for (int c = 0; c < f.size(); ++c) {
            g.setCell(c, r, f[c]);
        }
    }
}

} // namespace

class TextUtilitiesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void memoDataCountsLinesPerStock_data();
    void memoDataCountsLinesPerStock();

    void splitsCodeAndName_data();
    void splitsCodeAndName();
    void extractsTheCount_data();
    void extractsTheCount();
    void differenceLinesOfBuyAgainstSell_data();
    void differenceLinesOfBuyAgainstSell();

    void differenceLinesFillTheGrid_data();
    void differenceLinesFillTheGrid();

    void sortKeepsNumberedLinesDescending_data();
    void sortKeepsNumberedLinesDescending();
    void numberComparisonNeedsNoSubtraction();

    void windowComparesItsOwnReportsIntoResult();
};

// Lines read as time:code:...:name, where only the first, second and last fields count. The
// expected rows give the latest time seen, the code, the name and the number of lines, one row per
// code and name pair. In these cases the later time comes first, and equal times are ordered by
// the larger count. A line with one colon has no code, and a line without a colon has only a name.
void TextUtilitiesTest::memoDataCountsLinesPerStock_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("rows");

    const QStringList twoStocks{"0905:005930:삼성", "0910:005930:삼성", "0900:000660:하이닉스"};
    const QStringList expected{"0910|005930|삼성|2", "0900|000660|하이닉스|1"};
    QTest::newRow("two stocks") << twoStocks << expected;
    QTest::newRow("first stock's lines the other way")
        << QStringList{"0910:005930:삼성", "0905:005930:삼성", "0900:000660:하이닉스"} << expected;
    QTest::newRow("equal times by count") << QStringList{"0900:A:a", "0900:B:b", "0900:B:b"}
                                          << QStringList{"0900|B|b|2", "0900|A|a|1"};
    QTest::newRow("middle fields ignored")
        << QStringList{"0905:005930:x:y:삼성"} << QStringList{"0905|005930|삼성|1"};
    QTest::newRow("one colon") << QStringList{"0905:삼성"} << QStringList{"0905||삼성|1"};
    QTest::newRow("no colon, empty line")
        << QStringList{"삼성", ""} << QStringList{"||삼성|1", "|||1"};
    QTest::newRow("same code, other name")
        << QStringList{"0901:A:a", "0902:A:b"} << QStringList{"0902|A|b|1", "0901|A|a|1"};
    QTest::newRow("empty memo") << QStringList() << QStringList();
}

void TextUtilitiesTest::memoDataCountsLinesPerStock()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, rows);
    // The grid starts at 2 columns and 9 rows. The comparisons then show that the call sets 4
    // columns and leaves no rows beyond the counted ones, because rowsOf reads every row.
    qv::StringGrid g(2, 9);
    qv::saveMemoDataToGrid(linesOf(lines), g);
    QCOMPARE(g.colCount(), 4);
    QCOMPARE(rowsOf(g, 0).first(), QStringLiteral("Time|Stock Code|Stock Name|Occurrences"));
    QCOMPARE(rowsOf(g), rows);
}

// The expected code is the trimmed text before the dash. The expected name is the trimmed text
// between the dash and the first opening parenthesis. The name is empty when there is no
// parenthesis or when the first one comes before the dash, as in "A(1) - N".
void TextUtilitiesTest::splitsCodeAndName_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("new stock") << "005930 - 삼성전자 (Occurrences: 5)"
                               << "005930"
                               << "삼성전자";
    QTest::newRow("grown stock") << " A1 -  B c  (Old: 1, New: 2)"
                                 << "A1"
                                 << "B c";
    QTest::newRow("no dash") << "New Stocks:"
                             << ""
                             << "";
    QTest::newRow("no parenthesis") << "A - N"
                                    << "A"
                                    << "";
    QTest::newRow("parenthesis in the code") << "A(1) - N (Occurrences: 5)"
                                             << "A(1)"
                                             << "";
}

void TextUtilitiesTest::splitsCodeAndName()
{
    QFETCH(QString, line);
    QFETCH(QString, code);
    QFETCH(QString, name);
    // Both outputs start as "x", so the "no dash" row proves they are overwritten with empty
    // strings rather than left alone.
    QString gotName = "x";
    QString gotCode = "x";
    // The name output comes before the code output in the argument list.
    qv::splitCodeAndName(line, gotName, gotCode);
    QCOMPARE(gotCode, code);
    QCOMPARE(gotName, name);
}

// The rows expect the number just before the closing parenthesis, taken after "New:" when a grown
// stock's line has one. A line without a closing parenthesis, text that is not an integer, or a
// value beyond 32 bits such as 2147483648 yields 0.
void TextUtilitiesTest::extractsTheCount_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("count");
    QTest::newRow("new stock") << "A - N (Occurrences: 12)" << 12;
    QTest::newRow("grown stock") << "A - N (Old: 3, New: 10)" << 10;
    QTest::newRow("negative") << "A - N (Old: 3, New: -4)" << -4;
    QTest::newRow("no New: from the seventh character") << "ABCDEF42) (Old:" << 42;
    QTest::newRow("no New, not a number") << "A - N (Old: 3)" << 0;
    QTest::newRow("no closing parenthesis") << "A - N (Occurrences: 12" << 0;
    QTest::newRow("not an integer") << "A - N (Occurrences: 1x)" << 0;
    QTest::newRow("beyond 32 bits") << "A - N (Occurrences: 2147483648)" << 0;
    QTest::newRow("no count") << "Increased Occurrences:" << 0;
}

void TextUtilitiesTest::extractsTheCount()
{
    QFETCH(QString, line);
    QFETCH(int, count);
    QCOMPARE(qv::extractCount(line), count);
}

// Result lines take the form "code - name: buy - sell = difference" and appear only when the
// difference is positive. For example, 7 against 5 gives 2, while 5 against 7 gives nothing. A
// code missing on one side counts as 0 there, so a sell-only count of -2 gives 0 - -2 = 2. Codes
// match regardless of case, and the buy side's code and name are written. Header and blank lines
// are skipped. The difference of 2147483647 and -1 is shown as 2147483648, so the subtraction must
// not wrap at 32 bits.
void TextUtilitiesTest::differenceLinesOfBuyAgainstSell_data()
{
    QTest::addColumn<QStringList>("buy");
    QTest::addColumn<QStringList>("sell");
    QTest::addColumn<QStringList>("result");

    // Builds a new-stock line whose name is "Name " followed by the code.
    const auto n = [](const char *code, int count) {
        return QStringLiteral("%1 - Name %1 (Occurrences: %2)").arg(QLatin1String(code)).arg(count);
    };
    QTest::newRow("7 against 5") << QStringList{n("A", 7)} << QStringList{n("A", 5)}
                                 << QStringList{"A - Name A: 7 - 5 = 2"};
    QTest::newRow("5 against 7") << QStringList{n("A", 5)} << QStringList{n("A", 7)}
                                 << QStringList();
    QTest::newRow("buy only") << QStringList{n("A", 3)} << QStringList()
                              << QStringList{"A - Name A: 3 - 0 = 3"};
    QTest::newRow("sell only") << QStringList() << QStringList{n("A", 3)} << QStringList();
    QTest::newRow("both empty") << QStringList() << QStringList() << QStringList();
    QTest::newRow("codes without regard to case")
        << QStringList{"abc - N (Occurrences: 7)"} << QStringList{"ABC - M (Occurrences: 5)"}
        << QStringList{"abc - N: 7 - 5 = 2"};
    QTest::newRow("repeated code keeps its place, takes the later count")
        << QStringList{n("A", 1), n("B", 4), "A - Later (Old: 1, New: 9)"} << QStringList()
        << QStringList{"A - Later: 9 - 0 = 9", "B - Name B: 4 - 0 = 4"};
    QTest::newRow("whole reports")
        << QStringList{"New Stocks:", n("A", 7), "",
                       "Increased Occurrences:", "B - Name B (Old: 2, New: 6)"}
        << QStringList{"New Stocks:", n("B", 1), "", "Increased Occurrences:"}
        << QStringList{"A - Name A: 7 - 0 = 7", "B - Name B: 6 - 1 = 5"};
    QTest::newRow("sell only with a negative count")
        << QStringList() << QStringList{n("A", -2)} << QStringList{"A - Name A: 0 - -2 = 2"};
    QTest::newRow("name holding a bar") << QStringList{"A - X|Y (Occurrences: 7)"} << QStringList()
                                        << QStringList{"A - X|Y: 7 - 0 = 7"};
    QTest::newRow("no 32-bit overflow")
        << QStringList{n("A", 2147483647)} << QStringList{n("A", -1)}
        << QStringList{"A - Name A: 2147483647 - -1 = 2147483648"};
}

void TextUtilitiesTest::differenceLinesOfBuyAgainstSell()
{
    QFETCH(QStringList, buy);
    QFETCH(QStringList, sell);
    QFETCH(QStringList, result);
    // The output memo starts with "old line", so every expected result also proves the old
    // contents are cleared.
    qv::MemoLines out = linesOf({"old line"});
    qv::compareMemoBoxes(linesOf(buy), linesOf(sell), out);
    QCOMPARE(out.toStringList(), result);
}

// Each trimmed difference line becomes a row of code, name, buy, sell and difference, and blank
// lines add no row. The name ends at its first colon, so "N:x" still yields 7, 5 and 2. A line
// with no colon or numbers keeps its code and gets zeros.
void TextUtilitiesTest::differenceLinesFillTheGrid_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("one line and an empty one")
        << QStringList{"005930 - 삼성전자: 7 - 5 = 2", "", "   "}
        << QStringList{"005930|삼성전자|7|5|2"};
    QTest::newRow("blanks around")
        << QStringList{"  A - N: -1 - 3 = -4\t"} << QStringList{"A|N|-1|3|-4"};
    QTest::newRow("colon in the name")
        << QStringList{"A - N:x: 7 - 5 = 2"} << QStringList{"A|N|7|5|2"};
    QTest::newRow("not a difference line") << QStringList{"X - Y"} << QStringList{"X||0|0|0"};
}

void TextUtilitiesTest::differenceLinesFillTheGrid()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, rows);
    // The grid starts at 2 columns and 7 rows, so the checks confirm the call sets 5 columns and
    // drops the surplus rows.
    qv::StringGrid g(2, 7);
    qv::populateGridFromMemo(linesOf(lines), g);
    QCOMPARE(g.colCount(), 5);
    QCOMPARE(rowsOf(g, 0).first(), QStringLiteral("종목코드|종목명|총매수|총매도|매수"));
    QCOMPARE(rowsOf(g), rows);
}

// Only lines whose text after the first "=" is a 32-bit integer are kept, largest first. "x = 1 =
// 2", "b = x", "d" and the out-of-range 2147483648 are all dropped.
void TextUtilitiesTest::sortKeepsNumberedLinesDescending_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("four lines") << QStringList{"a = 3", "b = x", "c = 10", "d"}
                                << QStringList{"c = 10", "a = 3"};
    QTest::newRow("negatives and limits")
        << QStringList{"a = -5", "b =2147483647", "c = -2147483648", "d = 0"}
        << QStringList{"b =2147483647", "d = 0", "a = -5", "c = -2147483648"};
    QTest::newRow("after the first =")
        << QStringList{"x = 1 = 2", "= 4", "y = 2147483648"} << QStringList{"= 4"};
}

void TextUtilitiesTest::sortKeepsNumberedLinesDescending()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, sorted);
    qv::MemoLines memo = linesOf(lines);
    qv::sortMemoByNumber(memo);
    QCOMPARE(memo.toStringList(), sorted);
}

// The numbers are plus and minus 2,000,000,000, whose difference overflows int. A comparator that
// subtracted would give the wrong sign here. A negative result means the first index sorts first.
void TextUtilitiesTest::numberComparisonNeedsNoSubtraction()
{
    qv::NumberedLines list{{"big", "small", "same"},
                           {2'000'000'000, -2'000'000'000, 2'000'000'000}};
    QVERIFY(CompareByNumberDesc(list, 0, 1) < 0); // the positive one first
    QVERIFY(CompareByNumberDesc(list, 1, 0) > 0);
    QCOMPARE(CompareByNumberDesc(list, 0, 2), 0);
}

// Alpha's buy count of 10 against its sell count of 12 is negative, so only Beta, with 7 - 5 = 2,
// should reach the result. The message recorder catches anything reported during the run and must
// stay empty.
void TextUtilitiesTest::windowComparesItsOwnReportsIntoResult()
{
    qvtest::Sandbox box(qvtest::today(10, 0));
    qv::MessageRecorder messages;
    TfrmMain w;
    w.setTerminateHandler([] {});
    // Buy: Beta new with 7, Alpha grown from 3 to 10. Sell: both new, Alpha 12, Beta 5.
    fillSource(w.sgcp1->grid(), {"0900,000001,Alpha,3"});
    fillSource(w.sgcp2->grid(), {"0901,000001,Alpha,10", "0901,000002,Beta,7"});
    fillSource(w.sgcpM2->grid(), {"0901,000001,Alpha,12", "0901,000002,Beta,5"});
    w.Button10Click(w.Button10);
    w.Button14Click(w.Button14);
    // The stale line checks that CompareMemoBoxes replaces the result memo's contents rather than
    // appending to them.
    w.mmResult->lines().add(QStringLiteral("stale"));

    w.CompareMemoBoxes();
    QCOMPARE(w.mmResult->lines().toStringList(), QStringList{"000002 - Beta: 7 - 5 = 2"});

    // The total grid is filled from the result memo, so its one row comes from parsing Beta's
    // difference line.
    w.PopulateGridFromMemo(w.mmResult, w.sgTotalTarget);
    QCOMPARE(rowsOf(w.sgTotalTarget->grid()), QStringList{"000002|Beta|7|5|2"});
    QVERIFY(messages.entries().isEmpty());
}

QTEST_MAIN(TextUtilitiesTest)
#include "tst_textutilities.moc"
