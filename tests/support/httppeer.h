#pragma once

#include "serverthread.h"

#include <QByteArray>
#include <QMutex>
#include <QStringList>

namespace qvtest
{

// A plain HTTP server on 127.0.0.1 (a port the system chose) that answers every
// request with one fixed status and body. It runs on a thread of its own, so it
// answers while the code under test blocks the test's thread in a request.
class HttpPeer
{
public:
    explicit HttpPeer(int status = 200, const QByteArray &body = {});
    ~HttpPeer();
    HttpPeer(const HttpPeer &) = delete;
    HttpPeer &operator=(const HttpPeer &) = delete;

    quint16 port() const { return m_host.port(); }
    QString hostPort() const; // "127.0.0.1:<port>"

    void setReply(int status, const QByteArray &body);
    // The request lines received so far, e.g. "GET /community/notice_check.asp HTTP/1.1".
    QStringList requests() const;

    // A loopback port on which nothing listens (bound, read back and released).
    static quint16 closedPort();

private:
    friend class HttpPeerWorker;

    mutable QMutex m_mutex;
    int m_status;
    QByteArray m_body;
    QStringList m_requests;
    ServerThread m_host; // last: stops the server before the rest goes
};

} // namespace qvtest
