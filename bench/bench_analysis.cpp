// Benchmarks of the analysis window's heavy steps, each beside the literal
// algorithm it replaces: the sort of a grid by a column, the build of the
// total table, and a whole automatic reload of one minute.
#include "analysis/mainwindow/Unit1.h"
#include "analysis/mainwindow/gridsort.h"
#include "analysis/mainwindow/totaltable.h"
#include "medianreporter.h"
#include "minutefiles/datafile.h"
#include "platform/stringgrid.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace
{

constexpr int kStocks = 2700;
// The sell side lists stocks from this one on, so 300 stocks of each side are
// missing from the other.
constexpr int kSellFirst = 300;
// The total table of such a pair: every stock of either side once, and the titles.
constexpr int kTableRows = kSellFirst + kStocks + 1;
// The table rows of the last automatic reload, for the closing line, and
// whether a reload failed to build the table.
int reloadTableRows = 0;
bool reloadFailed = false;

QString codeOf(int i)
{
    return QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
}

// The records of one side's minute: every listed stock once, in a shuffled
// order, with counts that repeat often, as the day's files have them.
QStringList minuteRecords(quint32 seed, int firstStock)
{
    QRandomGenerator rng(seed);
    std::vector<int> stocks(kStocks);
    for (int i = 0; i < kStocks; ++i) {
        stocks[size_t(i)] = firstStock + i;
    }
    std::shuffle(stocks.begin(), stocks.end(), rng);
    QStringList lines{QStringLiteral("Time,Code,Name,Count")};
    for (int s : stocks) {
        lines << QStringLiteral("090100,%1,종목%2,%3").arg(codeOf(s)).arg(s).arg(rng.bounded(400));
    }
    return lines;
}

// A source grid as the loader leaves it.
qv::StringGrid sourceGrid(quint32 seed, int firstStock)
{
    const QStringList lines = minuteRecords(seed, firstStock);
    qv::StringGrid g(4, int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList f = lines[r].split(QLatin1Char(','));
        g.setCell(0, r, f[0].left(4));
        for (int c = 1; c < 4; ++c) {
            g.setCell(c, r, f[c]);
        }
    }
    return g;
}

// Buy and sell minutes of 2,700 stocks each; 300 stocks on one side only.
const qv::StringGrid &buyGrid()
{
    static const qv::StringGrid g = sourceGrid(1, 0);
    return g;
}

const qv::StringGrid &sellGrid()
{
    static const qv::StringGrid g = sourceGrid(2, kSellFirst);
    return g;
}

// A total table of 5,400 rows: the difference column full of ties.
const qv::StringGrid &wideTable()
{
    static const qv::StringGrid g = [] {
        QRandomGenerator rng(3);
        qv::StringGrid t(5, 5401);
        for (int r = 1; r <= 5400; ++r) {
            t.setCell(0, r, codeOf(r));
            t.setCell(1, r, QStringLiteral("종목%1").arg(r));
            t.setCell(4, r, QString::number(int(rng.bounded(600)) - 300));
        }
        return t;
    }();
    return g;
}

void BM_SortHH_5400(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        qv::StringGrid g = wideTable();
        state.ResumeTiming();
        qv::sortHH(g, 4);
        benchmark::DoNotOptimize(g.cell(0, 1));
    }
}

void BM_SortHH_5400_Portable(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        qv::StringGrid g = wideTable();
        state.ResumeTiming();
        qv::sortHHPortable(g, 4);
        benchmark::DoNotOptimize(g.cell(0, 1));
    }
}

void BM_SortHH_5400_Literal(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        qv::StringGrid g = wideTable();
        state.ResumeTiming();
        qv::sortHHLiteral(g, 4);
        benchmark::DoNotOptimize(g.cell(0, 1));
    }
}

void BM_TotalTable_2700x2700(benchmark::State &state)
{
    qv::StringGrid result(5, 1);
    for (auto _ : state) {
        qv::buildTotalTable(buyGrid(), sellGrid(), result);
        benchmark::DoNotOptimize(result.cell(0, 1));
    }
    state.counters["rows"] = result.rowCount();
}

void BM_TotalTable_2700x2700_Literal(benchmark::State &state)
{
    qv::StringGrid result(5, 1);
    for (auto _ : state) {
        qv::buildTotalTableLiteral(buyGrid(), sellGrid(), result);
        benchmark::DoNotOptimize(result.cell(0, 1));
    }
    state.counters["rows"] = result.rowCount();
}

void writeDataFile(const QString &path, const QStringList &lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qFatal("cannot write %s", qPrintable(path));
    }
    f.write(
        qv::encodeDataFile((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()));
}

// A whole automatic reload: two loads, two comparisons and one build, against
// first minutes of 2,700 records. Outside the timed part the second buy picker
// goes back to 09:00, so each reload meets a minute new to the window; the two
// reloaded minutes alternate so that no load finds the grid already holding its
// file. A reload that was dropped (the counter did not grow by 2) or built a
// table of another size stops the benchmark.
void BM_AutomaticReload_2700(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QDir().mkpath(QStringLiteral("Data"));
    const QString keys[] = {QStringLiteral("20250305_0901"), QStringLiteral("20250305_0902"),
                            QStringLiteral("20250305_0903")};
    for (int i = 0; i < 3; ++i) {
        writeDataFile(QStringLiteral("Data/B%1.dat").arg(keys[i]), minuteRecords(10 + i, 0));
        writeDataFile(QStringLiteral("Data/S%1.dat").arg(keys[i]),
                      minuteRecords(20 + i, kSellFirst));
    }
    {
        TfrmMain w;
        w.setTerminateHandler([] {});
        w.edcp1->setText(QStringLiteral("B%1.dat").arg(keys[0]));
        w.Button4Click(&w);
        w.edcpM1->setText(QStringLiteral("S%1.dat").arg(keys[0]));
        w.Button11Click(&w);
        const QDateTime before(QDate(2025, 3, 5), QTime(9, 0));
        int next = 1;
        for (auto _ : state) {
            state.PauseTiming();
            w.DateTimePicker2->setDateTime(before);
            const int counted = w.pgMCnt;
            state.ResumeTiming();
            w.NewMinuteReload(keys[next], w.Timer8);
            state.PauseTiming();
            const QString loaded = QStringLiteral("B%1.dat").arg(keys[next]);
            const int rows = w.sgTotalTarget->grid().rowCount();
            if (w.pgMCnt != counted + 2 || w.edcp2->text() != loaded || rows != kTableRows) {
                state.SkipWithError(
                    qPrintable(QStringLiteral("reload of %1 built no table: %2 rows, counter +%3")
                                   .arg(keys[next])
                                   .arg(rows)
                                   .arg(w.pgMCnt - counted)));
                reloadFailed = true;
                break;
            }
            next = next == 1 ? 2 : 1;
            state.ResumeTiming();
        }
        reloadTableRows = w.sgTotalTarget->grid().rowCount();
    }
    QDir::setCurrent(oldCwd);
}

} // namespace

BENCHMARK(BM_SortHH_5400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortHH_5400_Portable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortHH_5400_Literal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotalTable_2700x2700)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotalTable_2700x2700_Literal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutomaticReload_2700)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->DisplayAggregatesOnly(true);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (reloadFailed) {
        return 1;
    }
    const auto reload = reporter.medians.find("BM_AutomaticReload_2700");
    if (reload == reporter.medians.end()) {
        return 0; // filtered out
    }
    std::printf("\nreload = %.2f ms, table rows = %d\n", reload->second, reloadTableRows);
    return 0;
}
