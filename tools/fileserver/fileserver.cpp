#include "fileserver.h"

#include "download/wireprotocol.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <memory>

namespace wire = qv::wire;

FileServer::FileServer(const QString &root, QObject *parent)
    : QObject(parent), m_root(QFileInfo(root).canonicalFilePath())
{
    connect(&m_server, &QTcpServer::newConnection, this, &FileServer::acceptConnections);
}

bool FileServer::listen(quint16 port)
{
    return !m_root.isEmpty() && m_server.listen(QHostAddress::LocalHost, port);
}

QByteArray FileServer::reply(const QString &name) const
{
    if (!wire::isPlainFileName(name)) {
        return wire::errorReply();
    }
    const QFileInfo info(m_root + QLatin1Char('/') + name);
    if (!info.isFile() || QFileInfo(info.canonicalFilePath()).absolutePath() != m_root) {
        return wire::errorReply();
    }
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return wire::errorReply();
    }
    return wire::fileReply(name, file.readAll());
}

void FileServer::acceptConnections()
{
    // A reply is made only when the socket has little left to send, so the
    // first one goes out at once and a backlog of requests waits as names
    // rather than as every file's content in memory.
    constexpr qint64 writeAhead = 1024 * 1024;
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto waiting = std::make_shared<QStringList>(); // names of unanswered requests, in order
        auto answer = [this, socket, waiting] {
            while (!waiting->isEmpty() && socket->bytesToWrite() < writeAhead) {
                socket->write(reply(waiting->takeFirst()));
            }
        };
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::bytesWritten, socket, answer);
        connect(socket, &QTcpSocket::readyRead, socket, [socket, waiting, answer] {
            constexpr qsizetype requestSize = wire::kTagSize + wire::kNameFieldSize;
            while (socket->bytesAvailable() >= requestSize) {
                const QByteArray request = socket->read(requestSize);
                if (!request.startsWith(wire::kRequestTag)) {
                    socket->abort();
                    return;
                }
                waiting->append(
                    wire::decodeNameField(QByteArrayView(request).sliced(wire::kTagSize)));
            }
            answer();
        });
    }
}
