#pragma once

#include "serverthread.h"

#include <QAtomicInt>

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

    quint16 port() const { return m_host.port(); }
    QString hostPort() const; // "127.0.0.1:<port>"
    int accepted() const;     // connections accepted so far

private:
    QAtomicInt m_accepted;
    ServerThread m_host; // last: stops the server before the rest goes
};

} // namespace qvtest
