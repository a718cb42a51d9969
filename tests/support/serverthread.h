#pragma once

#include <QTcpServer>
#include <QThread>
#include <functional>

namespace qvtest
{

// Hosts one server object on a thread of its own, so a peer answers while the
// code under test blocks the test's thread in a request. The server is made,
// served and deleted on that thread. Declare it as the peer's last member: it
// is then destroyed first, before the state its handlers touch.
class ServerThread
{
public:
    ServerThread() = default;
    ~ServerThread();
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    // Runs make on the server thread and waits for it; make returns the server
    // (already listening, its handlers connected) or nullptr.
    void start(const std::function<QTcpServer *()> &make);

    // The listening port, or 0 when the server could not listen.
    quint16 port() const { return m_port; }

private:
    QThread m_thread;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
};

} // namespace qvtest
