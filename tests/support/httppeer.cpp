/*
 * Serves canned HTTP replies for tests from a server that runs on a ServerThread. The constructor
 * makes a QTcpServer on that thread and hands each accepted socket to HttpPeerWorker::serve. serve
 * buffers bytes until the head and its Content-Length body are in, records the request line,
 * answers with the current status and body, and closes. The test thread changes the reply with
 * setReply and reads the record with requests; both take m_mutex, which the worker also takes.
 */
#include "httppeer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace qvtest
{

namespace
{

// Reason phrase for the status line; any status other than 200, 404 and 500 gets the word Status.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

class HttpPeerWorker
{
public:
    // Reads one request (head and a Content-Length body), then answers and closes.
    static void serve(HttpPeer *peer, QTcpSocket *socket)
    {
        // Shared, so every readyRead call appends to the same buffer until the request is whole.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [peer, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0) {
                return;
            }
            qsizetype length = 0;
            for (const QByteArray &line : buffer->left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:")) {
                    // Skips the 15 characters of the header name: "Content-Length: 12" leaves "
                    // 12", which trims to 12.
                    length = line.mid(15).trimmed().toLongLong();
                }
            }
            // headEnd points at the blank line, so a whole request needs headEnd + 4 + length
            // bytes; with headEnd 40 and length 12, that is 56.
            if (buffer->size() < headEnd + 4 + length) {
                return;
            }
            int status = 0;
            QByteArray body;
            {
                QMutexLocker lock(&peer->m_mutex);
                peer->m_requests << QString::fromLatin1(buffer->left(buffer->indexOf("\r\n")));
                status = peer->m_status;
                body = peer->m_body;
            }
            socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) +
                          "\r\nContent-Type: text/html\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

HttpPeer::HttpPeer(int status, const QByteArray &body) : m_status(status), m_body(body)
{
    m_host.start([this] {
        auto *server = new QTcpServer;
        server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
            while (QTcpSocket *s = server->nextPendingConnection()) {
                HttpPeerWorker::serve(this, s);
            }
        });
        return server;
    });
}

HttpPeer::~HttpPeer() = default;

QString HttpPeer::hostPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void HttpPeer::setReply(int status, const QByteArray &body)
{
    QMutexLocker lock(&m_mutex);
    m_status = status;
    m_body = body;
}

QStringList HttpPeer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

// Binds a loopback port the system chooses, reads it back and releases it, so a connection there
// is refused.
quint16 HttpPeer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace qvtest
