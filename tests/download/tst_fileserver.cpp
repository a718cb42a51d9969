#include "download/wireprotocol.h"
#include "platform/errors.h"
#include "platform/tcpclient.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace wire = qv::wire;

namespace
{

// Bytes that differ from one position to the next, so a reply cut or joined
// in the wrong place shows.
QByteArray bigContent()
{
    QByteArray bytes(700 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = char('a' + i % 23);
    }
    return bytes;
}

} // namespace

// The reference file server run as a process, spoken to over loopback.
class FileServerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void answersEachRequest_data();
    void answersEachRequest();
    void answersRequestsThatArriveTogetherInOrder();
    void answersABacklogBeyondWhatItSendsAheadInOrder();
    void closesConnectionOnAnythingButARequest();

private:
    QByteArray ask(qv::TcpClient &client, const QString &name);

    QTemporaryDir m_dir;
    QString m_root;
    QProcess m_server;
    quint16 m_port = 0;
};

void FileServerTest::initTestCase()
{
    m_root = m_dir.filePath(QStringLiteral("served"));
    qvtest::writeFile(m_root + QStringLiteral("/B20250305_0910.dat"), QByteArray(5000, 'b'));
    qvtest::writeFile(m_root + QStringLiteral("/한글.dat"), "hangul");
    qvtest::writeFile(m_root + QStringLiteral("/big.dat"), bigContent());
    qvtest::writeFile(m_root + QStringLiteral("/sub/inner.dat"), "inner");
    qvtest::writeFile(m_dir.filePath(QStringLiteral("secret.dat")), "secret");
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("secret.dat")),
                        m_root + QStringLiteral("/link.dat")));

    m_server.start(
        QStringLiteral(QUORVENT_FILESERVER),
        {QStringLiteral("--root"), m_root, QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(m_server.waitForStarted());
    QVERIFY(m_server.waitForReadyRead(5000));
    m_port = quint16(m_server.readLine().trimmed().toUInt());
    QVERIFY(m_port != 0);
}

void FileServerTest::cleanupTestCase()
{
    m_server.kill();
    m_server.waitForFinished();
}

QByteArray FileServerTest::ask(qv::TcpClient &client, const QString &name)
{
    client.write(QByteArray(QByteArray(wire::kRequestTag) + wire::encodeNameField(name)));
    QByteArray reply(wire::kTagSize + wire::kNameFieldSize, Qt::Uninitialized);
    client.readExact(reply.data(), reply.size());
    if (reply.startsWith(wire::kFileTag)) {
        char size[8];
        client.readExact(size, 8);
        QByteArray content(wire::decodeSize(QByteArrayView(size, 8)), Qt::Uninitialized);
        client.readExact(content.data(), content.size());
        reply += QByteArrayView(size, 8) + content;
    }
    return reply;
}

void FileServerTest::answersEachRequest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: "[ERRO]" expected
    QTest::newRow("file in the folder")
        << QStringLiteral("B20250305_0910.dat") << QByteArray(5000, 'b');
    QTest::newRow("hangul name") << QStringLiteral("한글.dat") << QByteArray("hangul");
    QTest::newRow("missing file") << QStringLiteral("S20250305_0910.dat") << QByteArray();
    QTest::newRow("parent folder") << QStringLiteral("../secret.dat") << QByteArray();
    QTest::newRow("absolute path") << m_dir.filePath(QStringLiteral("secret.dat")) << QByteArray();
    QTest::newRow("subfolder") << QStringLiteral("sub/inner.dat") << QByteArray();
    QTest::newRow("a folder") << QStringLiteral("sub") << QByteArray();
    QTest::newRow("link leading out") << QStringLiteral("link.dat") << QByteArray();
    QTest::newRow("empty name") << QString() << QByteArray();
}

void FileServerTest::answersEachRequest()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    qv::TcpClient client;
    client.setReadTimeout(5000);
    client.connectTo(QStringLiteral("127.0.0.1"), m_port);
    const QByteArray expected =
        content.isNull() ? wire::errorReply() : wire::fileReply(name, content);
    QCOMPARE(ask(client, name), expected);
}

void FileServerTest::answersRequestsThatArriveTogetherInOrder()
{
    qv::TcpClient client;
    client.setReadTimeout(5000);
    client.connectTo(QStringLiteral("127.0.0.1"), m_port);
    client.write(QByteArray(QByteArray(wire::kRequestTag) +
                            wire::encodeNameField(QStringLiteral("missing.dat")) +
                            wire::kRequestTag + wire::encodeNameField(QStringLiteral("한글.dat"))));
    QByteArray replies(262 + 270 + 6, Qt::Uninitialized);
    client.readExact(replies.data(), replies.size());
    QCOMPARE(replies, wire::errorReply() + wire::fileReply(QStringLiteral("한글.dat"), "hangul"));
}

void FileServerTest::answersABacklogBeyondWhatItSendsAheadInOrder()
{
    // A whole backlog asked for at once, several megabytes of replies: the
    // server makes them as its socket drains and still answers every request,
    // in order.
    const QStringList names{QStringLiteral("big.dat"), QStringLiteral("missing.dat"),
                            QStringLiteral("big.dat"), QStringLiteral("한글.dat"),
                            QStringLiteral("big.dat"), QStringLiteral("big.dat"),
                            QStringLiteral("big.dat")};
    QByteArray requests;
    QByteArray expected;
    for (const QString &name : names) {
        requests += QByteArray(wire::kRequestTag) + wire::encodeNameField(name);
        expected +=
            name == QStringLiteral("missing.dat")
                ? wire::errorReply()
                : wire::fileReply(name, name == QStringLiteral("big.dat") ? bigContent()
                                                                          : QByteArray("hangul"));
    }
    qv::TcpClient client;
    client.setReadTimeout(5000);
    client.connectTo(QStringLiteral("127.0.0.1"), m_port);
    client.write(requests);
    QByteArray replies(expected.size(), Qt::Uninitialized);
    client.readExact(replies.data(), replies.size());
    QVERIFY(replies == expected);
    QVERIFY(client.inputBufferIsEmpty());
}

void FileServerTest::closesConnectionOnAnythingButARequest()
{
    qv::TcpClient client;
    client.setReadTimeout(5000);
    client.connectTo(QStringLiteral("127.0.0.1"), m_port);
    client.write(QByteArray(QByteArray("[FILE]") + QByteArray(256, 'x')));
    char byte;
    QVERIFY_THROWS_EXCEPTION(qv::Error, client.readExact(&byte, 1));
    QVERIFY(!client.connected());
}

QTEST_GUILESS_MAIN(FileServerTest)
#include "tst_fileserver.moc"
