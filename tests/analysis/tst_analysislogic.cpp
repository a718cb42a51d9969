#include "analysis/mainwindow/cellcolors.h"
#include "analysis/mainwindow/comparison.h"
#include "analysis/mainwindow/gridops.h"
#include "analysis/mainwindow/gridsort.h"
#include "analysis/mainwindow/minutewatch.h"
#include "analysis/mainwindow/totaltable.h"
#include "platform/errors.h"
#include "platform/memolines.h"
#include "platform/stringgrid.h"
#include "testenv.h"

#include <QRandomGenerator>
#include <QTest>

namespace
{

// A grid of rows given as lists of cells; the column count is the widest row's.
qv::StringGrid gridOf(const QList<QStringList> &rows)
{
    int cols = 1;
    for (const auto &r : rows) {
        cols = std::max(cols, int(r.size()));
    }
    qv::StringGrid g(cols, int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            g.setCell(c, r, rows[r][c]);
        }
    }
    return g;
}

QList<QStringList> rowsOf(const qv::StringGrid &g)
{
    QList<QStringList> out;
    for (int r = 0; r < g.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < g.colCount(); ++c) {
            row << g.cell(c, r);
        }
        out << row;
    }
    return out;
}

QStringList column(const qv::StringGrid &g, int col)
{
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r) {
        out << g.cell(col, r);
    }
    return out;
}

qv::MemoLines memoOf(const QStringList &lines)
{
    qv::MemoLines m;
    for (const auto &l : lines) {
        m.add(l);
    }
    return m;
}

// A source grid as the loaders leave it: title row, then time, code, name, count.
qv::StringGrid sourceGrid(const QList<QStringList> &records)
{
    QList<QStringList> rows{{"Time", "Code", "Name", "Count"}};
    for (const auto &r : records) {
        rows << r;
    }
    return gridOf(rows);
}

// A grid of random records drawn from a small set of codes and counts, so that
// repeated codes and equal counts are common.
qv::StringGrid randomSource(QRandomGenerator &rng, int records, int codes, int maxCount)
{
    QList<QStringList> rows;
    for (int i = 0; i < records; ++i) {
        const QString code = QStringLiteral("%1").arg(rng.bounded(codes), 6, 10, QLatin1Char('0'));
        QString count = QString::number(rng.bounded(maxCount));
        if (rng.bounded(20) == 0) {
            count = QStringLiteral("x");
        }
        rows << QStringList{"0901", code, "N" + code + "#" + QString::number(i), count};
    }
    return sourceGrid(rows);
}

} // namespace

class AnalysisLogicTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sortOrdersDescendingWithTheExchangeSortsTieOrder_data();
    void sortOrdersDescendingWithTheExchangeSortsTieOrder();
    void fastSortMatchesTheLiteralSort_data();
    void fastSortMatchesTheLiteralSort();
    void sortMovesOnlyCellsInsideTheColumnCount();

    void memoFillsGridByTheTitleLinesFields();
    void gridResetKeepsCellsBeyondTheCounts();
    void gridFileRoundTripsAsUtf8WithCrLf();
    void folderListingGivesPathsOrAStatusLine();

    void reportListsNewAndIncreasedStocks();
    void reportOfEmptySourcesHoldsTitlesOnly();
    void parsedReportFillsTargetGrids_data();
    void parsedReportFillsTargetGrids();

    void joinFollowsTheRepeatedCodeRules();
    void fastJoinAndBuildMatchTheLiteralForm_data();
    void fastJoinAndBuildMatchTheLiteralForm();
    void totalTableScrollsOnlyInSellModeBeyond24Rows_data();
    void totalTableScrollsOnlyInSellModeBeyond24Rows();

    void rowPaintFollowsRowKind_data();
    void rowPaintFollowsRowKind();
    void codeRowsOfSourceAndTargetGridsAreRed();

    void minuteCheckNeedsANewMinuteAndBothFiles();
};

void AnalysisLogicTest::sortOrdersDescendingWithTheExchangeSortsTieOrder_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QStringList>("expectedTags");
    QTest::newRow("equal values cross")
        << QStringList{"1", "1", "2"} << QStringList{"1a", "1b", "2"}
        << QStringList{"2", "1b", "1a"};
    QTest::newRow("non-numbers count 0")
        << QStringList{"10", "-1", "x", "9"} << QStringList{"10", "-1", "x", "9"}
        << QStringList{"10", "9", "x", "-1"};
    QTest::newRow("names keep order")
        << QStringList{"b", "a", "c"} << QStringList{"b", "a", "c"} << QStringList{"b", "a", "c"};
    QTest::newRow("blank-led counts") << QStringList{" 3", " 12", " 5"}
                                      << QStringList{"3", "12", "5"} << QStringList{"12", "5", "3"};
    QTest::newRow("two data rows")
        << QStringList{"1", "5"} << QStringList{"1", "5"} << QStringList{"5", "1"};
    QTest::newRow("one data row") << QStringList{"1"} << QStringList{"1"} << QStringList{"1"};
}

void AnalysisLogicTest::sortOrdersDescendingWithTheExchangeSortsTieOrder()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, tags);
    QFETCH(QStringList, expectedTags);
    QList<QStringList> rows{{"title", "T"}};
    for (int i = 0; i < values.size(); ++i) {
        rows << QStringList{tags[i], values[i]};
    }
    qv::StringGrid g = gridOf(rows);
    qv::sortHH(g, 1);
    QCOMPARE(column(g, 0), QStringList{"title"} + expectedTags);
    QCOMPARE(g.cell(1, 0), QStringLiteral("T"));
}

void AnalysisLogicTest::fastSortMatchesTheLiteralSort_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("shape"); // 0 random, 1 ascending, 2 descending
    QTest::newRow("many ties") << 300 << 4 << 0;
    QTest::newRow("few ties") << 300 << 100000 << 0;
    QTest::newRow("two values, odd size") << 141 << 2 << 0;
    QTest::newRow("ascending") << 200 << 50 << 1;
    QTest::newRow("descending") << 200 << 50 << 2;
}

void AnalysisLogicTest::fastSortMatchesTheLiteralSort()
{
    QFETCH(int, rows);
    QFETCH(int, distinct);
    QFETCH(int, shape);
    QRandomGenerator rng(rows * 31 + distinct + shape);
    QList<QStringList> cells{{"t0", "t1", "t2"}};
    for (int r = 0; r < rows; ++r) {
        int v = rng.bounded(distinct);
        if (shape == 1) {
            v = r / 4;
        } else if (shape == 2) {
            v = (rows - r) / 4;
        }
        cells << QStringList{QString::number(r), QString::number(v) + (v % 7 == 3 ? " " : ""),
                             QString::number(-v)};
    }
    qv::StringGrid fast = gridOf(cells);
    qv::StringGrid portable = gridOf(cells);
    qv::StringGrid literal = gridOf(cells);
    qv::sortHH(fast, 1);
    qv::sortHHPortable(portable, 1);
    qv::sortHHLiteral(literal, 1);
    QCOMPARE(rowsOf(fast), rowsOf(literal));
    QCOMPARE(rowsOf(portable), rowsOf(literal));
}

void AnalysisLogicTest::sortMovesOnlyCellsInsideTheColumnCount()
{
    qv::StringGrid g = gridOf({{"t", "T"}, {"a", "1"}, {"b", "2"}});
    g.setCell(2, 1, QStringLiteral("beyond"));
    g.setColCount(2);
    qv::sortHH(g, 1);
    QCOMPARE(column(g, 0), (QStringList{"t", "b", "a"}));
    QCOMPARE(g.cell(2, 1), QStringLiteral("beyond"));
}

void AnalysisLogicTest::memoFillsGridByTheTitleLinesFields()
{
    qv::StringGrid g(4, 1);
    qv::loadStringGridFromMemo(g, memoOf({"Time,Code,Name,Count", "090155,005930,삼성전자,12",
                                          "0902,000660", "0903,035720,카카오,7,extra"}));
    QCOMPARE(g.rowCount(), 4);
    QCOMPARE(g.colCount(), 4);
    QCOMPARE(rowsOf(g), (QList<QStringList>{{"Time", "Code", "Name", "Count"},
                                            {"0901", "005930", "삼성전자", "12"},
                                            {"0902", "000660", "", ""},
                                            {"0903", "035720", "카카오", "7"}}));
    QCOMPARE(g.cell(4, 3), QStringLiteral("extra")); // kept beyond the last column

    qv::StringGrid titleOnly(4, 1);
    qv::loadStringGridFromMemo(titleOnly, memoOf({"a,b,c,d,e"}));
    QCOMPARE(titleOnly.colCount(), 5);
    QCOMPARE(titleOnly.rowCount(), 1);

    qv::StringGrid empty(4, 1);
    qv::loadStringGridFromMemo(empty, qv::MemoLines());
    QCOMPARE(empty.rowCount(), 1);
    QCOMPARE(empty.colCount(), 4);
}

void AnalysisLogicTest::gridResetKeepsCellsBeyondTheCounts()
{
    qv::StringGrid g = gridOf({{"a", "b", "c"}, {"d", "e", "f"}});
    g.setCell(7, 0, QStringLiteral("far"));
    qv::gridReset(g, 5);
    QCOMPARE(g.rowCount(), 1);
    QCOMPARE(g.colCount(), 5);
    QCOMPARE(g.cell(0, 0), QString());
    QCOMPARE(g.cell(2, 1), QString());
    QCOMPARE(g.cell(7, 0), QStringLiteral("far"));
}

void AnalysisLogicTest::gridFileRoundTripsAsUtf8WithCrLf()
{
    qvtest::Sandbox box;
    const qv::StringGrid g = gridOf({{"코드", "이름"}, {"005930", "삼성,전자"}});
    const QString file = box.filePath("grid.txt");
    qv::saveStringGridToFile(g, file);
    QCOMPARE(qvtest::readFile(file), QStringLiteral("코드,이름\r\n005930,삼성,전자\r\n").toUtf8());

    qv::StringGrid back(1, 1);
    qv::loadStringGridFromFile(back, file);
    QCOMPARE(back.rowCount(), 2);
    QCOMPARE(back.colCount(), 3); // the last line's field count remains
    QCOMPARE(back.cell(2, 1), QStringLiteral("전자"));
    QVERIFY_THROWS_EXCEPTION(qv::Error, qv::loadStringGridFromFile(back, box.filePath("none")));
}

void AnalysisLogicTest::folderListingGivesPathsOrAStatusLine()
{
    qvtest::Sandbox box;
    qv::MemoLines memo = memoOf({"kept"});
    qv::loadFilesIntoMemo(QStringLiteral("./Data"), memo);
    QCOMPARE(memo.toStringList(), (QStringList{"kept", "디렉토리가 존재하지 않습니다: ./Data"}));

    QDir().mkpath(box.dataDir() + "/sub");
    qv::loadFilesIntoMemo(QStringLiteral("./Data"), memo);
    QCOMPARE(memo.toStringList(), QStringList{"디렉토리에 파일이 없습니다."});

    qvtest::writeFile(box.dataDir() + "/S1.dat", "x");
    qvtest::writeFile(box.dataDir() + "/B1.dat", "x");
    qv::loadFilesIntoMemo(QStringLiteral("./Data"), memo);
    QCOMPARE(memo.toStringList(), (QStringList{"./Data/B1.dat", "./Data/S1.dat"}));
}

void AnalysisLogicTest::reportListsNewAndIncreasedStocks()
{
    const qv::StringGrid first = sourceGrid({{"0901", "000001", "Up", "3"},
                                             {"0901", "000002", "Same", "5"},
                                             {"0901", "000003", "Down", "9"},
                                             {"0901", "000004", "Gone", "1"},
                                             {"0901", "000006", "Neg", "-5"}});
    const qv::StringGrid second = sourceGrid({{"0902", "000001", "Up", "10"},
                                              {"0902", "000002", "Same", "5"},
                                              {"0902", "000003", "Down", "2"},
                                              {"0902", "000005", "New", "12"},
                                              {"0902", "000005", "New", "13"},
                                              {"0902", "000006", "Neg", "-2"}});
    qv::StockMap map1;
    qv::StockMap map2;
    qv::loadStringGridDataToMap(first, map1);
    qv::loadStringGridDataToMap(second, map2);
    QCOMPARE(map2.count(), 6); // the title row's code "Code" included
    QCOMPARE(qv::comparisonReport(map1, map2),
             (QStringList{"New Stocks:", "000005 - New (Occurrences: 13)", "",
                          "Increased Occurrences:", "000001 - Up (Old: 3, New: 10)",
                          "000006 - Neg (Old: -5, New: -2)"}));
}

void AnalysisLogicTest::reportOfEmptySourcesHoldsTitlesOnly()
{
    qv::StockMap map1;
    qv::StockMap map2;
    qv::loadStringGridDataToMap(qv::StringGrid(4, 1), map1);
    qv::loadStringGridDataToMap(qv::StringGrid(4, 1), map2);
    qv::MemoLines memo = memoOf({"old report"});
    qv::compareStockData(map1, map2, memo);
    QCOMPARE(memo.toStringList(), (QStringList{"New Stocks:", "", "Increased Occurrences:"}));

    qv::StringGrid t1(3, 1);
    qv::StringGrid t2(5, 1);
    qv::populateGrids(memo, t1, t2);
    QCOMPARE(rowsOf(t1), (QList<QStringList>{{"종목코드", "종목명", "Occurrences"}}));
    QCOMPARE(rowsOf(t2), (QList<QStringList>{{"종목코드", "종목명", "Old", "New", "증감"}}));
}

void AnalysisLogicTest::parsedReportFillsTargetGrids_data()
{
    QTest::addColumn<QStringList>("report");
    QTest::addColumn<QList<QStringList>>("newRows");
    QTest::addColumn<QList<QStringList>>("increasedRows");
    const QStringList header{"New Stocks:"};
    const QStringList middle{"", "Increased Occurrences:"};
    QTest::newRow("count text keeps its blank")
        << header + QStringList{"005930 - 삼성전자 (Occurrences: 12)"} + middle
        << QList<QStringList>{{"005930", "삼성전자", " 12"}} << QList<QStringList>{};
    QTest::newRow("increase gives old, new, change")
        << header + middle + QStringList{"000660 - SK하이닉스 (Old: 3, New: 10)"}
        << QList<QStringList>{} << QList<QStringList>{{"000660", "SK하이닉스", "3", "10", "7"}};
    QTest::newRow("name holding a dash")
        << header + QStringList{"000001 - A - B (Occurrences: 5)"} + middle +
               QStringList{"000002 - C - D (Old: -2, New: 4)"}
        << QList<QStringList>{{"000001", "A - B", " 5"}}
        << QList<QStringList>{{"000002", "C - D", "-2", "4", "6"}};
    QTest::newRow("name holding a parenthesis is cut")
        << header + QStringList{"000003 - X (pref) (Occurrences: 5)"} + middle
        << QList<QStringList>{{"000003", "X", "rences: 5"}} << QList<QStringList>{};
    QTest::newRow("empty code line is skipped")
        << header + QStringList{" - Name (Occurrences: 0)"} + middle << QList<QStringList>{}
        << QList<QStringList>{};
    QTest::newRow("lines before a section are ignored")
        << QStringList{"000009 - Early (Occurrences: 1)"} + header + middle << QList<QStringList>{}
        << QList<QStringList>{};
    QTest::newRow("blanks around lines are stripped")
        << QStringList{"  New Stocks:\t", "\t000010 - T (Occurrences: 4)  "} + middle
        << QList<QStringList>{{"000010", "T", " 4"}} << QList<QStringList>{};
}

void AnalysisLogicTest::parsedReportFillsTargetGrids()
{
    QFETCH(QStringList, report);
    QFETCH(QList<QStringList>, newRows);
    QFETCH(QList<QStringList>, increasedRows);
    qv::StringGrid t1(3, 1);
    qv::StringGrid t2(5, 1);
    qv::populateGrids(memoOf(report), t1, t2);
    QCOMPARE(rowsOf(t1).mid(1), newRows);
    QCOMPARE(rowsOf(t2).mid(1), increasedRows);
}

void AnalysisLogicTest::joinFollowsTheRepeatedCodeRules()
{
    const qv::StringGrid buy = sourceGrid({{"0901", "A", "a1", "10"},
                                           {"0901", "B", "b", "3"},
                                           {"0901", "A", "a2", "4"},
                                           {"0901", "C", "c", "zz"}});
    const qv::StringGrid sell = sourceGrid({{"0901", "A", "sa", "2"},
                                            {"0901", "B", "sb", "7"},
                                            {"0901", "A", "sa2", "99"},
                                            {"0901", "D", "d1", "5"},
                                            {"0901", "D", "d2", "6"}});
    qv::StringGrid result(2, 1);
    qv::compareStringGrids(buy, sell, result);
    QCOMPARE(rowsOf(result),
             (QList<QStringList>{{"종목코드", "종목명", "총매수", "총매도", "매수합"},
                                 {"A", "a1", "10", "2", "8"},
                                 {"B", "b", "3", "7", "-4"},
                                 {"A", "a2", "4", "2", "2"},
                                 {"C", "c", "0", "0", "0"},
                                 {"D", "d1", "0", "5", "-5"},
                                 {"D", "d2", "0", "6", "-6"}}));

    qv::buildTotalTable(buy, sell, result);
    QCOMPARE(column(result, 4), (QStringList{"매수합", "8", "2", "0", "-4", "-5", "-6"}));
}

void AnalysisLogicTest::fastJoinAndBuildMatchTheLiteralForm_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("codes");
    QTest::newRow("repeated codes") << 400 << 150;
    QTest::newRow("mostly distinct") << 400 << 5000;
}

void AnalysisLogicTest::fastJoinAndBuildMatchTheLiteralForm()
{
    QFETCH(int, records);
    QFETCH(int, codes);
    QRandomGenerator rng(records + codes);
    const qv::StringGrid buy = randomSource(rng, records, codes, 30);
    const qv::StringGrid sell = randomSource(rng, records, codes, 30);
    qv::StringGrid fast(7, 9);
    fast.setCell(6, 8, QStringLiteral("stale"));
    qv::StringGrid literal = fast;
    qv::buildTotalTable(buy, sell, fast);
    qv::buildTotalTableLiteral(buy, sell, literal);
    QCOMPARE(rowsOf(fast), rowsOf(literal));
    QCOMPARE(fast.cell(6, 8), QString()); // the build empties the whole old table
}

void AnalysisLogicTest::totalTableScrollsOnlyInSellModeBeyond24Rows_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<bool>("sellMode");
    QTest::addColumn<int>("topRow");
    QTest::newRow("30 data rows, sell") << 31 << true << 7;
    QTest::newRow("24 data rows, sell") << 25 << true << 1;
    QTest::newRow("23 data rows, sell") << 24 << true << -1;
    QTest::newRow("30 data rows, buy") << 31 << false << -1;
}

void AnalysisLogicTest::totalTableScrollsOnlyInSellModeBeyond24Rows()
{
    QFETCH(int, rowCount);
    QFETCH(bool, sellMode);
    QFETCH(int, topRow);
    QCOMPARE(qv::totalTableTopRow(rowCount, sellMode), topRow);
}

void AnalysisLogicTest::rowPaintFollowsRowKind_data()
{
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("searched");
    QTest::addColumn<int>("paint");
    QTest::addColumn<uint>("rgb");
    const auto pink = int(qv::RowPaint::Pink);
    const auto lavender = int(qv::RowPaint::Lavender);
    const auto red = int(qv::RowPaint::Red);
    const auto white = int(qv::RowPaint::White);
    QTest::newRow("bought, not sold")
        << QStringList{"A", "n", "5", "0", "5"} << "Z" << pink << 0xFEC2D2u;
    QTest::newRow("sold, not bought")
        << QStringList{"A", "n", "0", "5", "-5"} << "Z" << lavender << 0xACABE9u;
    QTest::newRow("both zero is pink")
        << QStringList{"A", "n", "0", "0", "0"} << "Z" << pink << 0xFEC2D2u;
    QTest::newRow("searched bought only")
        << QStringList{"A", "n", "5", "0", "5"} << "A" << red << 0xFF0000u;
    QTest::newRow("searched sold only")
        << QStringList{"A", "n", "0", "5", "-5"} << "A" << red << 0xFF0000u;
    QTest::newRow("both sides") << QStringList{"A", "n", "5", "3", "2"} << "Z" << white
                                << 0xFFFFFFu;
}

void AnalysisLogicTest::rowPaintFollowsRowKind()
{
    QFETCH(QStringList, row);
    QFETCH(QString, searched);
    QFETCH(int, paint);
    QFETCH(uint, rgb);
    const qv::StringGrid g = gridOf({row, row});
    QCOMPARE(int(qv::totalRowPaint(g, 1, searched)), paint);
    QCOMPARE(qv::rgbOf(qv::totalRowPaint(g, 1, searched)), rgb);
    QCOMPARE(qv::totalRowPaint(g, 0, searched), qv::RowPaint::White); // title row
}

void AnalysisLogicTest::codeRowsOfSourceAndTargetGridsAreRed()
{
    const qv::StringGrid source =
        gridOf({{"T", "005930"}, {"0901", "005930"}, {"0901", " 005930"}, {"0901", "5930"}});
    QCOMPARE(qv::sourceRowPaint(source, 0, u"005930"), qv::RowPaint::White);
    QCOMPARE(qv::sourceRowPaint(source, 1, u"005930"), qv::RowPaint::Red);
    QCOMPARE(qv::sourceRowPaint(source, 2, u"005930"), qv::RowPaint::White);
    QCOMPARE(qv::sourceRowPaint(source, 3, u"005930"), qv::RowPaint::White);

    const qv::StringGrid target = gridOf({{"005930", "x"}, {"005930", "n"}, {"1", "005930"}});
    QCOMPARE(qv::targetRowPaint(target, 0, u"005930"), qv::RowPaint::White);
    QCOMPARE(qv::targetRowPaint(target, 1, u"005930"), qv::RowPaint::Red);
    QCOMPARE(qv::targetRowPaint(target, 2, u"005930"), qv::RowPaint::White);
}

void AnalysisLogicTest::minuteCheckNeedsANewMinuteAndBothFiles()
{
    qvtest::Sandbox box;
    const QDateTime t = qvtest::today(10, 5, 30);
    const QString key = t.toString("yyyyMMdd_HHmm");
    qv::MinuteWatch watch;
    watch.setLastKey(qvtest::today(9, 0).toString("yyyyMMdd_HHmm"));
    QCOMPARE(qv::newMinuteToReload(t, watch), std::nullopt);
    qvtest::writeFile(box.dataDir() + "/B" + key + ".dat", "x");
    QCOMPARE(qv::newMinuteToReload(t, watch), std::nullopt);
    qvtest::writeFile(box.dataDir() + "/S" + key + ".dat", "x");
    QCOMPARE(qv::newMinuteToReload(t, watch), std::optional<QString>(key));
    watch.setLastKey(key);
    QCOMPARE(qv::newMinuteToReload(t, watch), std::nullopt);

    QCOMPARE(qv::reloadMoment(key, t), t);
    QCOMPARE(qv::reloadMoment(key, t.addSecs(60)), qvtest::today(10, 5));
}

QTEST_GUILESS_MAIN(AnalysisLogicTest)
#include "tst_analysislogic.moc"
