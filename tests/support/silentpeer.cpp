/*
 * Hosts a QTcpServer on a ServerThread that accepts, drains and keeps every connection, counting
 * them in m_accepted for the test thread to read.
 */
#include "silentpeer.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace qvtest
{

SilentPeer::SilentPeer()
{
    m_host.start([this] {
        auto *server = new QTcpServer;
        server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
            // The sockets stay children of the server, open until it goes.
            while (QTcpSocket *s = server->nextPendingConnection()) {
                s->setParent(server);
                // Drops whatever arrives, so unread data does not pile up.
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
                // Atomic because accepted() reads it from the test thread.
                m_accepted.ref();
            }
        });
        return server;
    });
}

SilentPeer::~SilentPeer() = default;

QString SilentPeer::hostPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

int SilentPeer::accepted() const
{
    return m_accepted.loadRelaxed();
}

} // namespace qvtest
