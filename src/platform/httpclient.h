#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace qv {

// One blocking HTTP(S) exchange through libcurl. It blocks the calling thread on
// purpose: the callers run on the window thread and must not let the member
// click again mid-request, which a nested event loop would allow.
struct HttpRequest {
    QByteArray method = "GET";
    QString url;
    QList<QPair<QByteArray, QByteArray>> headers; // sent as given, in order
    QByteArray body;                              // sent when not empty
    QString caFile; // extra CA certificate file to trust; empty: the system store
};

struct HttpResponse {
    int status = 0;
    QString statusLine; // e.g. "HTTP/1.1 404 Not Found"
    QByteArray body;
};

// Performs the request without time-outs of its own and without following
// redirects. Raises qv::Error with libcurl's description when no answer comes
// (refused, unresolved, TLS failure); any answer, whatever its status, returns.
HttpResponse httpPerform(const HttpRequest &request);

} // namespace qv
