/*
 * Starts the file server program on a temporary root folder with port 0 and learns the chosen port
 * from the first line it prints. Each test then speaks the wire protocol over loopback. A request
 * is the request tag followed by a 256-byte encoded name field. A reply is a tag and a name field,
 * followed, for a file, by an 8-byte size and the content. The tests check which names are served
 * or refused and that replies keep request order under batching and backlog. They also check that
 * a non-request closes the connection, that a symlink swapped in is never followed, and that the
 * server's memory stays bounded while a client reads nothing.
 */
#include "childprocess.h"
#include "download/wireprotocol.h"
#include "platform/errors.h"
#include "platform/tcpclient.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>
#include <unistd.h>

namespace wire = qv::wire;

namespace
{

// Bytes that differ from one position to the next, so a reply cut or joined
// in the wrong place shows.
QByteArray bigContent()
{
    // Letters cycle every 23 bytes, so byte 0 is 'a', byte 23 is 'a' again and byte 24 is 'b'. A
    // reply shifted by any amount short of a multiple of 23 no longer matches.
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
    void neverServesALinkSwappedInAfterTheNameWasChecked();
    void holdsBackRequestsWhileRepliesWait();

private:
    QByteArray ask(qv::TcpClient &client, const QString &name);

    // m_dir holds both the served root and secret.dat, which sits one level above the root as a
    // target that must never be served.
    QTemporaryDir m_dir;
    QString m_root;
    QProcess m_server;
    quint16 m_port = 0;
};

void FileServerTest::initTestCase()
{
    m_root = m_dir.filePath(QStringLiteral("served"));
    // hangul.dat checks that a non-ASCII name survives the name field's encoding.
    qvtest::writeFile(m_root + QStringLiteral("/B20250305_0910.dat"), QByteArray(5000, 'b'));
    qvtest::writeFile(m_root + QStringLiteral("/한글.dat"), "hangul");
    qvtest::writeFile(m_root + QStringLiteral("/big.dat"), bigContent());
    qvtest::writeFile(m_root + QStringLiteral("/sub/inner.dat"), "inner");
    qvtest::writeFile(m_dir.filePath(QStringLiteral("secret.dat")), "secret");
    // link.dat lies inside the root but points at secret.dat outside it. The "link leading out"
    // row expects it refused.
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("secret.dat")),
                        m_root + QStringLiteral("/link.dat")));

    qvtest::endWithTest(m_server);
    m_server.start(
        QStringLiteral(QUORVENT_FILESERVER),
        {QStringLiteral("--root"), m_root, QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(m_server.waitForStarted());
    // The server prints its port as its first line. toUInt gives 0 for anything that is not a
    // number, which the check below rejects.
    QVERIFY(m_server.waitForReadyRead(5000));
    m_port = quint16(m_server.readLine().trimmed().toUInt());
    QVERIFY(m_port != 0);
}

void FileServerTest::cleanupTestCase()
{
    m_server.kill();
    // Waiting after kill lets the process be reaped before the test program ends.
    m_server.waitForFinished();
}

QByteArray FileServerTest::ask(qv::TcpClient &client, const QString &name)
{
    client.write(QByteArray(QByteArray(wire::kRequestTag) + wire::encodeNameField(name)));
    // Every reply starts with a tag and a name field of fixed size, whether it carries a file or
    // an error. Only a file reply is followed by the size and the content.
    QByteArray reply(wire::kTagSize + wire::kNameFieldSize, Qt::Uninitialized);
    client.readExact(reply.data(), reply.size());
    if (reply.startsWith(wire::kFileTag)) {
        char size[8];
        client.readExact(size, 8);
        QByteArray content(wire::decodeSize(QByteArrayView(size, 8)), Qt::Uninitialized);
        client.readExact(content.data(), content.size());
        // The whole reply is returned as received, so callers compare it byte for byte with
        // wire::fileReply or wire::errorReply.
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
    // The file exists under the root, yet the server is expected to refuse it: only names directly
    // in the root are served.
    QTest::newRow("subfolder") << QStringLiteral("sub/inner.dat") << QByteArray();
    QTest::newRow("a folder") << QStringLiteral("sub") << QByteArray();
    QTest::newRow("link leading out") << QStringLiteral("link.dat") << QByteArray();
    // A null QString encodes as an empty name field, which must also get an error reply.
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
    // Both requests go out in one write, so the server receives them together and must split them
    // itself.
    client.write(QByteArray(QByteArray(wire::kRequestTag) +
                            wire::encodeNameField(QStringLiteral("missing.dat")) +
                            wire::kRequestTag + wire::encodeNameField(QStringLiteral("한글.dat"))));
    // An error reply is 262 bytes. The file reply is 262 bytes of tag and name, 8 bytes of size
    // and the 6 content bytes "hangul", for 538 bytes read as one block.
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
        // The expected bytes are built in request order: five copies of the 700 KiB file, an error
        // and the small file, about 3.5 MB in all.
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
    // QVERIFY rather than QCOMPARE keeps a failure from dumping megabytes. inputBufferIsEmpty then
    // checks that nothing followed the expected bytes.
    QVERIFY(replies == expected);
    QVERIFY(client.inputBufferIsEmpty());
}

void FileServerTest::closesConnectionOnAnythingButARequest()
{
    qv::TcpClient client;
    client.setReadTimeout(5000);
    client.connectTo(QStringLiteral("127.0.0.1"), m_port);
    // The request before it is still answered.
    client.write(QByteArray(QByteArray(wire::kRequestTag) +
                            wire::encodeNameField(QStringLiteral("한글.dat")) + "[FILE]" +
                            QByteArray(256, 'x')));
    const QByteArray reply = wire::fileReply(QStringLiteral("한글.dat"), "hangul");
    QByteArray received(reply.size(), Qt::Uninitialized);
    client.readExact(received.data(), received.size());
    QCOMPARE(received, reply);
    char byte;
    // readExact throws qv::Error once the server has closed, and the client then reports itself
    // disconnected.
    QVERIFY_THROWS_EXCEPTION(qv::Error, client.readExact(&byte, 1));
    QVERIFY(!client.connected());
}

namespace
{

// The highest resident memory of a process so far, in bytes.
qint64 peakMemory(qint64 pid)
{
    // /proc/<pid>/status exists only on Linux. Any failure to read it gives -1, which the memory
    // test rejects as a baseline.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // VmHWM is the resident peak in kB. For example, "VmHWM:    10240 kB" is trimmed to
            // "10240 kB", its first word parsed as 10240 and returned as 10485760 bytes.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}

} // namespace

void FileServerTest::neverServesALinkSwappedInAfterTheNameWasChecked()
{
    // race.dat turns, over and over, from a file in the folder into a link
    // leading out and back; every reply must be the file or an error.
    const QByteArray race = QFile::encodeName(m_root + QStringLiteral("/race.dat"));
    const QByteArray linkTmp = QFile::encodeName(m_dir.filePath(QStringLiteral("race.lnk")));
    const QByteArray fileTmp = QFile::encodeName(m_dir.filePath(QStringLiteral("race.tmp")));
    const QByteArray secret = QFile::encodeName(m_dir.filePath(QStringLiteral("secret.dat")));
    qvtest::writeFile(m_root + QStringLiteral("/race.dat"), "inside");
    std::atomic<bool> stop{false};
    // Each change of race.dat is a rename, so the server always finds either the regular file or
    // the link at that name, never a half-made entry.
    std::thread swapper([&] {
        while (!stop.load()) {
            ::unlink(linkTmp.constData());
            if (::symlink(secret.constData(), linkTmp.constData()) == 0) {
                ::rename(linkTmp.constData(), race.constData());
            }
            QFile file(QFile::decodeName(fileTmp));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                file.write("inside") == 6) {
                file.close();
                ::rename(fileTmp.constData(), race.constData());
            }
        }
    });
    qv::TcpClient client;
    client.setReadTimeout(5000);
    client.connectTo(QStringLiteral("127.0.0.1"), m_port);
    int served = 0;
    QByteArray leaked;
    // The loop stops at the first leak or after 3000 requests. Error replies are allowed, since
    // the link may be present when the server looks.
    for (int i = 0; i < 3000 && leaked.isEmpty(); ++i) {
        const QByteArray reply = ask(client, QStringLiteral("race.dat"));
        if (reply.startsWith(wire::kFileTag)) {
            ++served;
            if (!reply.endsWith("inside")) {
                // Content starts after the tag, the name field and the size field. Anything but
                // "inside" there is a byte from outside the root.
                leaked = reply.mid(wire::kTagSize + wire::kNameFieldSize + wire::kSizeFieldSize);
            }
        }
    }
    stop.store(true);
    // The swapper captures locals by reference and a joinable std::thread may not be destroyed, so
    // it is stopped and joined before any check can return early.
    swapper.join();
    QVERIFY2(leaked.isEmpty(), leaked.constData());
    // At least one file reply must have come, or refusing every request would also pass.
    QVERIFY(served > 0);
}

void FileServerTest::holdsBackRequestsWhileRepliesWait()
{
    // A client that sends many requests for a large file and reads nothing
    // for a while: the server must not queue all the replies.
    constexpr int requests = 1500;
    const QByteArray content(128 * 1024, 'z');
    QTemporaryDir dir;
    qvtest::writeFile(dir.filePath(QStringLiteral("big.dat")), content);
    QProcess server;
    // Under AddressSanitizer freed replies are held in quarantine (256 MB by
    // default) and would count as the server's memory: keep that small.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("quarantine_size_mb=4"));
    server.setProcessEnvironment(env);
    qvtest::endWithTest(server);
    server.start(
        QStringLiteral(QUORVENT_FILESERVER),
        {QStringLiteral("--root"), dir.path(), QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(server.waitForStarted());
    QVERIFY(server.waitForReadyRead(5000));
    const quint16 port = quint16(server.readLine().trimmed().toUInt());
    QVERIFY(port != 0);
    // The guard kills and reaps this second server on every way out of the test, including a
    // failed check.
    auto stopServer = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished();
    });

    // A plain QTcpSocket reads only when the test calls it, so the server's replies pile up
    // unread.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(5000));
    const QByteArray request =
        QByteArray(wire::kRequestTag) + wire::encodeNameField(QStringLiteral("big.dat"));
    const QByteArray expected = wire::fileReply(QStringLiteral("big.dat"), content);

    // One answered request first, so the baseline holds a served file.
    socket.write(request);
    QByteArray first;
    // The first reply is read whole before the baseline is taken, so the memory of serving one
    // file is not counted as growth.
    while (first.size() < expected.size() && socket.waitForReadyRead(5000)) {
        first += socket.readAll();
    }
    QCOMPARE(first, expected);
    const qint64 baseline = peakMemory(server.processId());
    QVERIFY(baseline > 0);

    // Queued replies beyond the limit, the read buffer and a reply being built
    // stay far below this; all the replies queued would be about 190 MB.
    constexpr qint64 allowedGrowth = 64 * 1024 * 1024;
    // 1500 requests of 262 bytes are only buffered here. The qWait calls below run the event loop
    // that sends them.
    for (int i = 0; i < requests; ++i) {
        socket.write(request);
    }
    // Read nothing until the server's memory stops growing (or grows too far).
    qint64 peak = baseline;
    // VmHWM never falls, so an unchanged value means no new peak. Sampling stops after ten
    // unchanged samples, about 1 s, or as soon as growth passes the limit.
    for (int still = 0; still < 10 && peak - baseline <= allowedGrowth;) {
        QTest::qWait(100);
        const qint64 now = peakMemory(server.processId());
        still = now == peak ? still + 1 : 0;
        peak = now;
    }
    QVERIFY2(peak - baseline <= allowedGrowth,
             qPrintable(QStringLiteral("server grew by %1 MB").arg((peak - baseline) >> 20)));

    // Then every reply arrives, whole and in order.
    int received = 0;
    QByteArray reply(expected.size(), Qt::Uninitialized);
    qsizetype filled = 0;
    while (received < requests) {
        // Ten seconds without data ends the loop, and the count check below then fails instead of
        // hanging.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(10000)) {
            break;
        }
        // Bytes are gathered one reply at a time, 262 + 8 + 131072 = 131342 bytes, and each full
        // reply is compared and the buffer restarted.
        filled += socket.read(reply.data() + filled, reply.size() - filled);
        if (filled == reply.size()) {
            QVERIFY(reply == expected);
            ++received;
            filled = 0;
        }
    }
    QCOMPARE(received, requests);
    // The peak is checked again after draining, since sending the queued replies must not raise it
    // past the limit either.
    QVERIFY(peakMemory(server.processId()) - baseline <= allowedGrowth);
}

QTEST_GUILESS_MAIN(FileServerTest)
#include "tst_fileserver.moc"
