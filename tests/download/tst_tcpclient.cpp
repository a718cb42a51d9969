#include "loopbackpeer.h"
#include "platform/errors.h"
#include "platform/tcpclient.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using qvtest::LoopbackPeer;

class TcpClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void connectToClosedPortRaisesReadableError();
    void writeWithoutConnectionRaises();
    void readWaitsForBytesAcrossSegments();
    void readTimesOutWhenNoByteArrives();
    void readFailsWhenPeerClosesShort();
    void readSomeHandsOverWhatWaitsInOrder();
    void connectedStaysTrueWhileReceivedBytesWait();
    void inputBufferStaysBoundedWhilePeerSendsFarMore();
    void writeOnOneThreadDuringConnectedTestOnAnother();
    void writeWaitingForRoomLetsTheConnectedTestTakeRepliesIn();
    void writeWaitingForRoomTakesRepliesInItself();
};

namespace
{

QString raisedText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const qv::Error &e) {
        return e.message();
    }
    return QString();
}

} // namespace

void TcpClientTest::connectToClosedPortRaisesReadableError()
{
    qv::TcpClient client;
    const quint16 port = qvtest::closedPort();
    const QString text = raisedText([&] { client.connectTo(QStringLiteral("127.0.0.1"), port); });
    QCOMPARE(text,
             QStringLiteral("Could not connect to 127.0.0.1:%1: Connection refused").arg(port));
    QVERIFY(!client.connected());
}

void TcpClientTest::writeWithoutConnectionRaises()
{
    qv::TcpClient client;
    QCOMPARE(raisedText([&] { client.write("[REQT]"); }), QStringLiteral("Not connected."));
}

void TcpClientTest::readWaitsForBytesAcrossSegments()
{
    LoopbackPeer peer;
    qv::TcpClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), peer.port());
    QVERIFY(peer.waitForClient());
    std::thread later([&] {
        peer.send("abc");
        QThread::msleep(50);
        peer.send("defgh");
    });
    char buffer[6] = {};
    client.readExact(buffer, 5);
    later.join();
    QCOMPARE(QByteArray(buffer, 5), QByteArray("abcde"));
    // What arrived beyond the read stays in the input buffer.
    QTRY_VERIFY(client.connected() && !client.inputBufferIsEmpty());
    client.readExact(buffer, 3);
    QCOMPARE(QByteArray(buffer, 3), QByteArray("fgh"));
    QVERIFY(client.inputBufferIsEmpty());
}

void TcpClientTest::readTimesOutWhenNoByteArrives()
{
    LoopbackPeer peer;
    qv::TcpClient client;
    client.setReadTimeout(200);
    client.connectTo(QStringLiteral("127.0.0.1"), peer.port());
    peer.send("abc");
    char buffer[8];
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(raisedText([&] { client.readExact(buffer, 8); }), QStringLiteral("Read timed out."));
    QVERIFY(timer.elapsed() >= 190);
    QVERIFY(timer.elapsed() < 5000);
}

void TcpClientTest::readFailsWhenPeerClosesShort()
{
    LoopbackPeer peer;
    qv::TcpClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), peer.port());
    QVERIFY(peer.waitForClient());
    peer.send("abc");
    peer.close();
    char buffer[8];
    QCOMPARE(raisedText([&] { client.readExact(buffer, 8); }),
             QStringLiteral("Connection closed gracefully."));
    QVERIFY(!client.connected());
    QCOMPARE(raisedText([&] { client.write("x"); }), QStringLiteral("Not connected."));
}

void TcpClientTest::readSomeHandsOverWhatWaitsInOrder()
{
    LoopbackPeer peer;
    qv::TcpClient client;
    client.setReadTimeout(200);
    client.connectTo(QStringLiteral("127.0.0.1"), peer.port());
    QVERIFY(peer.waitForClient());
    std::thread later([&] {
        peer.send("abc");
        QThread::msleep(50);
        peer.send("defghij");
    });
    // Each call waits for a byte when none waits, hands over between one and
    // max bytes, and consumes exactly those.
    QByteArray got;
    while (got.size() < 10) {
        const qsizetype max = got.size() < 5 ? 2 : 100;
        const qsizetype n =
            client.readSome(max, [&](const char *data, qsizetype size) { got.append(data, size); });
        QVERIFY(n >= 1 && n <= max);
    }
    later.join();
    QCOMPARE(got, QByteArray("abcdefghij"));
    QVERIFY(client.inputBufferIsEmpty());

    const auto none = [](const char *, qsizetype) {};
    QCOMPARE(raisedText([&] { client.readSome(8, none); }), QStringLiteral("Read timed out."));
    peer.close();
    QCOMPARE(raisedText([&] { client.readSome(8, none); }),
             QStringLiteral("Connection closed gracefully."));
    QVERIFY(!client.connected());
}

void TcpClientTest::connectedStaysTrueWhileReceivedBytesWait()
{
    LoopbackPeer peer;
    qv::TcpClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), peer.port());
    QVERIFY(peer.waitForClient());
    QVERIFY(client.connected());
    QVERIFY(client.inputBufferIsEmpty());
    peer.send("0123456789");
    peer.close();
    // Once the close is seen, the connection is down but its bytes still wait.
    QTRY_VERIFY(client.connected() && !client.inputBufferIsEmpty());
    QTRY_COMPARE(client.connected() ? raisedText([&] { client.write("x"); }) : QString(),
                 QStringLiteral("Not connected."));
    QVERIFY(client.connected());
    QVERIFY(!client.inputBufferIsEmpty());
    char buffer[10];
    client.readExact(buffer, 10);
    QCOMPARE(QByteArray(buffer, 10), QByteArray("0123456789"));
    QVERIFY(!client.connected());
}

void TcpClientTest::inputBufferStaysBoundedWhilePeerSendsFarMore()
{
    // A whole backlog of replies sent at once: the connected test takes in no
    // more than a little over one reply, however often it runs, and every byte
    // still arrives, in order, as the reader takes them.
    LoopbackPeer peer;
    qv::TcpClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), peer.port());
    QVERIFY(peer.waitForClient());
    constexpr qsizetype size = 24 * 1024 * 1024;
    QByteArray sent(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        sent[i] = char(i % 251);
    }
    peer.send(sent);

    // A fixed figure, not the client's own limit: raising that limit far (to
    // tens of MiB) must show here.
    constexpr qsizetype heldAtMost = 1024 * 1024;
    QTRY_VERIFY(client.connected() && client.bufferedBytes() > 0);
    for (int i = 0; i < 50; ++i) {
        QVERIFY(client.connected());
        QVERIFY2(client.bufferedBytes() <= heldAtMost,
                 qPrintable(QString::number(client.bufferedBytes())));
        QThread::msleep(1);
    }

    // Read the way the receiver does: 4096 bytes at a time, a connected test
    // between replies.
    QByteArray got(size, '\0');
    qsizetype maxBuffered = 0;
    for (qsizetype at = 0; at < size; at += 4096) {
        if (at % (128 * 1024) == 0) {
            QVERIFY(client.connected());
        }
        maxBuffered = std::max(maxBuffered, client.bufferedBytes());
        client.readExact(got.data() + at, std::min<qsizetype>(4096, size - at));
    }
    QVERIFY2(maxBuffered <= heldAtMost, qPrintable(QString::number(maxBuffered)));
    QVERIFY(got == sent);
    QVERIFY(client.inputBufferIsEmpty());
}

void TcpClientTest::writeOnOneThreadDuringConnectedTestOnAnother()
{
    LoopbackPeer peer;
    qv::TcpClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), peer.port());
    QVERIFY(peer.waitForClient());

    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    std::thread poller([&] {
        while (!stop.load()) {
            client.connected();
            client.inputBufferIsEmpty();
            polls.fetch_add(1);
        }
    });
    QByteArray expected;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray message = "[REQT]" + QByteArray::number(i).rightJustified(256, '.');
        client.write(message.first(6));
        client.write(message.sliced(6));
        expected += message;
        if (i % 500 == 0) {
            peer.send("reply" + QByteArray::number(i));
        }
    }
    const bool all = peer.waitForReceived(expected.size(), 10000);
    stop.store(true);
    poller.join();
    QVERIFY(all);
    QVERIFY(polls.load() > 0);
    QCOMPARE(peer.received(), expected);
    QByteArray replies(30, '\0');
    client.readExact(replies.data(), 30); // reply0 reply500 reply1000 reply1500
    QCOMPARE(replies, QByteArray("reply0reply500reply1000reply1500").first(30));
}

void TcpClientTest::writeWaitingForRoomLetsTheConnectedTestTakeRepliesIn()
{
    // A peer that sends replies but reads no requests: the writer fills the
    // socket buffers and waits, while the other thread must still pull replies.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    qv::TcpClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), server.serverPort());
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();

    std::atomic<bool> writerDone{false};
    QString writeError;
    std::thread writer([&] {
        writeError = raisedText([&] { client.write(QByteArray(64 * 1024 * 1024, 'r')); });
        writerDone.store(true);
    });
    QThread::msleep(200);
    QVERIFY(!writerDone.load()); // still waiting for room

    peer->write("reply");
    QVERIFY(peer->waitForBytesWritten(5000));
    QElapsedTimer timer;
    timer.start();
    while (client.inputBufferIsEmpty() && timer.elapsed() < 5000) {
        QVERIFY(client.connected());
    }
    QVERIFY(timer.elapsed() < 2000);

    peer->abort(); // the waiting write now fails
    writer.join();
    QVERIFY2(writeError.startsWith(QStringLiteral("Write failed: ")), qPrintable(writeError));
    char reply[5];
    client.readExact(reply, 5);
    QCOMPARE(QByteArray(reply, 5), QByteArray("reply"));
}

void TcpClientTest::writeWaitingForRoomTakesRepliesInItself()
{
    // A peer that reads no request before it has sent all its replies, while
    // nothing else reads (the polling task waits for the window thread, which
    // is busy writing requests): unless the writer takes the replies in as it
    // waits for room, both sides wait for each other for ever.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(listener >= 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
    QVERIFY(::listen(listener, 1) == 0);
    QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) == 0);

    qv::TcpClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), ntohs(addr.sin_port));
    const int peer = ::accept(listener, nullptr, nullptr);
    QVERIFY(peer >= 0);

    constexpr qsizetype size = 32 * 1024 * 1024; // well beyond the socket buffers
    std::atomic<qint64> requestBytes{0};
    std::thread peerThread([&] {
        const QByteArray replies(size, 'r');
        qsizetype sent = 0;
        while (sent < size) {
            const ssize_t n =
                ::send(peer, replies.constData() + sent, size_t(size - sent), MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += n;
        }
        char buffer[64 * 1024];
        ssize_t n;
        while ((n = ::recv(peer, buffer, sizeof buffer, 0)) > 0) {
            requestBytes += n;
        }
    });
    std::atomic<bool> written{false};
    QString writeError;
    std::thread writer([&] {
        writeError = raisedText([&] { client.write(QByteArray(size, 'q')); });
        written.store(true);
    });
    QElapsedTimer timer;
    timer.start();
    while (!written.load() && timer.elapsed() < 20000) {
        QThread::msleep(10);
    }
    const bool finished = written.load();
    QByteArray replies(size, '\0');
    const QString readError =
        finished ? raisedText([&] { client.readExact(replies.data(), size); }) : QString();
    // Unblock both sides when they are stuck: the peer's send fails, and
    // closing with unread requests resets the connection under the writer.
    ::shutdown(peer, SHUT_RDWR);
    peerThread.join();
    ::close(peer);
    writer.join();
    ::close(listener);

    QVERIFY2(finished, "the writer and the peer waited for each other");
    QVERIFY2(writeError.isEmpty(), qPrintable(writeError));
    QVERIFY2(readError.isEmpty(), qPrintable(readError));
    QVERIFY(replies == QByteArray(size, 'r'));
}

QTEST_GUILESS_MAIN(TcpClientTest)
#include "tst_tcpclient.moc"
