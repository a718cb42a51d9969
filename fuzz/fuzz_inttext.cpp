// The integer text rule against a plain reading into a 128-bit integer.
#include "fuzzcheck.h"
#include "platform/errors.h"
#include "platform/inttext.h"

#include <QString>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace
{

using i128 = __int128;

// Reads text by the rule for a reader of the given width; nothing when it breaks the rule.
template<typename T> std::optional<T> reference(const QString &s)
{
    using U = std::make_unsigned_t<T>;
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ') {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    // Base 16 is chosen by a lone '$', 'x' or 'X', or by "0x"/"0X". A leading '0' never matches
    // the first test, so "0x1F" reaches the second branch and skips two characters.
    if (s.mid(i).startsWith(u'$') || s.mid(i).startsWith(u'x') || s.mid(i).startsWith(u'X')) {
        base = 16;
        i += 1;
    } else if (s.mid(i).startsWith(u"0x") || s.mid(i).startsWith(u"0X")) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-", "$" or "+0x", breaks the rule, and so
    // does an empty or all-blank text.
    if (i == s.size()) {
        return std::nullopt;
    }
    // Saturates far above every width read here.
    const i128 cap = i128(1) << 100;
    i128 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9') {
            d = c - u'0';
        } else if (base == 16 && c >= u'a' && c <= u'f') {
            d = c - u'a' + 10;
        } else if (base == 16 && c >= u'A' && c <= u'F') {
            d = c - u'A' + 10;
        } else {
            return std::nullopt;
        }
        v = v * base + d;
        // Clamping keeps v from overflowing the 128-bit type on long digit runs. A capped value
        // fails every range test below, whatever the width.
        if (v > cap) {
            v = cap;
        }
    }
    // Hex text is read as the width's unsigned bit pattern, and a sign negates it modulo 2^width.
    // For qint32, "$FFFFFFFF" gives -1, "-$1" gives -1 and "$100000000" fails.
    if (base == 16) {
        if (v > i128(std::numeric_limits<U>::max())) {
            return std::nullopt;
        }
        const U u = U(v);
        return T(negative ? U(U(0) - u) : u);
    }
    // Decimal text is checked against the signed range after the sign is applied. For qint32,
    // "2147483648" fails while "-2147483648" reads as the minimum.
    const i128 r = negative ? -v : v;
    if (r < i128(std::numeric_limits<T>::min()) || r > i128(std::numeric_limits<T>::max())) {
        return std::nullopt;
    }
    return T(r);
}

template<typename T>
void checkStrict(T (*strict)(QStringView), const QString &text, std::optional<T> expected)
{
    // The throwing form must either return the reference's value or throw, and it may throw only
    // when the reference rejects. Its message must quote the whole text.
    try {
        const T v = strict(text);
        FUZZ_CHECK(expected.has_value());
        FUZZ_CHECK_EQ(v, *expected);
    } catch (const std::exception &e) {
        FUZZ_CHECK(!expected.has_value());
        FUZZ_CHECK_EQ(qv::errorText(e),
                      QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // First byte: how the rest becomes text. Latin-1 reaches every ASCII form
    // quickly; UTF-16 brings in characters such as full-width digits.
    if (size == 0) {
        return 0;
    }
    const char *bytes = reinterpret_cast<const char *>(data) + 1;
    const qsizetype n = qsizetype(size - 1);
    QString text;
    // With an odd first byte, the rest is copied as raw code units in host byte order, and a
    // trailing odd byte is dropped. With an even first byte, the rest is read as Latin-1.
    if (data[0] & 1) {
        text.resize(n / 2);
        std::memcpy(text.data(), bytes, size_t(n / 2) * 2);
    } else {
        text = QString::fromLatin1(bytes, n);
    }

    const auto r32 = reference<qint32>(text);
    const auto r64 = reference<qint64>(text);
    FUZZ_CHECK_EQ(qv::parseInt32(text).has_value(), r32.has_value());
    FUZZ_CHECK_EQ(qv::parseInt64(text).has_value(), r64.has_value());
    if (r32) {
        FUZZ_CHECK_EQ(*qv::parseInt32(text), *r32);
    }
    if (r64) {
        FUZZ_CHECK_EQ(*qv::parseInt64(text), *r64);
    }
    // The defaulting forms must give the reference's value, or the given default (7, -7) where the
    // reference rejects the text.
    FUZZ_CHECK_EQ(qv::strToIntDef(text, 7), r32.value_or(7));
    FUZZ_CHECK_EQ(qv::strToInt64Def(text, -7), r64.value_or(-7));
    checkStrict<qint32>(&qv::strToInt, text, r32);
    checkStrict<qint64>(&qv::strToInt64, text, r64);
    return 0;
}
