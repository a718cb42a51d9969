#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace qv
{

// The signed request to the SMS sending service that carries a six-digit code
// to a member's phone (the sign-up code and the temporary password).

// Lowercase hexadecimal HMAC-SHA256 of message under key, both taken as UTF-8:
// 64 characters.
QString CalculateHMACSHA256(const QString &message, const QString &key);

// A six-digit number as text, "100000" to "999999". The codes prove a phone
// and stand in for a password, so they come from the system's secure random
// source, never from a generator seeded by the clock.
QString GenerateRandomCode();

// The request date: time as UTC in the form "2025-03-30T23:59:59Z" (20 characters).
QString smsDateText(const QDateTime &time);

// "HMAC-SHA256 apiKey=<key>, date=<date>, salt=<salt>, signature=<hmac>", the
// signature being CalculateHMACSHA256(date + salt, apiSecret).
QByteArray smsAuthorization(const QString &apiKey, const QString &apiSecret, const QString &date,
                            const QString &salt);

// {"message":{"to":...,"from":...,"text":...,"type":"SMS"}} in exactly this
// member order, without blanks or line breaks.
QByteArray smsBody(const QString &to, const QString &from, const QString &text);

// A JSON string literal of text, quotes included (RFC 8259 escaping).
QByteArray jsonString(const QString &text);

// Whether config() lets an SMS be tried (Config::smsProblems is empty). When
// not, shows one message, "SMS 전송 실패: " and the problems one a line, and
// returns false: a window calls it before it changes anything for a message,
// so a message that could never go out leaves no trace.
bool smsCanBeTried();

// Sends SimpleTXT + VerificationCode to PhoneNumber through the service that
// config() names (endpoint, API key and secret, sender number, extra CA file).
// Blocks until the service answers or config()'s HTTP time-outs expire.
// Returns when the answer's status is 200; otherwise raises "SMS 전송 실패: " +
// the answer's body. Config::smsProblems raise, one a line, before anything is
// sent; a transport failure (a time-out among them) raises libcurl's own text.
// The API secret is neither sent nor put in any error.
void SendSMS(const QString &PhoneNumber, const QString &VerificationCode, const QString &SimpleTXT);

} // namespace qv
