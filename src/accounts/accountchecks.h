#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

namespace qv {

// The input rules of the account windows, free of any window so the ID lookup
// window can use them whether or not a sign-up window exists.

// Key filters: each either leaves Key as it is or drops it (sets it to zero).
// Backspace is U+0008; the clipboard keys arrive as U+0003, U+0016, U+0018.

// A-Z, a-z, the Hangul syllables U+AC00..U+D7A3 and Backspace pass.
void AllowOnlyKoreanAndEnglish(QChar &Key);
// A-Z, a-z, 0-9 and Backspace pass.
void AllowOnlyEnglishAndNumbers(QChar &Key);
// Every character below U+0100 except the blank passes (control keys included).
void BlockKoreanInput(QChar &Key);
// 0-9 and Backspace pass.
void AllowOnlyDigits(QChar &Key);

// The number of positions of Text that hold Ch.
int CountChar(const QString &Text, QChar Ch);

// Exactly one "@" with something before it, at least one character between it
// and the last ".", and at least one character after that ".".
bool IsValidEmail(const QString &Email);

// The e-mail address the sign-up form means: the typed text alone while the
// domain list shows its first item ("기타"), otherwise text + "@" + domain.
QString composeEmail(const QString &typed, int domainIndex, const QString &domain);

// Text without its leading and trailing blanks and control characters
// (everything up to U+0020).
QString trimBlanks(const QString &text);

// The verification-code rate limit: a device may ask again once five whole
// minutes lie between its last request and now, in either direction (a clock
// set back does not open the limit early).
bool authIntervalPassed(const QDateTime &lastAuthTime, const QDateTime &now);

} // namespace qv
