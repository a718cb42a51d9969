#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace qv
{

// One blocking HTTP(S) exchange through libcurl. It blocks the calling thread on
// purpose: the callers run on the window thread and must not let the member
// click again mid-request, which a nested event loop would allow.
struct HttpRequest {
    QByteArray method = "GET";
    QString url;
    QList<QPair<QByteArray, QByteArray>> headers; // sent as given, in order
    QByteArray body;                              // sent when not empty

    // The schemes the request may use (libcurl's list, e.g. "https"); a URL of
    // any other scheme fails before anything is sent.
    QByteArray protocols = "http,https";

    // Extra CA certificates (a PEM file) trusted in addition to the trust store;
    // empty: the trust store alone.
    QString extraCaFile;
    // The trust store: empty means the system's. Tests put a store of their own
    // in its place to show that the extra file adds to it.
    QString trustStoreFile;

    // Bounds on waiting, so a server that accepts and never answers cannot
    // block the caller for ever: reaching the server (TCP and TLS handshake),
    // and the whole exchange from start to the last byte of the answer.
    int connectTimeoutMs = 10000;
    int timeoutMs = 30000;
};

struct HttpResponse {
    int status = 0;
    QString statusLine; // e.g. "HTTP/1.1 404 Not Found"
    QByteArray body;
};

// Performs the request without following redirects. First reads the URL and
// the extra CA file as urlProblem() and caFileProblem() do, raising qv::Error
// with their reason before anything is sent; then raises with libcurl's
// description when no whole answer comes (refused, unresolved, TLS failure, a
// time-out); any answer, whatever its status, returns.
HttpResponse httpPerform(const HttpRequest &request);

// Why httpPerform cannot send to url with the schemes protocols allows, found
// without the network by the same reading the request makes: the URL must
// begin with one of those schemes and "://" (any letter case), and name a
// host (see isHostName) and a port from 1 to 65535 (or none: the scheme's).
// Empty when it can be sent, e.g. "it names no host".
QString urlProblem(const QString &url, const QByteArray &protocols);

// Why the PEM file at path cannot serve as extra CA certificates, found by the
// loading the request does: it must be a regular file holding at least one PEM
// certificate. Never waits: a FIFO or a device is refused, not read. Empty when
// it can serve, e.g. "no such file", "it holds no PEM certificate".
QString caFileProblem(const QString &path);

} // namespace qv
