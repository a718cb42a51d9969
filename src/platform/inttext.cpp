/*
 * Reads integer text by one rule for 32- and 64-bit targets. parseMagnitude walks blanks, sign,
 * radix prefix and digits into an unsigned magnitude, bounded by radix and sign. parseSigned takes
 * those bounds from the target type and applies the sign by unsigned negation, and the strict
 * readers raise when no value results.
 */
#include "inttext.h"

#include "errors.h"

#include <limits>

namespace qv {

namespace {

// Parses by the rule into a magnitude no larger than maxDecimal (decimal) or
// maxHex (hexadecimal) and applies the sign with two's-complement wrap.
std::optional<quint64> parseMagnitude(QStringView s, quint64 maxPositive, quint64 maxNegative,
                                      quint64 maxHex, bool &negative)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == u' ') {
        ++i;
    }
    negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Text with no digits after blanks, sign and prefix ("-", "$", "0x") fails.
    if (i >= n) {
        return std::nullopt;
    }
    quint64 value = 0;
    if (hex) {
        for (; i < n; ++i) {
            const char16_t c = s[i].unicode();
            unsigned d;
            if (c >= u'0' && c <= u'9') {
                d = c - u'0';
            } else if (c >= u'a' && c <= u'f') {
                d = c - u'a' + 10;
            } else if (c >= u'A' && c <= u'F') {
                d = c - u'A' + 10;
            } else {
                return std::nullopt;
            }
            // Shifting in another digit would push bits past maxHex; for 32 bits a ninth
            // significant digit is refused.
            if (value > (maxHex >> 4)) {
                return std::nullopt;
            }
            value = (value << 4) | d;
        }
        return value;
    }
    // A negative decimal may reach one past the positive maximum, so "-2147483648" fits the 32-bit
    // reader.
    const quint64 limit = negative ? maxNegative : maxPositive;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const unsigned d = c - u'0';
        // Written so it cannot overflow: with limit 2147483647 and value 214748364, d 7 passes
        // ((2147483647-7)/10 = 214748364), but d 8 meets a bound of 214748363.
        if (value > (limit - d) / 10) {
            return std::nullopt;
        }
        value = value * 10 + d;
    }
    return value;
}

template<typename T>
std::optional<T> parseSigned(QStringView s)
{
    using U = std::make_unsigned_t<T>;
    bool negative = false;
    const auto mag = parseMagnitude(s, quint64(std::numeric_limits<T>::max()),
                                    quint64(std::numeric_limits<T>::max()) + 1,
                                    quint64(std::numeric_limits<U>::max()), negative);
    if (!mag) {
        return std::nullopt;
    }
    U u = U(*mag);
    if (negative) {
        // Negation in the unsigned type wraps, so 2147483648 becomes 0x80000000, the minimum, and
        // "-$1" gives -1.
        u = U(0) - u;
    }
    return T(u);
}

[[noreturn]] void raiseNotInteger(QStringView text)
{
    // [[noreturn]] lets strToInt and strToInt64 end without a return after this call.
    raise(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

} // namespace

std::optional<qint32> parseInt32(QStringView text)
{
    return parseSigned<qint32>(text);
}

std::optional<qint64> parseInt64(QStringView text)
{
    return parseSigned<qint64>(text);
}

qint32 strToInt(QStringView text)
{
    if (auto v = parseInt32(text)) {
        return *v;
    }
    raiseNotInteger(text);
}

qint64 strToInt64(QStringView text)
{
    if (auto v = parseInt64(text)) {
        return *v;
    }
    raiseNotInteger(text);
}

} // namespace qv
