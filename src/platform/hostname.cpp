/*
 * Checks host names, IP addresses and ports with text rules of its own, using QHostAddress only
 * for IPv6. isHostName accepts IPv4, IPv6 or a DNS name; isHostAndPort splits off an optional port
 * and needs brackets around IPv6.
 */
#include "hostname.h"

#include <QHostAddress>
#include <QStringList>
#include <algorithm>

namespace qv
{

namespace
{

bool isDigits(QStringView text)
{
    // Only ASCII 0 to 9 count, and empty text is not digits, so "" is not a port and "1..2" is not
    // IPv4.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= u'0' && c.unicode() <= u'9';
    });
}

// Four decimal parts of 0 to 255; nothing shorter ("127.1") or in hex.
bool isIpv4(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](const QString &p) {
               // The length is limited to three before toInt; "010" is read as decimal 10, and
               // "256" fails.
               return isDigits(p) && p.size() <= 3 && p.toInt() <= 255;
           });
}

bool isIpv6(const QString &text)
{
    QHostAddress address;
    // Requiring ':' keeps dotted IPv4 text out of this check; bracketed text is refused here, and
    // isHostAndPort strips the brackets first.
    return text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('[')) &&
           address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

bool isLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
        label.endsWith(QLatin1Char('-'))) {
        return false;
    }
    return std::all_of(label.begin(), label.end(), [](QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-') ||
               c == QLatin1Char('_');
    });
}

bool isDnsName(const QString &text)
{
    if (text.size() > 253) {
        return false;
    }
    const QStringList labels = text.split(QLatin1Char('.'));
    // An all-digit last label is refused, so "1.2.3" (three parts, not IPv4) is no name either; an
    // empty label fails isLabel, which refuses a trailing dot and empty text.
    return std::all_of(labels.begin(), labels.end(), [](const QString &l) { return isLabel(l); }) &&
           !isDigits(labels.last());
}

} // namespace

bool isHostName(const QString &text)
{
    return isIpv4(text) || isIpv6(text) || isDnsName(text);
}

bool isHostAndPort(const QString &text)
{
    QString host = text;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        // For "[::1]:8080", close is 4 and mid(1, 3) gives "::1".
        if (close < 0 || !isIpv6(text.mid(1, close - 1))) {
            return false;
        }
        const QString rest = text.mid(close + 1);
        return rest.isEmpty() || (rest.startsWith(QLatin1Char(':')) && portNumber(rest.mid(1)));
    }
    // The first colon splits, so an unbracketed IPv6 address such as "::1" leaves ":1" as the
    // port, which fails.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        if (!portNumber(text.mid(colon + 1))) {
            return false;
        }
        host = text.left(colon);
    }
    return isIpv4(host) || isDnsName(host);
}

std::optional<quint16> portNumber(const QString &text)
{
    // Five digits at most before toInt, so long text cannot overflow; "08080" gives 8080, and "0"
    // is refused.
    if (!isDigits(text) || text.size() > 5) {
        return std::nullopt;
    }
    const int port = text.toInt();
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    return quint16(port);
}

} // namespace qv
