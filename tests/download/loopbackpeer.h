#pragma once

#include <QByteArray>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace qvtest {

// A scripted file server on 127.0.0.1 (a port the system chose), running in a
// thread of its own so that it keeps sending and receiving while the window
// thread blocks in a read. It takes one client, records every byte the client
// sends and sends whatever the test scripts, broken replies included.
class LoopbackPeer
{
public:
    LoopbackPeer();
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer &) = delete;
    LoopbackPeer &operator=(const LoopbackPeer &) = delete;

    quint16 port() const { return m_port; }

    bool waitForClient(int ms = 5000);
    // Queues bytes for the client (waiting for it to connect first); returns
    // once they are handed to the socket.
    void send(const QByteArray &bytes);
    // Closes the connection after what was queued has gone out.
    void close();

    QByteArray received() const;
    // Waits until at least n bytes have arrived from the client.
    bool waitForReceived(qsizetype n, int ms = 5000) const;
    bool clientClosed() const;

private:
    void runInPeer(const std::function<void()> &step);

    QThread m_thread;
    QObject *m_context; // lives in m_thread; runs the scripted steps
    QTcpServer *m_server = nullptr; // lives in m_thread
    QTcpSocket *m_client = nullptr; // lives in m_thread
    quint16 m_port = 0;

    mutable QMutex m_mutex;
    QByteArray m_received;
    bool m_connected = false;
    bool m_closed = false;
};

// The file names of the requests the peer received after byte `taken`, in
// order, up to the request for `marker` that the caller has just sent (its
// arrival tells that every earlier request has too); advances `taken`. A
// marker that does not arrive within 5 s ends the list with "<marker missing>".
QStringList takeRequestNames(const LoopbackPeer &peer, qsizetype &taken, const QString &marker);

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort();

} // namespace qvtest
