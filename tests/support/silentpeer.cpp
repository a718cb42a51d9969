#include "silentpeer.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace qvtest
{

SilentPeer::SilentPeer()
{
    m_thread.start();
    auto *anchor = new QObject;
    anchor->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        anchor,
        [this] {
            m_server = new QTcpServer;
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
            QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                // The sockets stay children of the server, open until it goes.
                while (QTcpSocket *s = m_server->nextPendingConnection()) {
                    s->setParent(m_server);
                    QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
                    m_accepted.ref();
                }
            });
        },
        Qt::BlockingQueuedConnection);
    anchor->deleteLater();
}

SilentPeer::~SilentPeer()
{
    QTcpServer *server = m_server;
    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString SilentPeer::hostPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

int SilentPeer::accepted() const
{
    return m_accepted.loadRelaxed();
}

} // namespace qvtest
