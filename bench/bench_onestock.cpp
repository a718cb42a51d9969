// The one-stock window's search over a full trading day: 381 minutes, two
// files of 2,700 records each, every file decoded once. Compared with the
// plain way of splitting every decoded file into memo lines and scanning them,
// and, on one thread, with the floor of reading the same files from the page
// cache: prints (search)/(read) from the medians.
#include "analysis/onestock/onestock.h"
#include "analysis/onestock/uRealOneSel.h"
#include "medianreporter.h"
#include "minutefiles/datafile.h"
#include "minutefiles/timeslot.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/memolines.h"
#include "readfloor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace
{

constexpr int kRecords = 2700;

// A full day of data files in a temporary working folder, the clock after the close.
struct Day {
    QTemporaryDir dir;
    qv::ManualClock clock{QDateTime(QDate::currentDate(), QTime(15, 40))};
    QStringList keys;
    QStringList paths; // every data file, in the search's order

    Day()
    {
        QDir::setCurrent(dir.path());
        QDir().mkdir(QStringLiteral("Data"));
        qv::setClock(&clock);
        keys = qv::timeSlotWindow(clock.now());
        int minute = 0;
        for (const QString &key : keys) {
            for (const QString &name : {qv::buyFileName(key), qv::sellFileName(key)}) {
                QString text = QStringLiteral("Time,Code,Name,Count\r\n");
                for (int i = 0; i < kRecords; ++i) {
                    text += QStringLiteral("%1,%2,종목%3,%4\r\n")
                                .arg(key.right(4) + QStringLiteral("00"))
                                .arg(i * 7, 6, 10, QLatin1Char('0'))
                                .arg(i)
                                .arg((i * 31 + minute) % 5000);
                }
                QFile f(QStringLiteral("Data/") + name);
                f.open(QIODevice::WriteOnly);
                f.write(qv::encodeDataFile(text.toUtf8()));
            }
            ++minute;
        }
        for (const QString &key : keys) {
            for (const QString &name : {qv::buyFileName(key), qv::sellFileName(key)}) {
                paths << QDir::current().filePath(QStringLiteral("Data/") + name);
            }
        }
    }
};

Day &day()
{
    static Day d;
    return d;
}

void BM_OneStockSearch(benchmark::State &state)
{
    day();
    TfrmOneSel w;
    w.edCode->setText(QStringLiteral("012600")); // a stock near the end of each file
    for (auto _ : state) {
        w.Button2Click(nullptr);
    }
    state.counters["files"] = 2.0 * double(day().keys.size());
}
BENCHMARK(BM_OneStockSearch)->Unit(benchmark::kMillisecond);

void BM_SplitEveryFileIntoLines(benchmark::State &state)
{
    day();
    const QString code = QStringLiteral("012600");
    for (auto _ : state) {
        for (const QString &key : day().keys) {
            for (const QString &name : {qv::buyFileName(key), qv::sellFileName(key)}) {
                qv::MemoLines memo;
                qv::loadDatFile(QDir::current().filePath(QStringLiteral("Data/") + name), memo);
                std::optional<qv::StockLine> taken;
                for (int i = 0; i < memo.count() && !taken; ++i) {
                    taken = qv::stockLineOf(memo.lineView(i), code);
                }
                benchmark::DoNotOptimize(taken);
            }
        }
    }
}
BENCHMARK(BM_SplitEveryFileIntoLines)->Unit(benchmark::kMillisecond);

// The search's work for each file (decode, find the stock's line) on one
// thread, without the window and the pool.
void BM_SearchOneThread(benchmark::State &state)
{
    const QStringList &paths = day().paths; // made before the timing starts
    const QString code = QStringLiteral("012600");
    for (auto _ : state) {
        for (const QString &path : paths) {
            const qv::FileScan scan = qv::scanDataFile(path, code);
            if (!scan.line) {
                state.SkipWithError("stock line not found");
                return;
            }
            benchmark::DoNotOptimize(scan.line->count.size());
        }
    }
}
BENCHMARK(BM_SearchOneThread)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The floor: reading the same files from the page cache.
void BM_ReadDayFiles(benchmark::State &state)
{
    std::vector<QByteArray> native;
    for (const QString &path : day().paths) {
        native.push_back(QFile::encodeName(path));
    }
    QByteArray buf;
    for (auto _ : state) {
        readEachFile(native, buf);
    }
}
BENCHMARK(BM_ReadDayFiles)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    qv::setClock(nullptr);

    const auto &m = reporter.medians;
    const auto search = m.find("BM_SearchOneThread");
    const auto read = m.find("BM_ReadDayFiles");
    if (search != m.end() && read != m.end()) {
        std::printf("\nmedian per day, one thread: search %.1f ms, read %.1f ms\n", search->second,
                    read->second);
        std::printf("(search)/(read) = %.2f  (target: at most 2.5)\n",
                    search->second / read->second);
    }
    return 0;
}
