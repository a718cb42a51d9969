#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

class QSslServer;

namespace qvtest {

// One HTTP request as an HTTPS peer received it.
struct ReceivedRequest {
    QByteArray requestLine; // "POST /messages/v4/send HTTP/1.1"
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

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString url(const QString &path) const; // "https://127.0.0.1:<port>" + path
    QString caFile() const;

    void setReply(int status, const QByteArray &body);
    QList<ReceivedRequest> requests() const;

private:
    friend class HttpsPeerWorker;

    QTemporaryDir m_dir;
    QThread m_thread;
    QSslServer *m_server = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    int m_status;
    QByteArray m_body;
    QList<ReceivedRequest> m_requests;
};

} // namespace qvtest
