// The one-stock window's search over a full trading day: 381 minutes, two
// files of 2,700 records each, every file decoded once. Compared with the
// plain way of splitting every decoded file into memo lines and scanning them.
#include "analysis/onestock/onestock.h"
#include "analysis/onestock/uRealOneSel.h"
#include "minutefiles/datafile.h"
#include "minutefiles/timeslot.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/memolines.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

constexpr int kRecords = 2700;

// A full day of data files in a temporary working folder, the clock after the close.
struct Day {
    QTemporaryDir dir;
    qv::ManualClock clock{QDateTime(QDate::currentDate(), QTime(15, 40))};
    QStringList keys;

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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qv::setClock(nullptr);
    return 0;
}
