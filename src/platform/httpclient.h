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

// Performs the request without following redirects. Raises qv::Error with
// libcurl's description when no whole answer comes (refused, unresolved, TLS
// failure, a time-out, a scheme not allowed); any answer, whatever its status,
// returns.
HttpResponse httpPerform(const HttpRequest &request);

} // namespace qv
