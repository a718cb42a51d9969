#pragma once

#include "serverthread.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

namespace qvtest
{

// One HTTP request as an HTTPS peer received it.
struct ReceivedRequest {
    QByteArray requestLine;                       // "POST /messages/v4/send HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers; // in the order sent, names as sent
    QByteArray body;

    // The value of the header named name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
    int headerCount(const QByteArray &name) const;
};

// An HTTPS server on 127.0.0.1 (a port the system chose) with a self-signed
// certificate for IP 127.0.0.1 made by openssl at construction into a
// temporary folder; caFile() is that certificate for the client to trust.
// Every request is recorded and answered with one settable status and body.
// It runs on a thread of its own, so it answers while the code under test
// blocks the test's thread in a request.
class HttpsPeer
{
public:
    explicit HttpsPeer(int status = 200, const QByteArray &body = {});
    ~HttpsPeer();
    HttpsPeer(const HttpsPeer &) = delete;
    HttpsPeer &operator=(const HttpsPeer &) = delete;

    bool isListening() const { return port() != 0; }
    quint16 port() const { return m_host.port(); }
    QString url(const QString &path) const; // "https://127.0.0.1:<port>" + path
    QString caFile() const;

    void setReply(int status, const QByteArray &body);
    QList<ReceivedRequest> requests() const;

private:
    friend class HttpsPeerWorker;

    QTemporaryDir m_dir;
    mutable QMutex m_mutex;
    int m_status;
    QByteArray m_body;
    QList<ReceivedRequest> m_requests;
    ServerThread m_host; // last: stops the server before the rest goes
};

} // namespace qvtest
