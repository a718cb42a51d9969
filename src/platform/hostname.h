#pragma once

#include <QString>
#include <optional>

namespace qv
{

// The host forms the configuration accepts, so that a value no connection can
// use stops the start instead of failing later in a box that names no key.

// A host as the resolver and the socket take it: an IPv4 address in dotted
// decimal, an IPv6 address (without brackets), or an ASCII DNS name of
// dot-separated labels of 1 to 63 letters, digits, '-' or '_' (253 characters
// in all), no label beginning or ending with '-' and the last not all digits.
// A blank, a comma, a backslash, a slash or any other character is refused.
bool isHostName(const QString &text);

// "host" or "host:port" as the authority of an http(s) address: host as
// isHostName() says, an IPv6 address in brackets ("[::1]:8080"), port as
// portNumber() says.
bool isHostAndPort(const QString &text);

// A port written in decimal digits alone, 1 to 65535; nullopt for anything
// else (a sign, a blank, 0, an empty text).
std::optional<quint16> portNumber(const QString &text);

} // namespace qv
