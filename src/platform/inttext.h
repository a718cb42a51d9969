#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace qv {

// The integer text rule shared by every count, price and code read as a number:
// optional leading blanks (' ' only), an optional '+' or '-', then decimal digits,
// or hexadecimal digits after "$", "x", "X", "0x" or "0X", and nothing after
// them. A decimal value must fit the signed range of the reader; a hexadecimal
// one must fit the unsigned range of the same width and is read as its two's
// complement ("$FFFFFFFF" is -1 for the 32-bit reader).

std::optional<qint32> parseInt32(QStringView text);
std::optional<qint64> parseInt64(QStringView text);

// The reading with a default: def for any text that breaks the rule.
inline qint32 strToIntDef(QStringView text, qint32 def = 0)
{
    return parseInt32(text).value_or(def);
}
inline qint64 strToInt64Def(QStringView text, qint64 def = 0)
{
    return parseInt64(text).value_or(def);
}

// The strict reading: raises qv::Error "'<text>' is not a valid integer value".
qint32 strToInt(QStringView text);
qint64 strToInt64(QStringView text);

} // namespace qv
