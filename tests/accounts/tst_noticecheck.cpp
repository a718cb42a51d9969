/*
 * Drives qv::checkNoticeAndOpen against local peers: an HttpPeer answering with a chosen status
 * and body, a SilentPeer that accepts connections and never replies, and a port with nothing
 * listening. Every call is one GET of the check page. The notice page is opened over https only
 * when the body is exactly EXISTS; UrlRecorder captures what would be opened. A failure raises
 * qv::Error and opens nothing, within the time-out set in qv::Config.
 */
#include "accounts/noticecheck.h"
#include "httppeer.h"
#include "platform/config.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/urlopener.h"
#include "silentpeer.h"

#include <QElapsedTimer>
#include <QTest>

class NoticeCheckTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensNoticePageOnlyForExactExists_data();
    void opensNoticePageOnlyForExactExists();
    void failureRaisesAndOpensNothing_data();
    void failureRaisesAndOpensNothing();
    void silentServerHoldsTheCheckOnlyAFewSeconds();
};

void NoticeCheckTest::opensNoticePageOnlyForExactExists_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("opens");
    QTest::newRow("EXISTS") << QByteArray("EXISTS") << true;
    // Only the exact bytes count: a trailing line break, another case, a leading blank or an empty
    // body all open nothing.
    QTest::newRow("trailing line break") << QByteArray("EXISTS\r\n") << false;
    QTest::newRow("lower case") << QByteArray("exists") << false;
    QTest::newRow("leading blank") << QByteArray(" EXISTS") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("other text") << QByteArray("NONE") << false;
}

void NoticeCheckTest::opensNoticePageOnlyForExactExists()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, opens);
    qvtest::HttpPeer peer(200, body);
    qv::UrlRecorder urls;

    qv::checkNoticeAndOpen(peer.hostPort());

    // Exactly one request line, which shows that the check is never retried.
    QCOMPARE(peer.requests(), QStringList{"GET /community/notice_check.asp HTTP/1.1"});
    const QList<QUrl> expected =
        opens ? QList<QUrl>{QUrl("https://" + peer.hostPort() + "/community/notice.asp")}
              : QList<QUrl>{};
    QCOMPARE(urls.urls(), expected);
}

void NoticeCheckTest::failureRaisesAndOpensNothing_data()
{
    QTest::addColumn<int>("status"); // 0: nothing listens; -1: a server that never answers
    QTest::addColumn<QString>("error");
    QTest::newRow("server unreachable") << 0 << "";
    QTest::newRow("server accepts and never answers") << -1 << "";
    QTest::newRow("not found") << 404 << "HTTP/1.1 404 Not Found";
    QTest::newRow("server error") << 500 << "HTTP/1.1 500 Internal Server Error";
}

void NoticeCheckTest::failureRaisesAndOpensNothing()
{
    QFETCH(int, status);
    QFETCH(QString, error);
    qvtest::HttpPeer peer(status, "EXISTS");
    qvtest::SilentPeer silent;
    // Picks the target by status: a positive status uses the answering peer, 0 uses the closed
    // port, and -1 uses the silent peer.
    const QString host = status > 0 ? peer.hostPort()
                         : status == 0
                             ? QStringLiteral("127.0.0.1:%1").arg(qvtest::HttpPeer::closedPort())
                             : silent.hostPort();
    // The 250 ms time-out keeps the silent case short; a fresh Config leaves every other setting
    // at its default.
    constexpr int timeoutMs = 250;
    qv::Config c;
    c.noticeRequestTimeoutMs = timeoutMs;
    qv::setConfig(c);
    qv::UrlRecorder urls;
    QElapsedTimer clock;
    clock.start();
    try {
        qv::checkNoticeAndOpen(host);
        QFAIL("no error raised");
    } catch (const qv::Error &e) {
        if (error.isEmpty()) {
            QVERIFY2(!e.message().isEmpty(), "a transport failure says what failed");
        } else {
            QCOMPARE(e.message(), error);
        }
    }
    // Gives up within a generous bound of its configured time-out.
    QVERIFY2(clock.elapsed() < 10 * timeoutMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(urls.urls().isEmpty());
    // Only the -1 case should reach the silent peer, and it should be reached once.
    QCOMPARE(silent.accepted(), status < 0 ? 1 : 0);
    qv::setConfig(qv::Config{});
}

// The login window appears only after the check: as configured for use, a
// server that never answers holds it a few seconds, well short of the 30 s the
// SMS request may take.
void NoticeCheckTest::silentServerHoldsTheCheckOnlyAFewSeconds()
{
    qvtest::SilentPeer silent;
    // Default settings here, so this times the time-out in use: a silent server must release the
    // check within 15000 ms.
    qv::setConfig(qv::Config{});
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(qv::Error, qv::checkNoticeAndOpen(silent.hostPort()));
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(silent.accepted(), 1);
}

QTEST_GUILESS_MAIN(NoticeCheckTest)
#include "tst_noticecheck.moc"
