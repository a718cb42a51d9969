#include "serverthread.h"

namespace qvtest
{

void ServerThread::start(const std::function<QTcpServer *()> &make)
{
    m_thread.start();
    auto *anchor = new QObject;
    anchor->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        anchor,
        [this, &make] {
            m_server = make();
            if (m_server && m_server->isListening()) {
                m_port = m_server->serverPort();
            }
        },
        Qt::BlockingQueuedConnection);
    anchor->deleteLater();
}

ServerThread::~ServerThread()
{
    if (!m_thread.isRunning()) {
        return;
    }
    if (QTcpServer *server = m_server) {
        QMetaObject::invokeMethod(
            server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
}

} // namespace qvtest
