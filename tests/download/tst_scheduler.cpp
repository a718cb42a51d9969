/*
 * Tests the file manager's download scheduler by driving its two timer handlers by hand against a
 * fake clock. Timer6Timer runs a backlog pass that fills mmDate with minute keys from 09:00 up to
 * the current minute, capped at 15:20, and requests every missing buy and sell file of those
 * minutes. Timer7Timer runs a minute pass that asks for the current minute's pair and lists the
 * key once both files exist. Rig wires a loopback peer, a receiver and the file manager through
 * the frmReceive and frmFileManager globals. takeRequests reads back what reached the peer.
 */
#include "download/uClient.h"
#include "download/uFileManager.h"
#include "download/wireprotocol.h"
#include "loopbackpeer.h"
#include "platform/config.h"
#include "platform/memoview.h"
#include "platform/messages.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <memory>

namespace wire = qv::wire;
using qvtest::LoopbackPeer;

namespace
{

// Builds the key as date plus "_" plus hour and minute, so every second of one minute shares a
// key; 10:05:30 and 10:05:59 both end in "_1005".
QString keyAt(const QDateTime &t)
{
    return t.date().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') +
           t.time().toString(QStringLiteral("HHmm"));
}

// Keys of count minutes from first on.
QStringList keysFrom(const QDateTime &first, int count)
{
    QStringList keys;
    // Steps by whole minutes with addSecs, so a run that crosses midnight moves to the next date;
    // starting at 09:00 with count 66 ends at 10:05.
    for (int i = 0; i < count; ++i) {
        keys << keyAt(first.addSecs(60 * i));
    }
    return keys;
}

// A receiver connected to a scripted peer and a scheduler whose timers are
// stopped, so the test drives every tick; the clock stands at start.
struct Rig {
    qvtest::Sandbox sandbox;
    LoopbackPeer peer;
    qv::MessageRecorder messages;
    std::unique_ptr<TfrmReceive> receiver;
    std::unique_ptr<TfrmFileManager> frm;
    // Position handed to qvtest::takeRequestNames on each call, starting at 0 so the first call
    // sees every request from construction on.
    qsizetype taken = 0;

    // The config is set before the receiver is built so the receiver uses the loopback peer's
    // port. The globals are set because the scheduler and TickingSink reach the forms through
    // them.
    explicit Rig(const QDateTime &start, bool stopTimers = true) : sandbox(start)
    {
        qv::Config config;
        config.fileServerPort = peer.port();
        qv::setConfig(config);
        receiver = std::make_unique<TfrmReceive>();
        frmReceive = receiver.get();
        frm = std::make_unique<TfrmFileManager>();
        frmFileManager = frm.get();
        if (stopTimers) {
            frm->Timer6->stop();
            frm->Timer7->stop();
        }
    }
    // Clears the globals before the members are destroyed, so nothing reached through them points
    // at a freed form.
    ~Rig()
    {
        frmFileManager = nullptr;
        frmReceive = nullptr;
    }

    // The keys the scheduler has listed so far, one per line of mmDate.
    QStringList dateLines() const { return frm->mmDate->lines().toStringList(); }
    void addDataFile(const QString &name)
    {
        // Only the name matters for presence here, so the file gets a single byte.
        qvtest::writeFile(sandbox.dataDir() + QLatin1Char('/') + name, "x");
    }

    // The names requested since the last call, in order. A marker request
    // sent now tells when every earlier request has reached the peer.
    QStringList takeRequests()
    {
        // The marker goes through the same global request path as the scheduler's own requests, so
        // it reaches the peer after them.
        RequestDataFile(QStringLiteral("marker"), nullptr);
        return qvtest::takeRequestNames(peer, taken, QStringLiteral("marker"));
    }
};

} // namespace

class SchedulerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void backlogRequestsEveryMissingFileOfTheDaySoFar_data();
    void backlogRequestsEveryMissingFileOfTheDaySoFar();
    void minutePassAsksForTheCurrentPair_data();
    void minutePassAsksForTheCurrentPair();
    void presentFilesAreNotRequested();
    void onlyARegularFileCountsAsPresent_data();
    void onlyARegularFileCountsAsPresent();
    void keyJoinsListOnceBothFilesArrived();
    void filesArrivingAfterTheirMinuteAreNeitherListedNorAskedFor();
    void messageBoxInsideBacklogDoesNotStartItAgain();
    void timersDriveThePassesFromCreation();
};

void SchedulerTest::backlogRequestsEveryMissingFileOfTheDaySoFar_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<int>("keys");
    // 09:00 through 10:05 inclusive is 65 minutes after 09:00 plus the first, so 66 keys.
    QTest::newRow("10:05:30 gives 09:00 to 10:05") << QTime(10, 5, 30) << 66;
    QTest::newRow("09:00:00 gives 09:00") << QTime(9, 0) << 1;
    // The list stops at 15:20: 6 hours 20 minutes after 09:00 is 380 minutes, plus 09:00 itself,
    // giving 381 keys.
    QTest::newRow("15:20:10 gives the whole day") << QTime(15, 20, 10) << 381;
    QTest::newRow("15:21:00 gives the whole day") << QTime(15, 21) << 381;
    QTest::newRow("23:59 gives the whole day") << QTime(23, 59) << 381;
    // Before 09:00 the backlog lists nothing and requests nothing.
    QTest::newRow("08:59:30 gives none") << QTime(8, 59, 30) << 0;
}

void SchedulerTest::backlogRequestsEveryMissingFileOfTheDaySoFar()
{
    QFETCH(QTime, start);
    QFETCH(int, keys);
    Rig rig(QDateTime(QDate::currentDate(), start));
    QCOMPARE(rig.frm->gOne, 0);
    // A minute pass before the backlog has run sends nothing, even at times when it would
    // otherwise ask.
    rig.frm->Timer7Timer(); // nothing before the backlog has run
    QCOMPARE(rig.takeRequests(), QStringList());

    rig.frm->Timer6Timer();
    const QStringList expected = keysFrom(QDateTime(QDate::currentDate(), QTime(9, 0)), keys);
    QCOMPARE(rig.dateLines(), expected);
    // Every listed key is requested as a pair, in key order, because no data file exists yet.
    QCOMPARE(rig.takeRequests(), qvtest::pairNames(expected));
    // The test expects gOne to go from 0 to 1 once the backlog has run.
    QCOMPARE(rig.frm->gOne, 1);

    rig.frm->Timer6Timer(); // the backlog runs once
    QCOMPARE(rig.takeRequests(), QStringList());
    QCOMPARE(rig.dateLines().size(), keys);
    // No message may be shown, since every request reached the peer.
    QVERIFY(rig.messages.entries().isEmpty());
}

void SchedulerTest::minutePassAsksForTheCurrentPair_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("tick");
    QTest::addColumn<QStringList>("expected");
    const QDate today = QDate::currentDate();
    auto at = [today](int h, int m, int s) { return QDateTime(today, QTime(h, m, s)); };
    QTest::newRow("before nine, the current minute")
        << at(8, 59, 30) << at(8, 59, 30) << QStringList{keyAt(at(8, 59, 0))};
    QTest::newRow("09:00 from 09:00:00")
        << at(8, 59, 30) << at(9, 0, 0) << QStringList{keyAt(at(9, 0, 0))};
    // 10:05 is already covered by the backlog that ran at 10:05:30, so the minute pass leaves it
    // alone.
    QTest::newRow("backlog minute left alone") << at(10, 5, 30) << at(10, 5, 59) << QStringList();
    QTest::newRow("next minute from 10:06:00")
        << at(10, 5, 30) << at(10, 6, 0) << QStringList{keyAt(at(10, 6, 0))};
    // A backlog started at 15:19:50 ends at 15:19, so 15:20 still falls to the minute pass.
    QTest::newRow("15:20 after a backlog to 15:19")
        << at(15, 19, 50) << at(15, 20, 59) << QStringList{keyAt(at(15, 20, 0))};
    QTest::newRow("15:20 already in the backlog")
        << at(15, 20, 10) << at(15, 20, 50) << QStringList();
    // After 15:20 the minute pass asks for nothing, as the backlog also stops there.
    QTest::newRow("nothing from 15:21") << at(15, 19, 50) << at(15, 21, 0) << QStringList();
    QTest::newRow("nothing at 23:59") << at(15, 19, 50) << at(23, 59, 0) << QStringList();
    const QDateTime midnight(today.addDays(1), QTime(0, 0));
    // At the day change the minute pass asks for the new day's 00:00 pair, and the list keeps the
    // previous day's backlog unchanged.
    QTest::newRow("new day from midnight, no new backlog")
        << at(23, 59, 0) << midnight << QStringList{keyAt(midnight)};
}

void SchedulerTest::minutePassAsksForTheCurrentPair()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, tick);
    QFETCH(QStringList, expected);
    Rig rig(start);
    rig.frm->Timer6Timer();
    // Drains the backlog's requests so only the minute pass's requests are compared below.
    rig.takeRequests();
    const QStringList backlog = rig.dateLines();

    rig.sandbox.clock().setNow(tick);
    rig.frm->Timer7Timer();
    QCOMPARE(rig.takeRequests(), qvtest::pairNames(expected));
    rig.frm->Timer7Timer(); // and again on every tick while the files are missing
    QCOMPARE(rig.takeRequests(), qvtest::pairNames(expected));
    // The files never arrive, so the minute pass adds no key to the list.
    QCOMPARE(rig.dateLines(), backlog);
}

void SchedulerTest::presentFilesAreNotRequested()
{
    const QDate today = QDate::currentDate();
    {
        Rig rig(QDateTime(today, QTime(10, 5, 30)));
        // All 132 files of the 66 keys exist, so the backlog lists every key yet requests none.
        for (const QString &name : qvtest::pairNames(keysFrom(QDateTime(today, QTime(9, 0)), 66))) {
            rig.addDataFile(name);
        }
        rig.frm->Timer6Timer();
        QCOMPARE(rig.takeRequests(), QStringList());
        QCOMPARE(rig.dateLines().size(), 66);
    }
    {
        // At 09:01:10 the backlog covers 09:00 and 09:01; one file of each pair is present.
        Rig rig(QDateTime(today, QTime(9, 1, 10)));
        const QStringList keys = keysFrom(QDateTime(today, QTime(9, 0)), 2);
        rig.addDataFile(QStringLiteral("S") + keys[0] + QStringLiteral(".dat"));
        rig.addDataFile(QStringLiteral("B") + keys[1] + QStringLiteral(".dat"));
        rig.frm->Timer6Timer();
        // Requests follow key order with buy before sell, so the missing buy of 09:00 comes before
        // the missing sell of 09:01.
        QCOMPARE(rig.takeRequests(),
                 (QStringList{QStringLiteral("B") + keys[0] + QStringLiteral(".dat"),
                              QStringLiteral("S") + keys[1] + QStringLiteral(".dat")}));
    }
}

void SchedulerTest::onlyARegularFileCountsAsPresent_data()
{
    QTest::addColumn<QString>("entry");
    // Each row puts something that is not a regular file under the buy name: a directory, a
    // symlink to a file outside the data directory, or a symlink whose target does not exist.
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("a link to a file outside") << QStringLiteral("link");
    QTest::newRow("a link to nothing") << QStringLiteral("dangling");
}

void SchedulerTest::onlyARegularFileCountsAsPresent()
{
    QFETCH(QString, entry);
    const QDate today = QDate::currentDate();
    Rig rig(QDateTime(today, QTime(9, 0, 10)));
    const QString key = keyAt(QDateTime(today, QTime(9, 0)));
    const QString buy = QStringLiteral("B") + key + QStringLiteral(".dat");
    const QString buyPath = rig.sandbox.dataDir() + QLatin1Char('/') + buy;
    rig.addDataFile(QStringLiteral("S") + key + QStringLiteral(".dat"));
    const QString outside = rig.sandbox.filePath(QStringLiteral("outside.dat"));
    qvtest::writeFile(outside, "x");
    // Returns whether the entry could be created, so the test stops if the platform refuses links.
    auto makeEntry = [&](const QString &path) {
        if (entry == QStringLiteral("folder")) {
            return QDir().mkpath(path);
        }
        return QFile::link(
            entry == QStringLiteral("link") ? outside : outside + QStringLiteral(".none"), path);
    };
    QVERIFY(makeEntry(buyPath));

    rig.frm->Timer6Timer();
    // The entry does not count as present, so only the buy file is requested.
    QCOMPARE(rig.takeRequests(), QStringList{buy});
    rig.frm->Timer7Timer(); // the backlog minute is done with

    // The next minute's pair: the same entry under its buy name keeps the key
    // out of the list, and it is asked for again on every tick.
    rig.sandbox.clock().setNow(QDateTime(today, QTime(9, 1, 5)));
    const QString next = keyAt(rig.sandbox.clock().now());
    const QString nextBuy = QStringLiteral("B") + next + QStringLiteral(".dat");
    QVERIFY(makeEntry(rig.sandbox.dataDir() + QLatin1Char('/') + nextBuy));
    rig.addDataFile(QStringLiteral("S") + next + QStringLiteral(".dat"));
    rig.frm->Timer7Timer();
    rig.frm->Timer7Timer();
    // Two ticks give two requests for the same buy file, since the entry never counts as present.
    QCOMPARE(rig.takeRequests(), (QStringList{nextBuy, nextBuy}));
    QVERIFY(!rig.dateLines().contains(next));
}

void SchedulerTest::keyJoinsListOnceBothFilesArrived()
{
    const QDate today = QDate::currentDate();
    Rig rig(QDateTime(today, QTime(10, 5, 30)));
    rig.frm->Timer6Timer();
    rig.takeRequests();
    rig.sandbox.clock().setNow(QDateTime(today, QTime(10, 6, 5)));
    const QString key = keyAt(rig.sandbox.clock().now());
    const QString buy = QStringLiteral("B") + key + QStringLiteral(".dat");
    // Only the sell file of 10:06 is present.
    rig.addDataFile(QStringLiteral("S") + key + QStringLiteral(".dat"));

    rig.frm->Timer7Timer();
    QCOMPARE(rig.takeRequests(), QStringList{buy}); // only the missing buy file
    QVERIFY(!rig.dateLines().contains(key));

    // The peer answers the request; QTRY_VERIFY spins the event loop until the receiver has
    // written the file.
    rig.peer.send(wire::fileReply(buy, "content")); // the receiver stores it
    QTRY_VERIFY(QFile::exists(rig.sandbox.dataDir() + QLatin1Char('/') + buy));
    rig.frm->Timer7Timer();
    QCOMPARE(rig.takeRequests(), QStringList());
    // The 66 backlog keys plus 10:06 make 67, and the new key is appended at the end.
    QCOMPARE(rig.dateLines().size(), 67);
    QCOMPARE(rig.dateLines().last(), key);
    // A further tick neither requests again nor lists the key a second time.
    rig.frm->Timer7Timer();
    QCOMPARE(rig.takeRequests(), QStringList());
    QCOMPARE(rig.dateLines().size(), 67);
}

void SchedulerTest::filesArrivingAfterTheirMinuteAreNeitherListedNorAskedFor()
{
    const QDate today = QDate::currentDate();
    Rig rig(QDateTime(today, QTime(10, 5, 30)));
    rig.frm->Timer6Timer();
    rig.takeRequests();
    const QString late = keyAt(QDateTime(today, QTime(10, 6, 0)));
    rig.sandbox.clock().setNow(QDateTime(today, QTime(10, 6, 5)));
    rig.frm->Timer7Timer();
    // At 10:06:05 the minute pass asks for the 10:06 pair.
    QCOMPARE(rig.takeRequests(), qvtest::pairNames({late}));

    rig.sandbox.clock().setNow(QDateTime(today, QTime(10, 7, 0)));
    for (const QString &name : qvtest::pairNames({late})) {
        rig.addDataFile(name);
    }
    rig.frm->Timer7Timer();
    // Once the clock has reached 10:07, only the 10:07 pair is asked for, and the 10:06 key stays
    // off the list although its files now exist.
    QCOMPARE(rig.takeRequests(), qvtest::pairNames({keyAt(rig.sandbox.clock().now())}));
    QVERIFY(!rig.dateLines().contains(late));
    QCOMPARE(rig.dateLines().size(), 66);
}

namespace
{

// Stands for a modal message box: while it is "open", timer ticks come in.
class TickingSink : public qv::MessageSink
{
public:
    // Installs itself as the message sink and keeps the previous sink, which the destructor puts
    // back.
    TickingSink() : m_previous(qv::setMessageSink(this)) {}
    ~TickingSink() override { qv::setMessageSink(m_previous); }
    // Records only texts of kind Message, then runs both timer handlers re-entrantly, the way
    // ticks arrive while a modal box is open.
    void show(qv::MessageKind kind, const QString &text) override
    {
        if (kind == qv::MessageKind::Message) {
            shown << text;
        }
        // The global is null outside a test's form lifetime, so ticks are skipped then.
        if (frmFileManager) {
            frmFileManager->Timer6Timer();
            frmFileManager->Timer7Timer();
        }
    }
    QStringList shown;

private:
    qv::MessageSink *m_previous;
};

} // namespace

void SchedulerTest::messageBoxInsideBacklogDoesNotStartItAgain()
{
    qvtest::Sandbox sandbox(QDateTime(QDate::currentDate(), QTime(10, 5, 30)));
    // The sink is installed before the forms exist so every message they show goes through it.
    TickingSink sink;
    qv::Config config;
    // The file server port is closed, so each request fails and shows an error, which re-enters
    // both passes through the sink.
    config.fileServerPort = qvtest::closedPort();
    qv::setConfig(config);
    TfrmReceive receiver; // its connect fails: every request fails
    frmReceive = &receiver;
    TfrmFileManager frm;
    frmFileManager = &frm;
    frm.Timer6->stop();
    frm.Timer7->stop();

    frm.Timer6Timer();
    // The re-entered backlog did not run again: the list still holds exactly 66 keys and gOne is
    // 1.
    QCOMPARE(frm.mmDate->lines().count(), 66);
    QCOMPARE(frm.gOne, 1);
    // Only one Message-kind text is recorded for the failing requests.
    QCOMPARE(sink.shown, QStringList{QStringLiteral("Error sending file request: Not connected.")});

    frmFileManager = nullptr;
    frmReceive = nullptr;
}

void SchedulerTest::timersDriveThePassesFromCreation()
{
    const QDate today = QDate::currentDate();
    // The timers are left running so the passes are triggered by the form's own timers.
    Rig rig(QDateTime(today, QTime(8, 59, 30)), false);
    QVERIFY(rig.frm->isHidden());
    QVERIFY(rig.frm->mmDate->isHidden());
    // Both timers are expected to fire every 100 ms.
    QCOMPARE(rig.frm->Timer6->interval(), 100);
    QCOMPARE(rig.frm->Timer7->interval(), 100);
    QTRY_COMPARE(rig.frm->gOne, 1);
    // At 08:59:30 the backlog lists nothing, so the first bytes the peer sees are the minute
    // pass's request for the 08:59 buy file: the request tag followed by the encoded name.
    const QByteArray first =
        QByteArray(wire::kRequestTag) +
        wire::encodeNameField(QStringLiteral("B") + keyAt(rig.sandbox.clock().now()) +
                              QStringLiteral(".dat"));
    QTRY_VERIFY(rig.peer.received().startsWith(first));
}

// QTEST_MAIN supplies main, and including the moc output is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(SchedulerTest)
#include "tst_scheduler.moc"
