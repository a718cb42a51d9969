#pragma once

#include <QString>

namespace qv
{

// The member database connection is configured by seven lines, each the
// base64 text of one "Key=Value" parameter: Server, Database, User_Name,
// Password, Port, UseSSL, SSLMode, in this order (the key's letter case does
// not matter). The start checks them (Config::load) and the connection uses
// them by the same rules here.
inline constexpr int kConnectionLineCount = 7;

// Base64 text (standard alphabet, "=" padding; characters outside the alphabet
// skipped) to the text its bytes spell as UTF-8.
QString decodeBase64(const QString &text);

// Why the decoded parameter cannot stand as connection line lineNumber (1 to
// 7), as a phrase after "line N": "does not decode to Port=...", or for a
// known key a value the connection cannot use: a Server that is not a host
// name or IP address (isHostName), a Port that is not a number from 1 to 65535
// (portNumber), a UseSSL or SSLMode that asks for TLS. Empty when it can. The
// Password line's value is never quoted.
QString connectionParamProblem(int lineNumber, const QString &param);

// The parameter that connection line lineNumber holds: the base64 text
// decoded. Raises qv::Error "Database connection line N <problem>: check
// [database] lineN in the configuration" when connectionParamProblem finds one.
QString connectionParamFromLine(int lineNumber, const QString &base64);

// Whether a UseSSL or SSLMode value asks for a plain connection: False,
// DISABLED (any letter case) or 0. The program has no encrypted connection and
// must not quietly make a plain one when TLS was asked for.
bool isPlainConnectionValue(const QString &value);

} // namespace qv
