#include "fileserver.h"

#include "download/wireprotocol.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>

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
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            constexpr qsizetype requestSize = wire::kTagSize + wire::kNameFieldSize;
            while (socket->bytesAvailable() >= requestSize) {
                const QByteArray request = socket->read(requestSize);
                if (!request.startsWith(wire::kRequestTag)) {
                    socket->abort();
                    return;
                }
                socket->write(
                    reply(wire::decodeNameField(QByteArrayView(request).sliced(wire::kTagSize))));
            }
        });
    }
}
