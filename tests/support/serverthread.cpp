#include "serverthread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSemaphore>
#include <memory>

namespace qvtest
{

void ServerThread::start(const std::function<QTcpServer *()> &make)
{
    QSemaphore ready;
    m_thread = std::thread([this, &make, &ready] {
        QEventLoop loop;
        std::unique_ptr<QTcpServer> server(make());
        if (server && server->isListening()) {
            m_port = server->serverPort();
        }
        m_loop = &loop;
        ready.release();
        loop.exec();
        server.reset();
        // Connections that closed last are deleted later: here, on their thread.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    ready.acquire();
}

ServerThread::~ServerThread()
{
    if (!m_thread.joinable()) {
        return;
    }
    // Queued: the loop runs on the server thread, and a quit posted before
    // its exec() started is taken when it does.
    QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
    m_thread.join();
}

} // namespace qvtest
