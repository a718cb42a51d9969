// Times decoding one generated trading day (762 minute files) three ways:
//   (a) reading the files from the page cache, the floor;
//   (b) QFile::readAll -> QByteArray::fromBase64 -> QString::fromUtf8 -> split
//       into a QStringList of lines, the straightforward chain;
//   (c) the program's loader, loadDatFile, into a MemoLines;
//   (d) the same loader with about 80 MB of other small and medium blocks live
//       on the heap, as in a program that has run for a while;
// and prints (c)/(a), (b)/(c) and (fragmented)/(c) from the medians.

#include "daygen.h"
#include "medianreporter.h"
#include "minutefiles/datafile.h"
#include "platform/memolines.h"
#include "readfloor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace
{

struct Day {
    QTemporaryDir dir;
    QStringList paths;
    std::vector<QByteArray> nativePaths;
    qint64 bytes = 0;
};

Day &day()
{
    static Day d;
    return d;
}

void makeDay()
{
    Day &d = day();
    const qvtools::TradingDay gen(QDate(2025, 3, 5));
    gen.writeFiles(d.dir.path(), QTime(9, 0), QTime(15, 20));
    for (const QFileInfo &fi : QDir(d.dir.path()).entryInfoList(QDir::Files, QDir::Name)) {
        d.paths << fi.filePath();
        d.nativePaths.push_back(QFile::encodeName(fi.filePath()));
        d.bytes += fi.size();
    }
}

void BM_a_ReadFromPageCache(benchmark::State &state)
{
    QByteArray buf;
    for (auto _ : state) {
        readEachFile(day().nativePaths, buf);
    }
    state.SetBytesProcessed(state.iterations() * day().bytes);
}

QStringList straightforward(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString text = QString::fromUtf8(QByteArray::fromBase64(f.readAll()));
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

void BM_b_StraightforwardChain(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &p : day().paths) {
            const QStringList lines = straightforward(p);
            benchmark::DoNotOptimize(lines.size());
        }
    }
    state.SetBytesProcessed(state.iterations() * day().bytes);
}

// Loads every file of the day into one memo, once per iteration.
void loadDayRepeatedly(benchmark::State &state)
{
    qv::MemoLines memo;
    for (auto _ : state) {
        for (const QString &p : day().paths) {
            qv::loadDatFile(p, memo);
            benchmark::DoNotOptimize(memo.count());
        }
    }
    state.SetBytesProcessed(state.iterations() * day().bytes);
}

void BM_c_LoadDatFile(benchmark::State &state)
{
    loadDayRepeatedly(state);
}

// About 80 MB of live blocks of 16 bytes to 64 KB, every third one freed again
// so the heap has holes between them. Kept until the benchmark ends.
std::vector<std::unique_ptr<char[]>> fragmentHeap()
{
    std::vector<std::unique_ptr<char[]>> blocks;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> shift(4, 16);
    qint64 live = 0;
    for (int k = 0; live < 80'000'000; ++k) {
        const std::size_t size = std::size_t(1) << shift(rng);
        auto block = std::make_unique<char[]>(size + std::size_t(k % 13) * 8);
        block[0] = char(k); // touched, so the pages are real
        if (k % 3 == 2) {
            continue; // freed: a hole
        }
        live += qint64(size);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

void BM_d_LoadDatFileFragmentedHeap(benchmark::State &state)
{
    const auto blocks = fragmentHeap();
    loadDayRepeatedly(state);
    benchmark::DoNotOptimize(blocks.data());
}

BENCHMARK(BM_a_ReadFromPageCache)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_b_StraightforwardChain)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_c_LoadDatFile)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_d_LoadDatFileFragmentedHeap)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    makeDay();

    // The loader must read what the straightforward chain reads.
    qv::MemoLines memo;
    qv::loadDatFile(day().paths.first(), memo);
    if (memo.toStringList() != straightforward(day().paths.first())) {
        std::fprintf(stderr, "loadDatFile and the straightforward chain disagree\n");
        return 1;
    }
    std::printf("day: %lld files, %.1f MB, %d lines in the first file\n",
                qlonglong(day().paths.size()), double(day().bytes) / 1e6, memo.count());

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto &m = reporter.medians;
    const auto a = m.find("BM_a_ReadFromPageCache");
    const auto b = m.find("BM_b_StraightforwardChain");
    const auto c = m.find("BM_c_LoadDatFile");
    if (a != m.end() && b != m.end() && c != m.end()) {
        const double files = double(day().paths.size());
        std::printf("\nmedian per day: (a) %.1f ms, (b) %.1f ms, (c) %.1f ms\n", a->second,
                    b->second, c->second);
        std::printf("median per file: (a) %.1f us, (b) %.1f us, (c) %.1f us\n",
                    a->second * 1e3 / files, b->second * 1e3 / files, c->second * 1e3 / files);
        std::printf("(c)/(a) = %.2f  (target: at most 3)\n", c->second / a->second);
        std::printf("(b)/(c) = %.2f  (target: at least 5)\n", b->second / c->second);
    }
    const auto d = m.find("BM_d_LoadDatFileFragmentedHeap");
    if (c != m.end() && d != m.end()) {
        std::printf("(fragmented)/(c) = %.2f  (target: at most 1.3)\n", d->second / c->second);
    }
    return 0;
}
