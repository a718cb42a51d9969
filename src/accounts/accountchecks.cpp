/*
 * Character filters, e-mail and text checks, and a time check for the account forms, each a free
 * function with no shared state.
 */
#include "accountchecks.h"

#include <cstdlib>

namespace qv {

namespace {

constexpr char16_t kBackspace = 0x0008;

bool isAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

void AllowOnlyKoreanAndEnglish(QChar &Key)
{
    const char16_t c = Key.unicode();
    // U+AC00..U+D7A3 is the precomposed Hangul syllable block, so separate jamo outside it are
    // dropped.
    if (!(isAsciiLetter(c) || (c >= 0xAC00 && c <= 0xD7A3) || c == kBackspace)) {
        Key = QChar();
    }
}

void AllowOnlyEnglishAndNumbers(QChar &Key)
{
    const char16_t c = Key.unicode();
    if (!(isAsciiLetter(c) || isAsciiDigit(c) || c == kBackspace)) {
        Key = QChar();
    }
}

void BlockKoreanInput(QChar &Key)
{
    const char16_t c = Key.unicode();
    // Everything from U+0100 up, Hangul included, is dropped, and so is the blank.
    if (c >= 0x0100 || c == u' ') {
        Key = QChar();
    }
}

void AllowOnlyDigits(QChar &Key)
{
    const char16_t c = Key.unicode();
    if (!(isAsciiDigit(c) || c == kBackspace)) {
        Key = QChar();
    }
}

int CountChar(const QString &Text, QChar Ch)
{
    return int(Text.count(Ch));
}

bool IsValidEmail(const QString &Email)
{
    // 1-based positions, 0 when absent.
    const qsizetype at = Email.indexOf(QLatin1Char('@')) + 1;
    const qsizetype dot = Email.lastIndexOf(QLatin1Char('.')) + 1;
    return CountChar(Email, QLatin1Char('@')) == 1 && at >= 2 && dot > at + 1 &&
           Email.size() > dot;
}

QString composeEmail(const QString &typed, int domainIndex, const QString &domain)
{
    return domainIndex <= 0 ? typed : typed + QLatin1Char('@') + domain;
}

QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // The bounds close in from both ends, so all-blank text ends with first == last and yields an
    // empty string.
    while (first < last && text.at(first).unicode() <= 0x20) {
        ++first;
    }
    while (last > first && text.at(last - 1).unicode() <= 0x20) {
        --last;
    }
    return text.mid(first, last - first);
}

bool authIntervalPassed(const QDateTime &lastAuthTime, const QDateTime &now)
{
    const qint64 ms = std::llabs(now.toMSecsSinceEpoch() - lastAuthTime.toMSecsSinceEpoch());
    // Whole minutes come from integer division, so 4 min 59 s gives 4, which is still too soon.
    return ms / 60000 >= 5;
}

} // namespace qv
