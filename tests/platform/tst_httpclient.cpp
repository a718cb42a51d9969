/*
 * Runs the blocking httpPerform against local servers: three HTTPS servers with their own
 * certificates, a server that accepts but stays silent, and a plain HTTP server. initTestCase
 * starts the HTTPS servers once, and the cases pick one by name. They check which servers pass the
 * handshake given a trust store file and an optional extra CA file, the message for a missing CA
 * file, that a silent server ends in a timeout error, and that a scheme outside request.protocols
 * throws before anything reaches the server.
 */
#include "httppeer.h"
#include "httpspeer.h"
#include "platform/errors.h"
#include "platform/httpclient.h"
#include "silentpeer.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The blocking HTTP(S) client against real servers on loopback.
class HttpClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void extraCaAddsToTheTrustStore_data();
    void extraCaAddsToTheTrustStore();
    void unreadableExtraCaNamesTheFile();
    void silentServerEndsAtTheTimeOut_data();
    void silentServerEndsAtTheTimeOut();
    void schemeOutsideTheAllowedOnesSendsNothing();

private:
    // storePeer's certificate stands in for the system's store; extraPeer's is
    // the extra file; otherPeer's is in neither.
    std::unique_ptr<qvtest::HttpsPeer> m_storePeer;
    std::unique_ptr<qvtest::HttpsPeer> m_extraPeer;
    std::unique_ptr<qvtest::HttpsPeer> m_otherPeer;
};

void HttpClientTest::initTestCase()
{
    // Each server answers 200 with its own name as the body, so the body shows which server was
    // reached.
    m_storePeer = std::make_unique<qvtest::HttpsPeer>(200, "store");
    m_extraPeer = std::make_unique<qvtest::HttpsPeer>(200, "extra");
    m_otherPeer = std::make_unique<qvtest::HttpsPeer>(200, "other");
    // A failed QVERIFY in initTestCase skips every later case in the suite.
    QVERIFY(m_storePeer->isListening() && m_extraPeer->isListening() && m_otherPeer->isListening());
}

void HttpClientTest::extraCaAddsToTheTrustStore_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("withExtra");
    QTest::addColumn<QByteArray>("body"); // empty: the handshake fails
    QTest::newRow("store's server, with extra") << "store" << true << QByteArray("store");
    QTest::newRow("extra's server") << "extra" << true << QByteArray("extra");
    QTest::newRow("store's server, no extra") << "store" << false << QByteArray("store");
    // Without the extra file only the store's certificate is trusted, so this handshake fails.
    QTest::newRow("extra's server, no extra") << "extra" << false << QByteArray();
    // This certificate is in neither file, so the extra file does not help.
    QTest::newRow("server in neither") << "other" << true << QByteArray();
}

void HttpClientTest::extraCaAddsToTheTrustStore()
{
    QFETCH(QString, peer);
    QFETCH(bool, withExtra);
    QFETCH(QByteArray, body);
    qvtest::HttpsPeer *target = peer == "store"   ? m_storePeer.get()
                                : peer == "extra" ? m_extraPeer.get()
                                                  : m_otherPeer.get();
    qv::HttpRequest request;
    request.url = target->url("/x");
    // The store server's CA file takes the place of the system store, so only it and the optional
    // extra file decide the handshake.
    request.trustStoreFile = m_storePeer->caFile();
    if (withExtra) {
        request.extraCaFile = m_extraPeer->caFile();
    }
    try {
        const qv::HttpResponse response = qv::httpPerform(request);
        // Reaching here means the request succeeded, which fails the rows that expect a failed
        // handshake.
        QVERIFY2(!body.isEmpty(), "the handshake should have failed");
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, body);
    } catch (const qv::Error &e) {
        // An error is right only for rows with an empty body; otherwise its message is reported.
        QVERIFY2(body.isEmpty(), qPrintable(e.message()));
    }
}

void HttpClientTest::unreadableExtraCaNamesTheFile()
{
    // The directory exists but the file is never created, so the path is sure to be missing.
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.pem");
    qv::HttpRequest request;
    request.url = m_extraPeer->url("/x");
    request.extraCaFile = missing;
    try {
        qv::httpPerform(request);
        QFAIL("no error raised");
    } catch (const qv::Error &e) {
        QCOMPARE(e.message(), "Unable to read CA certificates from " + missing + ": no such file");
    }
}

void HttpClientTest::silentServerEndsAtTheTimeOut_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("http: no answer") << "http";
    QTest::newRow("https: no handshake") << "https";
}

void HttpClientTest::silentServerEndsAtTheTimeOut()
{
    QFETCH(QString, scheme);
    qvtest::SilentPeer silent;
    qv::HttpRequest request;
    request.url = scheme + "://" + silent.hostPort() + "/x";
    // The silent peer accepts the connection and never answers, so a time limit must end the
    // request.
    request.connectTimeoutMs = 400;
    request.timeoutMs = 600;
    try {
        qv::httpPerform(request);
        QFAIL("no error raised");
    } catch (const qv::Error &e) {
        // Matches "timeout" or "timed out" in any case; static so the pattern is built once.
        static const QRegularExpression timeOut(QStringLiteral("time(d )?out"),
                                                QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(e.message().contains(timeOut), qPrintable(e.message()));
    }
    // Exactly one connection: the client did not retry after timing out.
    QCOMPARE(silent.accepted(), 1);
}

void HttpClientTest::schemeOutsideTheAllowedOnesSendsNothing()
{
    qvtest::HttpPeer plain(200, "body");
    qv::HttpRequest request;
    // A POST with a body over http while only https is allowed must throw.
    request.method = "POST";
    request.body = "secret";
    request.url = "http://" + plain.hostPort() + "/x";
    request.protocols = "https";
    QVERIFY_THROWS_EXCEPTION(qv::Error, qv::httpPerform(request));
    // The server saw no request, so the refusal came before anything was sent.
    QVERIFY(plain.requests().isEmpty());
}

QTEST_GUILESS_MAIN(HttpClientTest)
#include "tst_httpclient.moc"
