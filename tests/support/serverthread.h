#pragma once

#include <QTcpServer>
#include <functional>
#include <thread>

class QEventLoop;

namespace qvtest
{

// Hosts one server object on a thread of its own, so a peer answers while the
// code under test blocks the test's thread in a request. The server is made,
// served and deleted on that thread. Declare it as the peer's last member: it
// is then destroyed first, before the state its handlers touch.
//
// The destructor joins the thread: when it returns, the thread has ended
// whole, its thread-local state (OpenSSL's per-thread state of a TLS server
// included) freed. A QThread's wait() returns before that, and a process
// that then exits can leave OpenSSL's cleanup at exit racing the thread's
// own, which leaks.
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
    std::thread m_thread;
    QEventLoop *m_loop = nullptr; // the server thread's, while it runs
    quint16 m_port = 0;
};

} // namespace qvtest
