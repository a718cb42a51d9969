#include "accounts/smsrequest.h"
#include "httppeer.h"
#include "httpspeer.h"
#include "platform/config.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "silentpeer.h"
#include "testenv.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>
#include <cerrno>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

static const QString kKey = QStringLiteral("NCSAYU7YDBXYORXC");
static const QString kSecret = QStringLiteral("V2ZSKBNQR5XMBJJ0LYMYX6VJ8M0KH1A3");
static const QString kSender = QStringLiteral("0212345678");

// The text of the error that sending a code raises; empty when none is raised.
static QString sendError()
{
    try {
        qv::SendSMS("01012345678", "123456", "Your verification code is ");
    } catch (const qv::Error &e) {
        return e.message();
    }
    return {};
}

// The signed SMS request against a real HTTPS server on loopback.
class SmsRequestTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void hmacMatchesReferenceVectors_data();
    void hmacMatchesReferenceVectors();
    void dateIsUtcWithoutFraction_data();
    void dateIsUtcWithoutFraction();
    void authorizationSignsDateFollowedBySalt();
    void bodyKeepsMemberOrderAndEscapes_data();
    void bodyKeepsMemberOrderAndEscapes();
    void randomCodeAlwaysHasSixDigits();

    void sendsExactlyTheSignedPostAndBody();
    void secretFromTheFileSignsAsWritten();
    void eachRequestHasItsOwnSaltAndDate();
    void status200CountsAsSentWhateverTheBody_data();
    void status200CountsAsSentWhateverTheBody();
    void otherStatusRaisesWithServiceBody_data();
    void otherStatusRaisesWithServiceBody();
    void transportFailureRaisesWithoutTheSecret_data();
    void transportFailureRaisesWithoutTheSecret();
    void endpointIsCheckedAsTheRequestReadsIt_data();
    void endpointIsCheckedAsTheRequestReadsIt();
    void missingKeyIsNamedBeforeSending_data();
    void missingKeyIsNamedBeforeSending();
    void unusableCaFileIsNamedBeforeSending_data();
    void unusableCaFileIsNamedBeforeSending();

private:
    std::unique_ptr<qvtest::HttpsPeer> m_peer;
    std::unique_ptr<qvtest::Sandbox> m_sandbox;
};

void SmsRequestTest::initTestCase()
{
    m_peer = std::make_unique<qvtest::HttpsPeer>();
    QVERIFY2(m_peer->isListening(), "HTTPS test server");
}

void SmsRequestTest::init()
{
    m_sandbox = std::make_unique<qvtest::Sandbox>(
        QDateTime(QDate(2025, 3, 31), QTime(8, 59, 59), QTimeZone(9 * 3600)));
    m_peer->setReply(200, R"({"statusCode":"2000"})");
    qv::Config c;
    c.smsEndpoint = m_peer->url("/messages/v4/send");
    c.smsApiKey = kKey;
    c.smsApiSecret = kSecret;
    c.smsSender = kSender;
    c.smsCaFile = m_peer->caFile();
    qv::setConfig(c);
}

void SmsRequestTest::cleanup()
{
    qv::setConfig(qv::Config{});
    m_sandbox.reset();
}

void SmsRequestTest::hmacMatchesReferenceVectors_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("mac");
    QTest::newRow("RFC 4231 case 1") << "Hi There" << QString(20, QChar(0x0b))
                                     << "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7";
    QTest::newRow("RFC 4231 case 2") << "what do ya want for nothing?" << "Jefe"
                                     << "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843";
    QTest::newRow("empty message and key")
        << "" << "" << "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad";
    QTest::newRow("key taken as UTF-8") << "2025-03-30T23:59:59Z42" << "키"
                                        << "aac5fd62dd1df4018fb5018cc710dc8fc60981d5d58acfe035cb2539ed953d6b";
}

void SmsRequestTest::hmacMatchesReferenceVectors()
{
    QFETCH(QString, message);
    QFETCH(QString, key);
    QFETCH(QString, mac);
    QCOMPARE(qv::CalculateHMACSHA256(message, key), mac);
}

void SmsRequestTest::dateIsUtcWithoutFraction_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("date");
    QTest::newRow("nine hours ahead, day before in UTC")
        << QDateTime(QDate(2025, 3, 31), QTime(8, 59, 59), QTimeZone(9 * 3600))
        << "2025-03-30T23:59:59Z";
    QTest::newRow("milliseconds dropped")
        << QDateTime(QDate(2025, 3, 31), QTime(9, 0, 0, 999), QTimeZone(9 * 3600))
        << "2025-03-31T00:00:00Z";
    QTest::newRow("behind UTC, next year")
        << QDateTime(QDate(2025, 12, 31), QTime(20, 5, 7), QTimeZone(-5 * 3600))
        << "2026-01-01T01:05:07Z";
    QTest::newRow("Seoul zone") << QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5),
                                             QTimeZone("Asia/Seoul"))
                                << "2025-01-01T18:04:05Z";
}

void SmsRequestTest::dateIsUtcWithoutFraction()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, date);
    QCOMPARE(qv::smsDateText(time), date);
}

void SmsRequestTest::authorizationSignsDateFollowedBySalt()
{
    const QString date = QStringLiteral("2025-03-30T23:59:59Z");
    for (const QString &salt : {QStringLiteral("42"), QStringLiteral("0")}) {
        const QString signature = qv::CalculateHMACSHA256(date + salt, kSecret);
        QCOMPARE(signature.size(), 64);
        QCOMPARE(qv::smsAuthorization(kKey, kSecret, date, salt),
                 ("HMAC-SHA256 apiKey=" + kKey + ", date=" + date + ", salt=" + salt +
                  ", signature=" + signature)
                     .toUtf8());
    }
}

void SmsRequestTest::bodyKeepsMemberOrderAndEscapes_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("verification code")
        << "01012345678" << "Your verification code is 123456"
        << QByteArray(R"({"message":{"to":"01012345678","from":"0212345678",)"
                      R"("text":"Your verification code is 123456","type":"SMS"}})");
    QTest::newRow("phone as given, blanks kept")
        << " 010 1234 " << "x"
        << QByteArray(R"({"message":{"to":" 010 1234 ","from":"0212345678","text":"x","type":"SMS"}})");
    QTest::newRow("quotes, backslash, controls, Hangul")
        << "a\"b\\c" << QString("줄\n\t\x01/") 
        << (QByteArray(R"({"message":{"to":"a\"b\\c","from":"0212345678","text":")") +
            QStringLiteral("줄").toUtf8() + R"(\n\t\u0001/","type":"SMS"}})");
}

void SmsRequestTest::bodyKeepsMemberOrderAndEscapes()
{
    QFETCH(QString, to);
    QFETCH(QString, text);
    QFETCH(QByteArray, body);
    QCOMPARE(qv::smsBody(to, kSender, text), body);
}

void SmsRequestTest::randomCodeAlwaysHasSixDigits()
{
    static const QRegularExpression sixDigits(QStringLiteral("^[1-9][0-9]{5}$"));
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString code = qv::GenerateRandomCode();
        QVERIFY2(sixDigits.match(code).hasMatch(), qPrintable(code));
        seen << code;
    }
    QVERIFY(seen.size() > 1900);
}

void SmsRequestTest::sendsExactlyTheSignedPostAndBody()
{
    const int before = int(m_peer->requests().size());
    qv::SendSMS("01012345678", "654321", "Your verification code is ");
    const QList<qvtest::ReceivedRequest> requests = m_peer->requests();
    QCOMPARE(requests.size(), before + 1);
    const qvtest::ReceivedRequest r = requests.last();

    QCOMPARE(r.requestLine, QByteArray("POST /messages/v4/send HTTP/1.1"));
    QCOMPARE(r.headerCount("Content-Type"), 1);
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(r.headerCount("Authorization"), 1);
    QCOMPARE(r.body, QByteArray(R"({"message":{"to":"01012345678","from":"0212345678",)"
                                R"("text":"Your verification code is 654321","type":"SMS"}})"));

    static const QRegularExpression auth(QStringLiteral(
        "^HMAC-SHA256 apiKey=([^,]*), date=([^,]*), salt=(0|[1-9][0-9]{0,5}), "
        "signature=([0-9a-f]{64})$"));
    const auto m = auth.match(QString::fromUtf8(r.header("Authorization")));
    QVERIFY2(m.hasMatch(), r.header("Authorization").constData());
    QCOMPARE(m.captured(1), kKey);
    QCOMPARE(m.captured(2), QStringLiteral("2025-03-30T23:59:59Z"));
    QCOMPARE(m.captured(4), qv::CalculateHMACSHA256(m.captured(2) + m.captured(3), kSecret));

    // The secret only keys the signature; it never travels.
    for (const auto &h : r.headers) {
        QVERIFY(!h.second.contains(kSecret.toUtf8()));
    }
    QVERIFY(!r.body.contains(kSecret.toUtf8()));
}

// A secret and an endpoint holding the characters an INI reader might take
// apart reach the request as written in quorvent.ini: the signature checks
// out under the written secret with OpenSSL's HMAC, not the program's own.
void SmsRequestTest::secretFromTheFileSignsAsWritten()
{
    const QByteArray secret = R"("S,e\c;r#e@t=1 x")";
    const QString config = m_sandbox->filePath(QStringLiteral("quorvent.ini"));
    qvtest::writeConfig(
        config,
        qvtest::requiredConfigKeys() +
            qvtest::ConfigKeys{{"sms/endpoint", m_peer->url("/messages/v4/send?to=a,b").toUtf8()},
                               {"sms/api_key", kKey.toUtf8()},
                               {"sms/api_secret", "  " + secret + " "},
                               {"sms/sender", kSender.toUtf8()},
                               {"sms/ca_file", m_peer->caFile().toUtf8()}});
    qv::setConfig(qv::Config::load(config));
    const int before = int(m_peer->requests().size());
    qv::SendSMS("01012345678", "654321", "Your verification code is ");
    QCOMPARE(int(m_peer->requests().size()), before + 1);
    const qvtest::ReceivedRequest r = m_peer->requests().last();
    QCOMPARE(r.requestLine, QByteArray("POST /messages/v4/send?to=a,b HTTP/1.1"));

    static const QRegularExpression auth(
        QStringLiteral("date=([^,]*), salt=([0-9]+), signature=([0-9a-f]{64})$"));
    const auto m = auth.match(QString::fromUtf8(r.header("Authorization")));
    QVERIFY2(m.hasMatch(), r.header("Authorization").constData());
    const QByteArray signed_ = (m.captured(1) + m.captured(2)).toUtf8();
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    QVERIFY(HMAC(EVP_sha256(), secret.constData(), int(secret.size()),
                 reinterpret_cast<const unsigned char *>(signed_.constData()),
                 size_t(signed_.size()), mac, &macLength));
    QCOMPARE(m.captured(3).toLatin1(),
             QByteArray(reinterpret_cast<const char *>(mac), int(macLength)).toHex());
}

void SmsRequestTest::eachRequestHasItsOwnSaltAndDate()
{
    static const QRegularExpression parts(QStringLiteral("date=([^,]*), salt=([0-9]+)"));
    QStringList dates;
    QSet<QString> salts;
    for (int i = 0; i < 4; ++i) {
        qv::SendSMS("01012345678", "111111", "Your password is ");
        const auto m = parts.match(QString::fromUtf8(m_peer->requests().last().header("Authorization")));
        QVERIFY(m.hasMatch());
        dates << m.captured(1);
        salts << m.captured(2);
        m_sandbox->clock().advanceMs(61000);
    }
    QCOMPARE(dates, (QStringList{"2025-03-30T23:59:59Z", "2025-03-31T00:01:00Z",
                                 "2025-03-31T00:02:01Z", "2025-03-31T00:03:02Z"}));
    QVERIFY(salts.size() > 1);
}

void SmsRequestTest::status200CountsAsSentWhateverTheBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("service's own success") << QByteArray(R"({"statusCode":"2000"})");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("error inside") << QByteArray(R"({"errorCode":"Failure"})");
}

void SmsRequestTest::status200CountsAsSentWhateverTheBody()
{
    QFETCH(QByteArray, body);
    m_peer->setReply(200, body);
    const qsizetype before = m_peer->requests().size();
    qv::SendSMS("01012345678", "123456", "Your password is ");
    QCOMPARE(m_peer->requests().size(), before + 1);
}

void SmsRequestTest::otherStatusRaisesWithServiceBody_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("201") << 201 << QByteArray("created");
    QTest::newRow("202") << 202 << QByteArray(R"({"statusCode":"3000"})");
    QTest::newRow("204 without body") << 204 << QByteArray();
    QTest::newRow("400 service error")
        << 400 << QByteArray(R"({"errorCode":"InvalidPhone","errorMessage":"잘못된 번호"})");
    QTest::newRow("500 empty") << 500 << QByteArray();
}

void SmsRequestTest::otherStatusRaisesWithServiceBody()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_peer->setReply(status, body);
    QCOMPARE(sendError(), QStringLiteral("SMS 전송 실패: ") + QString::fromUtf8(body));
}

void SmsRequestTest::transportFailureRaisesWithoutTheSecret_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("nothing listens") << "closed";
    QTest::newRow("certificate not trusted") << "untrusted";
    QTest::newRow("accepts and never answers") << "silent";
}

void SmsRequestTest::transportFailureRaisesWithoutTheSecret()
{
    QFETCH(QString, service);
    qvtest::SilentPeer silent;
    qv::Config c = qv::config();
    if (service == "closed") {
        c.smsEndpoint = QStringLiteral("https://127.0.0.1:%1/messages/v4/send")
                            .arg(qvtest::HttpPeer::closedPort());
    } else if (service == "untrusted") {
        c.smsCaFile.clear();
    } else {
        c.smsEndpoint = "https://" + silent.hostPort() + "/messages/v4/send";
    }
    c.smsRequestTimeoutMs = 500;
    qv::setConfig(c);
    const int before = int(m_peer->requests().size());
    const QString error = sendError();
    QVERIFY2(!error.isEmpty(), "no error raised");
    QVERIFY(!error.startsWith(QStringLiteral("SMS 전송 실패: ")));
    QVERIFY(!error.contains(kSecret));
    QCOMPARE(int(m_peer->requests().size()), before);
    QCOMPARE(silent.accepted(), service == "silent" ? 1 : 0);
}

// The endpoint is read as the request reads it: what the request could not
// send to is refused before anything goes out. https alone: the phone number,
// the code and the signed header never go out in clear text.
void SmsRequestTest::endpointIsCheckedAsTheRequestReadsIt_data()
{
    QTest::addColumn<QString>("endpoint"); // %1: a plain HTTP server's port; %2: the service's
    QTest::addColumn<QString>("why");      // after "cannot be used: "; empty: sent
    const QString scheme = QStringLiteral("it does not begin with https://");
    const QString host = QStringLiteral("its host is not a name or an IP address");
    const QString port = QStringLiteral("its port is not a number from 1 to 65535");
    QTest::newRow("upper-case HTTPS") << "HTTPS://127.0.0.1:%2/messages/v4/send" << QString();
    QTest::newRow("plain http") << "http://127.0.0.1:%1/messages/v4/send" << scheme;
    QTest::newRow("upper-case HTTP") << "HTTP://127.0.0.1:%1/messages/v4/send" << scheme;
    QTest::newRow("no scheme") << "127.0.0.1:%1/messages/v4/send" << scheme;
    QTest::newRow("other scheme") << "ftp://127.0.0.1:%1/messages/v4/send" << scheme;
    QTest::newRow("https: without slashes") << "https:127.0.0.1:%2/messages/v4/send" << scheme;
    QTest::newRow("https: with one slash") << "https:/127.0.0.1:%2/messages/v4/send" << scheme;
    QTest::newRow("no host") << "https://" << "it names no host";
    QTest::newRow("blank in the host") << "https://sms example.com/send" << host;
    QTest::newRow("comma in the host") << "https://sms,example.com/send" << host;
    QTest::newRow("empty label in the host") << "https://sms..example.com/send" << host;
    QTest::newRow("port 99999") << "https://s.example:99999/send" << port;
    QTest::newRow("port 0") << "https://127.0.0.1:0/messages/v4/send" << port;
}

void SmsRequestTest::endpointIsCheckedAsTheRequestReadsIt()
{
    QFETCH(QString, endpoint);
    QFETCH(QString, why);
    qvtest::HttpPeer plain(200, "{}");
    qv::Config c = qv::config();
    c.path = QStringLiteral("/etc/quorvent/site.ini");
    c.smsEndpoint = QString(endpoint).replace("%1", QString::number(plain.port()))
                        .replace("%2", QString::number(m_peer->port()));
    qv::setConfig(c);
    const int before = int(m_peer->requests().size());
    if (why.isEmpty()) {
        QCOMPARE(sendError(), QString());
        QCOMPARE(int(m_peer->requests().size()), before + 1);
    } else {
        QCOMPARE(sendError(), "Configuration file /etc/quorvent/site.ini: [sms] endpoint = '" +
                                  c.smsEndpoint + "' cannot be used: " + why);
        QCOMPARE(int(m_peer->requests().size()), before);
    }
    QVERIFY(plain.requests().isEmpty());
}

// The start does not need the SMS keys; a request without one names it.
void SmsRequestTest::missingKeyIsNamedBeforeSending_data()
{
    QTest::addColumn<QString>("key"); // emptied; "*": all four blanks
    QTest::addColumn<QString>("expected");
    const QString file = QStringLiteral("Configuration file /etc/quorvent/site.ini: ");
    const QList<QPair<QString, QString>> keys = {
        {"endpoint", "the HTTPS address of the send operation"},
        {"api_key", "the SMS account's API key"},
        {"api_secret", "the SMS account's API secret"},
        {"sender", "the sender number registered with the SMS service"},
    };
    QStringList all;
    for (const auto &[key, what] : keys) {
        const QString text = file + "[sms] " + key + " is missing or empty (" + what + ")";
        QTest::newRow(qPrintable(key)) << key << text;
        all << text;
    }
    QTest::newRow("all four blank") << "*" << all.join(QLatin1Char('\n'));
}

void SmsRequestTest::missingKeyIsNamedBeforeSending()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    qv::Config c = qv::config();
    c.path = QStringLiteral("/etc/quorvent/site.ini");
    for (const auto &[name, value] :
         {std::pair{"endpoint", &c.smsEndpoint}, std::pair{"api_key", &c.smsApiKey},
          std::pair{"api_secret", &c.smsApiSecret}, std::pair{"sender", &c.smsSender}}) {
        if (key == QLatin1String(name) || key == "*") {
            *value = name == key ? QString() : QStringLiteral("  ");
        }
    }
    qv::setConfig(c);
    const int before = int(m_peer->requests().size());
    QCOMPARE(sendError(), expected);
    QCOMPARE(int(m_peer->requests().size()), before);
}

// The extra CA file is loaded as the request loads it, before the connection,
// not in the handshake; a path that cannot be opened, or that an ordinary open
// would wait on, is refused at once.
void SmsRequestTest::unusableCaFileIsNamedBeforeSending_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("no such file") << "gone" << "no such file";
    QTest::newRow("a folder") << "folder" << "it is a folder";
    QTest::newRow("empty") << "empty" << "it is empty";
    QTest::newRow("no PEM certificate") << "text" << "it holds no PEM certificate";
    QTest::newRow("a PEM key, no certificate") << "key" << "it holds no PEM certificate";
    QTest::newRow("a Unix socket: open fails") << "socket" << QString::fromLocal8Bit(strerror(ENXIO));
    QTest::newRow("a FIFO without a writer") << "fifo" << "it is not a regular file";
}

void SmsRequestTest::unusableCaFileIsNamedBeforeSending()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    qv::Config c = qv::config();
    c.path = QStringLiteral("/etc/quorvent/site.ini");
    c.smsCaFile = kind == "folder" ? m_sandbox->path() : m_sandbox->filePath("ca-" + kind);
    const QByteArray file = QFile::encodeName(c.smsCaFile);
    if (kind == "empty") {
        qvtest::writeFile(c.smsCaFile, QByteArray());
    } else if (kind == "text") {
        qvtest::writeFile(c.smsCaFile, "certificates: none yet\n");
    } else if (kind == "key") {
        qvtest::writeFile(c.smsCaFile,
                          "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    } else if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(file.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, file.constData(), size_t(file.size()));
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        ::close(fd);
    } else if (kind == "fifo") {
        QVERIFY(::mkfifo(file.constData(), 0600) == 0);
    }
    qv::setConfig(c);
    const int before = int(m_peer->requests().size());
    QCOMPARE(sendError(), "Configuration file /etc/quorvent/site.ini: [sms] ca_file = '" +
                              c.smsCaFile + "' cannot be used: " + why);
    QCOMPARE(int(m_peer->requests().size()), before);
}

QTEST_GUILESS_MAIN(SmsRequestTest)
#include "tst_smsrequest.moc"
