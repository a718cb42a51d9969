/*
 * Runs a TLS HTTP server for tests on a ServerThread and records what clients send. The
 * constructor has openssl write a self-signed certificate and key into the temporary folder, loads
 * them into a TLS configuration and starts a QSslServer on the server thread. Any failure along
 * that way returns early and leaves the port at 0. Each connection that is ready goes to
 * HttpsPeerWorker::serve, which parses the request into a ReceivedRequest, stores it and answers
 * with the status and body set at that moment. It does this under m_mutex, which setReply and
 * requests share.
 */
#include "httpspeer.h"

#include "childprocess.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <memory>

namespace qvtest
{

QByteArray ReceivedRequest::header(const QByteArray &name) const
{
    // Returns the value of the first header whose name matches without regard to case; only
    // headerCount sees later duplicates.
    for (const auto &[n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            return v;
        }
    }
    return {};
}

int ReceivedRequest::headerCount(const QByteArray &name) const
{
    int count = 0;
    for (const auto &h : headers) {
        count += h.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    }
    return count;
}

class HttpsPeerWorker
{
public:
    // Reads one request (head and a Content-Length body), records it, answers
    // and closes.
    static void serve(HttpsPeer *peer, QSslSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        auto read = [peer, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0) {
                return;
            }
            ReceivedRequest r;
            // The lines are split on '\n' and trimmed below, which drops the '\r' of each CRLF.
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            r.requestLine = lines.value(0).trimmed();
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const qsizetype colon = line.indexOf(':');
                // A line with no colon, or one that starts with a colon, has no name and is
                // skipped.
                if (colon <= 0) {
                    continue;
                }
                r.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
            }
            // A missing Content-Length gives an empty value, which reads as 0, so the request ends
            // at the head.
            length = r.header("Content-Length").toLongLong();
            if (buffer->size() < headEnd + 4 + length) {
                return;
            }
            r.body = buffer->mid(headEnd + 4, length);
            buffer->clear();
            int status = 0;
            QByteArray body;
            {
                QMutexLocker lock(&peer->m_mutex);
                peer->m_requests << r;
                status = peer->m_status;
                body = peer->m_body;
            }
            QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
            // A 204 answer carries no Content-Type, no Content-Length and no body, whatever m_body
            // holds.
            if (status != 204) {
                head += "Content-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n";
            }
            socket->write(head + "Connection: close\r\n\r\n" +
                          (status != 204 ? body : QByteArray()));
            socket->disconnectFromHost();
        };
        QObject::connect(socket, &QSslSocket::readyRead, socket, read);
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that arrived before readyRead was connected would otherwise wait for the next
        // signal.
        if (socket->bytesAvailable() > 0) {
            read();
        }
    }
};

HttpsPeer::HttpsPeer(int status, const QByteArray &body) : m_status(status), m_body(body)
{
    const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    endWithTest(openssl);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                   "-out", cert});
    // Waits up to 60 s; if openssl cannot start, times out or fails, the server never starts and
    // isListening() stays false.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        return;
    }
    QFile certFile(cert);
    QFile keyFile(key);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        return;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);

    m_host.start([this, tls]() -> QTcpServer * {
        auto *server = new QSslServer;
        server->setSslConfiguration(tls);
        if (!server->listen(QHostAddress::LocalHost, 0)) {
            // Returned even when it cannot listen, so ServerThread still deletes it on its own
            // thread and leaves the port at 0.
            return server;
        }
        // QSslServer emits this once a connection has finished its handshake, and the sockets it
        // hands out are QSslSocket.
        QObject::connect(server, &QSslServer::pendingConnectionAvailable, server, [this, server] {
            while (QTcpSocket *s = server->nextPendingConnection()) {
                HttpsPeerWorker::serve(this, static_cast<QSslSocket *>(s));
            }
        });
        return server;
    });
}

HttpsPeer::~HttpsPeer() = default;

QString HttpsPeer::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port()) + path;
}

QString HttpsPeer::caFile() const
{
    return m_dir.filePath(QStringLiteral("cert.pem"));
}

void HttpsPeer::setReply(int status, const QByteArray &body)
{
    QMutexLocker lock(&m_mutex);
    m_status = status;
    m_body = body;
}

QList<ReceivedRequest> HttpsPeer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

} // namespace qvtest
