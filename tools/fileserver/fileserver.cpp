#include "fileserver.h"

#include "download/wireprotocol.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace wire = qv::wire;

namespace
{

// Room for a few requests at a time; the rest stay in the network.
constexpr qint64 kReadBufferSize = 64 * 1024;

// The real path of what fd refers to, as the kernel knows it.
QString openedPath(int fd)
{
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

} // namespace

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
    // O_NONBLOCK: a named pipe put in the folder must not hang the server in open().
    const QByteArray path = QFile::encodeName(m_root + QLatin1Char('/') + name);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return wire::errorReply();
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return wire::errorReply();
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        QFileInfo(openedPath(fd)).absolutePath() != m_root) {
        return wire::errorReply();
    }
    return wire::fileReply(name, file.readAll());
}

void FileServer::acceptConnections()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setReadBufferSize(kReadBufferSize);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto partial = std::make_shared<QByteArray>();
        const auto answer = [this, socket, partial] { answerRequests(socket, *partial); };
        connect(socket, &QTcpSocket::readyRead, this, answer);
        // Sent replies make room: go on with the requests held back.
        connect(socket, &QTcpSocket::bytesWritten, this, answer);
    }
}

void FileServer::answerRequests(QTcpSocket *socket, QByteArray &request)
{
    constexpr qsizetype requestSize = wire::kTagSize + wire::kNameFieldSize;
    while (socket->state() == QAbstractSocket::ConnectedState &&
           socket->bytesToWrite() <= kMaxQueuedReplyBytes) {
        // Asking for more than the full read buffer holds lets the socket read
        // from the network again; so requests are taken in part when need be.
        request += socket->read(requestSize - request.size());
        if (request.size() < requestSize) {
            return;
        }
        if (!request.startsWith(wire::kRequestTag)) {
            // Closed once the replies to the requests before it are sent.
            socket->disconnectFromHost();
            return;
        }
        socket->write(reply(wire::decodeNameField(QByteArrayView(request).sliced(wire::kTagSize))));
        request.clear();
    }
}
