/*
 * Runs a scripted peer in a thread of its own. A QObject moved into that thread owns the listening
 * server and the one client socket, and every step that touches them is handed over through
 * runInPeer, which blocks the caller until the step has run. The socket's handlers append received
 * bytes and set the connected and closed flags under m_mutex. The test thread reads those flags
 * only through the mutex, polling with short sleeps. takeRequestNames cuts the recorded bytes into
 * fixed-size requests.
 */
#include "loopbackpeer.h"

#include "download/wireprotocol.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace qvtest
{

namespace wire = qv::wire;

LoopbackPeer::LoopbackPeer() : m_context(new QObject)
{
    m_context->moveToThread(&m_thread);
    m_thread.start();
    // The constructor returns only after this step has run, so port() already holds the port the
    // system chose.
    runInPeer([this] {
        m_server = new QTcpServer;
        m_server->listen(QHostAddress::LocalHost, 0);
        m_port = m_server->serverPort();
        QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
            QTcpSocket *socket = m_server->nextPendingConnection();
            // Any later connection is dropped at once, so every recorded byte comes from the first
            // client.
            if (m_client) {
                socket->abort(); // one client only
                socket->deleteLater();
                return;
            }
            m_client = socket;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] {
                const QByteArray bytes = m_client->readAll();
                QMutexLocker lock(&m_mutex);
                m_received += bytes;
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] {
                QMutexLocker lock(&m_mutex);
                m_closed = true;
            });
            QMutexLocker lock(&m_mutex);
            m_connected = true;
        });
    });
}

LoopbackPeer::~LoopbackPeer()
{
    // The socket and the server are deleted by the thread they live in, and only after that is the
    // thread stopped and joined.
    runInPeer([this] {
        delete m_client;
        delete m_server;
    });
    m_context->deleteLater();
    m_thread.quit();
    m_thread.wait();
}

void LoopbackPeer::runInPeer(const std::function<void()> &step)
{
    // BlockingQueuedConnection makes the calling thread wait until step has run in m_thread, so it
    // must never be called from m_thread itself, which would then wait on itself.
    QMetaObject::invokeMethod(m_context, step, Qt::BlockingQueuedConnection);
}

bool LoopbackPeer::waitForClient(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_connected) {
                return true;
            }
        }
        QThread::msleep(2);
    }
    return false;
}

void LoopbackPeer::send(const QByteArray &bytes)
{
    // The result is not checked. Without a client, the step finds m_client null and the bytes are
    // dropped.
    waitForClient();
    runInPeer([this, bytes] {
        if (m_client) {
            m_client->write(bytes);
        }
    });
}

void LoopbackPeer::close()
{
    waitForClient();
    runInPeer([this] {
        if (m_client) {
            m_client->disconnectFromHost();
        }
    });
}

QByteArray LoopbackPeer::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

bool LoopbackPeer::waitForReceived(qsizetype n, int ms) const
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (received().size() >= n) {
            return true;
        }
        QThread::msleep(2);
    }
    // This checks once more after the deadline, so bytes that arrived during the last 2 ms sleep
    // still count.
    return received().size() >= n;
}

bool LoopbackPeer::clientClosed() const
{
    QMutexLocker lock(&m_mutex);
    return m_closed;
}

quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

QStringList takeRequestNames(const LoopbackPeer &peer, qsizetype &taken, const QString &marker)
{
    const QByteArray markerRequest = QByteArray(wire::kRequestTag) + wire::encodeNameField(marker);
    QByteArray got;
    // 1000 polls 5 ms apart give the marker about 5 s to arrive.
    for (int i = 0; i < 1000; ++i) {
        got = peer.received();
        if (got.size() > taken && got.endsWith(markerRequest)) {
            break;
        }
        QThread::msleep(5);
    }
    QStringList names;
    // Each request is 262 bytes: a 6-byte tag and a 256-byte name field, so name k starts at taken
    // + 262*k + 6. For example, taken 0 and 786 bytes give three names, the last being the marker.
    // A trailing partial request is not decoded, but taken still moves past it.
    for (qsizetype at = taken; at + 262 <= got.size(); at += 262) {
        names << wire::decodeNameField(QByteArrayView(got).sliced(at + 6, 256));
    }
    taken = got.size();
    // The last decoded name is removed whether or not it is the marker, so a missing marker leaves
    // the earlier names followed by the placeholder.
    if (names.isEmpty() || names.takeLast() != marker) {
        names << QStringLiteral("<marker missing>");
    }
    return names;
}

} // namespace qvtest
