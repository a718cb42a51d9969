/*
 * Decodes the seven base64 [database] connection lines and checks each one against the key its
 * position requires. connectionParamFromLine decodes with decodeBase64, asks
 * connectionParamProblem for a problem and raises when one is named; connectionParamProblem
 * matches the key, then sends the value to isHostName, portNumber or isPlainConnectionValue
 * depending on the line. Values are put into messages through quoted(), so a stray newline or
 * control byte shows up instead of breaking the message.
 */
#include "connectionlines.h"

#include "errors.h"
#include "hostname.h"

#include <QByteArray>

namespace qv
{

namespace
{

// A decoded value as a message quotes it: on one line, control characters
// written out ("Port=3306\n" from an echo without -n shows its \n).
QString quoted(const QString &value)
{
    QString out = QStringLiteral("'");
    for (const QChar c : value) {
        if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            // Any other control character, and DEL, becomes \x followed by two hex digits, so a
            // tab (9) shows as \x09.
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out + QLatin1Char('\'');
}

} // namespace

QString decodeBase64(const QString &text)
{
    // Characters outside Latin-1 become '?', which fromBase64 skips as outside the alphabet; bytes
    // that are not valid UTF-8 become replacement characters.
    return QString::fromUtf8(QByteArray::fromBase64(text.toLatin1()));
}

QString connectionParamProblem(int lineNumber, const QString &param)
{
    static const char *const expectedKeys[] = {"Server", "Database", "User_Name", "Password",
                                               "Port",   "UseSSL",   "SSLMode"};
    // The range is checked first so that expectedKeys[lineNumber - 1] stays inside the seven
    // entries.
    if (lineNumber < 1 || lineNumber > kConnectionLineCount) {
        return QStringLiteral("does not exist");
    }
    const QString key = QLatin1String(expectedKeys[lineNumber - 1]);
    const qsizetype eq = param.indexOf(QLatin1Char('='));
    // The decoded text is not shown: line 4 holds the database password.
    if (eq < 0 || param.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) {
        return QStringLiteral("does not decode to %1=...").arg(key);
    }
    const QString value = param.mid(eq + 1);
    const QString head = QStringLiteral("decodes to %1=%2, ").arg(key, quoted(value));
    switch (lineNumber) {
    case 1:
        return isHostName(value) ? QString()
                                 : head + QStringLiteral("which is not a host name or "
                                                         "an IP address");
    case 5:
        return portNumber(value) ? QString()
                                 : head + QStringLiteral("which is not a port number (1 to 65535)");
    case 6:
    case 7:
        return isPlainConnectionValue(value)
                   ? QString()
                   : head + QStringLiteral("but encrypted database connections are not supported "
                                           "(False or DISABLED)");
    default:
        return {};
    }
}

QString connectionParamFromLine(int lineNumber, const QString &base64)
{
    const QString param = decodeBase64(base64);
    // With no problem, the decoded text is returned as it is, with the key and an untrimmed value.
    if (const QString problem = connectionParamProblem(lineNumber, param); !problem.isEmpty()) {
        raise(QStringLiteral("Database connection line %1 %2: check [database] line%1 in the "
                             "configuration")
                  .arg(lineNumber)
                  .arg(problem));
    }
    return param;
}

bool isPlainConnectionValue(const QString &value)
{
    return value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ||
           value.compare(QLatin1String("DISABLED"), Qt::CaseInsensitive) == 0 ||
           value == QLatin1String("0");
}

} // namespace qv
