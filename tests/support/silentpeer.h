#pragma once

#include <QAtomicInt>
#include <QList>
#include <QThread>

class QTcpServer;
class QTcpSocket;

namespace qvtest
{

// A server on 127.0.0.1 (a port the system chose) that accepts every
// connection, reads what it is sent and never answers nor closes: a web
// server or a TLS peer that hangs. It runs on a thread of its own.
class SilentPeer
{
public:
    SilentPeer();
    ~SilentPeer();
    SilentPeer(const SilentPeer &) = delete;
    SilentPeer &operator=(const SilentPeer &) = delete;

    quint16 port() const { return m_port; }
    QString hostPort() const; // "127.0.0.1:<port>"
    int accepted() const;     // connections accepted so far

private:
    QThread m_thread;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    QAtomicInt m_accepted;
};

} // namespace qvtest
