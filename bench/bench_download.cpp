// Downloads a whole generated trading day (762 minute files) the way the
// program does at a start after 15:20: the real download scheduler asks for the
// backlog and the real receiver stores every reply, against the reference file
// server (its own process) on loopback. One iteration is one whole download.
//
// The floor is one reply per 10 ms, the receiver's pace: 762 x 10 ms = 7.62 s.
// Besides the download time it measures, on the window thread, how long each
// synchronised call of the receiver holds it (the longest, and how many pass
// 5 ms, are printed), the closest two replies were read to each other, and the
// peak resident memory of this process during the download (the file server's
// memory is not counted).
//
// Run by hand: build/bench/bench_download. The last line reads
//   (download)/(floor) = R, longest window-thread hold = H ms, peak resident = P MB (idle I MB)

#include "download/uClient.h"
#include "download/uFileManager.h"
#include "platform/clock.h"
#include "platform/config.h"
#include "platform/environment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace
{

constexpr int kFiles = 762;
constexpr double kFloorSeconds = kFiles * 0.010;
constexpr qint64 kLongHoldNs = 5'000'000; // the longest hold a stored file may take

// Reads a "Vm...:  N kB" line of /proc/self/status, in MB.
double statusMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toDouble() /
                   1024.0;
        }
    }
    return 0;
}

// Starts the peak resident figure (VmHWM) again from the current one.
void resetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) {
        f.write("5");
    }
}

// Times every synchronised call the receiver task runs on the window thread
// (they arrive as meta-call events for the application object), and notes the
// first tick of the scheduler's backlog timer.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    QObject *backlogTimer = nullptr;
    QElapsedTimer clock;
    qint64 startNs = -1; // first backlog tick
    qint64 lastEndNs = -1;
    qint64 lastStartNs = -1;
    qint64 firstStartNs = -1;
    qint64 maxHoldNs = 0;
    int longHolds = 0; // calls that held the window thread over kLongHoldNs
    qint64 sumHoldNs = 0;
    qint64 minGapNs = -1;
    int calls = 0;
    int callsWanted = 0;
    QEventLoop *loop = nullptr;

    void reset()
    {
        clock.start();
        startNs = lastEndNs = lastStartNs = firstStartNs = minGapNs = -1;
        maxHoldNs = sumHoldNs = 0;
        longHolds = 0;
        calls = 0;
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (receiver == backlogTimer && startNs < 0 && event->type() == QEvent::Timer) {
            startNs = clock.nsecsElapsed();
        }
        if (receiver != this || event->type() != QEvent::MetaCall || startNs < 0) {
            return QApplication::notify(receiver, event);
        }
        const qint64 begin = clock.nsecsElapsed();
        const bool result = QApplication::notify(receiver, event);
        const qint64 end = clock.nsecsElapsed();
        maxHoldNs = std::max(maxHoldNs, end - begin);
        if (end - begin > kLongHoldNs) {
            ++longHolds;
        }
        sumHoldNs += end - begin;
        if (lastStartNs >= 0 && (minGapNs < 0 || begin - lastStartNs < minGapNs)) {
            minGapNs = begin - lastStartNs;
        }
        if (firstStartNs < 0) {
            firstStartNs = begin;
        }
        lastStartNs = begin;
        lastEndNs = end;
        if (++calls >= callsWanted && loop) {
            loop->quit();
        }
        return result;
    }
};

TimedApplication *timedApp()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

struct Server {
    QTemporaryDir root;
    QProcess process;
    quint16 port = 0;
    QString error;
};

Server &server()
{
    static Server s;
    return s;
}

// Writes today's whole trading day and starts the file server on it; both run
// as their own processes, so neither counts in this one's memory.
bool startServer()
{
    Server &s = server();
    QProcess gen;
    gen.start(
        QStringLiteral(QUORVENT_MAKE_DEMO_DAY),
        {QStringLiteral("--date"), QDate::currentDate().toString(Qt::ISODate), s.root.path()});
    if (!gen.waitForFinished(120000) || gen.exitCode() != 0) {
        s.error = QStringLiteral("make-demo-day failed: ") +
                  QString::fromLocal8Bit(gen.readAllStandardError());
        return false;
    }
    s.process.start(
        QStringLiteral(QUORVENT_FILESERVER),
        {QStringLiteral("--root"), s.root.path(), QStringLiteral("--port"), QStringLiteral("0")});
    if (!s.process.waitForStarted(10000)) {
        s.error = QStringLiteral("file server did not start");
        return false;
    }
    while (!s.process.canReadLine() && s.process.waitForReadyRead(10000)) {
    }
    s.port = quint16(s.process.readLine().trimmed().toUInt());
    if (s.port == 0) {
        s.error = QStringLiteral("file server printed no port");
        return false;
    }
    return true;
}

struct Result {
    double seconds = 0;
    double maxHoldMs = 0;
    double meanHoldMs = 0;
    int longHolds = 0;
    double firstReadMs = 0;
    double minGapMs = 0;
    double peakMb = 0;
    double idleMb = 0;
};

Result g_last;

void BM_BacklogDownload(benchmark::State &state)
{
    if (server().port == 0) {
        state.SkipWithError(qPrintable(server().error));
        return;
    }
    TimedApplication *app = timedApp();
    for (auto _ : state) {
        QTemporaryDir program; // program folder and working folder: Data/ goes here
        const QString oldCwd = QDir::currentPath();
        QDir::setCurrent(program.path());
        qv::setProgramDir(program.path());
        // After 15:20 the backlog holds all 381 minutes, 762 files.
        qv::ManualClock clock(QDateTime(QDate::currentDate(), QTime(15, 30)));
        qv::setClock(&clock);
        qv::Config config;
        config.fileServerPort = server().port;
        qv::setConfig(config);

        QEventLoop loop;
        app->reset();
        app->callsWanted = kFiles;
        app->loop = &loop;
        const double idle = statusMb("VmRSS:");
        resetPeakResident();

        auto receiver = std::make_unique<TfrmReceive>();
        frmReceive = receiver.get();
        auto scheduler = std::make_unique<TfrmFileManager>();
        frmFileManager = scheduler.get();
        app->backlogTimer = scheduler->Timer6;
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();

        Result r;
        r.peakMb = statusMb("VmHWM:");
        r.idleMb = idle;
        r.seconds = double(app->lastEndNs - app->startNs) / 1e9;
        r.maxHoldMs = double(app->maxHoldNs) / 1e6;
        r.meanHoldMs = double(app->sumHoldNs) / 1e6 / std::max(app->calls, 1);
        r.longHolds = app->longHolds;
        r.minGapMs = double(app->minGapNs) / 1e6;
        r.firstReadMs = double(app->firstStartNs - app->startNs) / 1e6;
        app->loop = nullptr;
        app->backlogTimer = nullptr;

        scheduler->Timer6->stop();
        scheduler->Timer7->stop();
        frmFileManager = nullptr;
        scheduler.reset();
        frmReceive = nullptr;
        receiver.reset();

        const QStringList stored = QDir(program.filePath(QStringLiteral("Data")))
                                       .entryList({QStringLiteral("[BS]*.dat")}, QDir::Files);
        qv::setClock(nullptr);
        qv::setProgramDir(QString());
        QDir::setCurrent(oldCwd);
        if (stored.size() != kFiles || app->calls < kFiles) {
            state.SkipWithError(qPrintable(
                QStringLiteral("%1 files stored in %2 calls").arg(stored.size()).arg(app->calls)));
            return;
        }
        state.SetIterationTime(r.seconds);
        g_last = r;
    }
    state.counters["ratio"] = g_last.seconds / kFloorSeconds;
    state.counters["hold_ms"] = g_last.maxHoldMs;
    state.counters["mean_hold_ms"] = g_last.meanHoldMs;
    state.counters["gap_ms"] = g_last.minGapMs;
    state.counters["peak_MB"] = g_last.peakMb;
    state.counters["idle_MB"] = g_last.idleMb;
}

BENCHMARK(BM_BacklogDownload)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    startServer();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server().process.kill();
    server().process.waitForFinished(5000);
    if (g_last.seconds > 0) {
        std::printf("first reply read %.0f ms after the backlog pass began; closest two replies "
                    "read %.2f ms apart; mean window-thread hold %.2f ms, %d of %d over 5 ms; "
                    "load average %s\n",
                    g_last.firstReadMs, g_last.minGapMs, g_last.meanHoldMs, g_last.longHolds,
                    kFiles, qPrintable(QString::fromLatin1([] {
                        QFile f(QStringLiteral("/proc/loadavg"));
                        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
                    }())));
        std::printf("(download)/(floor) = %.3f, longest window-thread hold = %.1f ms, "
                    "peak resident = %.0f MB (idle %.0f MB)\n",
                    g_last.seconds / kFloorSeconds, g_last.maxHoldMs, g_last.peakMb, g_last.idleMb);
    }
    return 0;
}
