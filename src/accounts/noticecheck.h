#pragma once

#include <QString>

namespace qv
{

// The notice check against the maker's web server at host ("name" or
// "name:port"): a plain HTTP GET of "http://" + host + "/community/notice_check.asp";
// when the body is exactly "EXISTS" (same case, nothing trimmed), the notice
// page "https://" + host + "/community/notice.asp" goes to openUrl(). Blocks
// until the server answers or config()'s notice time-outs expire. Raises
// qv::Error when no answer comes in time (libcurl's text) or the status is not
// 2xx (the status line, e.g. "HTTP/1.1 404 Not Found").
void checkNoticeAndOpen(const QString &host);

} // namespace qv
