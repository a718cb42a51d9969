/*
 * Builds and sends the signed SMS request. Helpers make the code, the UTC date, the HMAC header
 * and a hand-escaped JSON body, and SendSMS joins them with config()'s endpoint, sender and
 * time-outs. smsCanBeTried and SendSMS both read Config::smsProblems: the first shows the
 * problems, the second raises them.
 */
#include "smsrequest.h"

#include "platform/clock.h"
#include "platform/config.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/httpclient.h"
#include "platform/messages.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace qv
{

QString CalculateHMACSHA256(const QString &message, const QString &key)
{
    const QByteArray mac = QMessageAuthenticationCode::hash(message.toUtf8(), key.toUtf8(),
                                                            QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toHex());
}

QString GenerateRandomCode()
{
    // bounded(900000) yields 0..899999, and adding 100000 gives 100000..999999: always six digits,
    // never a leading zero.
    return QString::number(100000 + QRandomGenerator::system()->bounded(900000));
}

QString smsDateText(const QDateTime &time)
{
    // Converted to UTC first, so a local 09:00:00 at UTC+9 is written as 00:00:00Z.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QByteArray smsAuthorization(const QString &apiKey, const QString &apiSecret, const QString &date,
                            const QString &salt)
{
    // The secret only keys the HMAC over date followed by salt; it never appears in the header
    // text.
    const QString signature = CalculateHMACSHA256(date + salt, apiSecret);
    return QStringLiteral("HMAC-SHA256 apiKey=%1, date=%2, salt=%3, signature=%4")
        .arg(apiKey, date, salt, signature)
        .toUtf8();
}

QByteArray jsonString(const QString &text)
{
    QByteArray out = "\"";
    const QByteArray utf8 = text.toUtf8();
    // Walks UTF-8 bytes, not characters. Bytes of 0x80 and above pass unchanged, so non-ASCII text
    // stays raw UTF-8 inside the literal.
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += QByteArray::number(u, 16).rightJustified(2, '0');
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

QByteArray smsBody(const QString &to, const QString &from, const QString &text)
{
    return "{\"message\":{\"to\":" + jsonString(to) + ",\"from\":" + jsonString(from) +
           ",\"text\":" + jsonString(text) + ",\"type\":\"SMS\"}}";
}

bool smsCanBeTried()
{
    const QStringList problems = config().smsProblems();
    if (problems.isEmpty()) {
        return true;
    }
    showMessage(QStringLiteral("SMS 전송 실패: ") + problems.join(QLatin1Char('\n')));
    return false;
}

void SendSMS(const QString &PhoneNumber, const QString &VerificationCode, const QString &SimpleTXT)
{
    const Config &c = config();
    const QStringList problems = c.smsProblems();
    if (!problems.isEmpty()) {
        raise(problems.join(QLatin1Char('\n')));
    }
    const QString date = smsDateText(now());
    // A fresh salt per request, 0..999999 in decimal without padding.
    const QString salt = QString::number(QRandomGenerator::system()->bounded(1000000));

    HttpRequest request;
    request.method = "POST";
    request.url = c.smsEndpoint;
    request.protocols = Config::kSmsProtocols;
    request.extraCaFile = c.smsCaFile;
    request.connectTimeoutMs = c.httpConnectTimeoutMs;
    request.timeoutMs = c.smsRequestTimeoutMs;
    request.headers = {
        {"Authorization", smsAuthorization(c.smsApiKey, c.smsApiSecret, date, salt)},
        {"Content-Type", "application/json"},
    };
    // The message text is SimpleTXT followed directly by the code.
    request.body = smsBody(PhoneNumber, c.smsSender, SimpleTXT + VerificationCode);

    const HttpResponse response = httpPerform(request);
    // Only exactly 200 counts as sent; any other status, 201 included, raises with the body.
    if (response.status != 200) {
        raise(QStringLiteral("SMS 전송 실패: ") + QString::fromUtf8(response.body));
    }
}

} // namespace qv
