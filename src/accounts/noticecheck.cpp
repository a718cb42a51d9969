/*
 * Runs the notice check: a blocking GET with config()'s connect and total time-outs, a status
 * check, then an exact compare of the body that decides whether the notice page is opened.
 */
#include "noticecheck.h"

#include "platform/config.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/httpclient.h"
#include "platform/urlopener.h"

#include <QUrl>

namespace qv
{

void checkNoticeAndOpen(const QString &host)
{
    HttpRequest request;
    request.url = QStringLiteral("http://") + host + QStringLiteral("/community/notice_check.asp");
    request.connectTimeoutMs = config().httpConnectTimeoutMs;
    request.timeoutMs = config().noticeRequestTimeoutMs;
    const HttpResponse response = httpPerform(request);
    // A status outside 200..299 raises the server's status line, or "HTTP status N" when that line
    // is empty.
    if (response.status < 200 || response.status > 299) {
        raise(response.statusLine.isEmpty() ? QStringLiteral("HTTP status %1").arg(response.status)
                                            : response.statusLine);
    }
    // The whole UTF-8 body is compared, so "EXISTS\n" opens nothing and raises nothing.
    if (QString::fromUtf8(response.body) == QLatin1String("EXISTS")) {
        openUrl(QUrl(QStringLiteral("https://") + host + QStringLiteral("/community/notice.asp")));
    }
}

} // namespace qv
