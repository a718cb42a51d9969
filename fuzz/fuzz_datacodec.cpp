// The data-file decoder: every path that decodes base64 or UTF-8 (the vector
// paths the processor offers and the scalar fallbacks) must give the same
// result as a plain reference, a file read through the loader must give
// what the reference gives, and the legacy code page that takes a text that is
// not UTF-8 must give each byte once.
#include "fuzzcheck.h"
#include "minutefiles/datacodec.h"
#include "minutefiles/datafile.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/memolines.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <optional>

namespace
{

// Strict UTF-8 to UTF-16, one code point at a time.
std::optional<QString> referenceUtf8(QByteArrayView in)
{
    QString out;
    const auto *s = reinterpret_cast<const unsigned char *>(in.data());
    const qsizetype n = in.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned b = s[i];
        int len;
        char32_t cp;
        char32_t min;
        if (b < 0x80) {
            len = 1, cp = b, min = 0;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, min = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + len > n) {
            return std::nullopt;
        }
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                return std::nullopt;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return std::nullopt;
        }
        const char32_t one[1] = {cp};
        out += QString::fromUcs4(one, 1);
        i += len;
    }
    return out;
}

bool isBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// The decoding rule spelt out: keep the alphabet, decode whole groups, then a
// last group of 3 gives 2 bytes, of 2 one byte, of 1 nothing.
QByteArray referenceBase64(QByteArrayView in)
{
    QByteArray kept;
    for (char c : in) {
        if (isBase64Char(c)) {
            kept += c;
        }
    }
    if (kept.size() % 4 == 1) {
        kept.chop(1);
    }
    return QByteArray::fromBase64(kept);
}

QByteArray decodedBy(qsizetype (*decode)(char *, qsizetype), QByteArrayView in)
{
    QByteArray buffer(in.data(), in.size());
    buffer.truncate(decode(buffer.data(), buffer.size()));
    return buffer;
}

// In place on one chosen path.
QByteArray decodedBy(qv::Base64Result (*decode)(const char *, qsizetype, char *), QByteArrayView in)
{
    QByteArray buffer(in.data(), in.size());
    buffer.truncate(decode(buffer.data(), buffer.size(), buffer.data()).size);
    return buffer;
}

// The loader's expected result for raw file bytes: base64 over the bytes when
// ASCII, over the low 8 bits of each decoded character when valid UTF-8,
// otherwise an error.
std::optional<QByteArray> expectedLoad(QByteArrayView raw)
{
    const std::optional<QString> text = referenceUtf8(raw);
    if (!text) {
        return std::nullopt;
    }
    QByteArray narrowed;
    for (QChar c : *text) {
        narrowed += char(c.unicode() & 0xFF);
    }
    return referenceBase64(narrowed);
}

// CP949 takes any bytes: each comes out once, as part of a character or as
// one U+FFFD of its own. A byte below 0x41 is never part of a pair, so it is
// always a character of its own: the text is the same when decoded in two
// parts split after one, and the byte after anything keeps its place.
void checkLegacy(QByteArrayView in)
{
    const QString codePage = QStringLiteral("CP949");
    const QString text = qv::decodeLegacy(in, codePage);
    FUZZ_CHECK(text.size() <= in.size());
    for (char c : {'\0', '\n', ','}) {
        FUZZ_CHECK_EQ(text.count(QLatin1Char(c)), std::count(in.begin(), in.end(), c));
    }
    FUZZ_CHECK(text.count(QChar(u'\uFFFD')) <= std::count_if(in.begin(), in.end(), [](char c) {
                   return static_cast<unsigned char>(c) >= 0x80;
               }));
    FUZZ_CHECK_EQ(qv::decodeLegacy(QByteArray(in.toByteArray() + "\n,"), codePage),
                  text + QLatin1String("\n,"));
    const auto single = std::find_if(in.begin() + in.size() / 2, in.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x41; });
    if (single != in.end()) {
        const qsizetype split = single - in.begin() + 1;
        FUZZ_CHECK_EQ(qv::decodeLegacy(in.first(split), codePage) +
                          qv::decodeLegacy(in.sliced(split), codePage),
                      text);
    }
}

// The first byte of the input (as a lead byte) before every byte, each pair
// on a line of its own: a quirk of the converter with one pair of the 32,768
// shows within the first runs, where chance mutations would seldom make it.
QByteArray leadBeforeEveryByte(char lead)
{
    QByteArray lines;
    for (int second = 0; second < 256; ++second) {
        lines += char(lead | 0x80);
        lines += char(second);
        lines += second % 2 == 0 ? '\n' : ',';
    }
    return lines;
}

QTemporaryDir *tempDir;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView in(reinterpret_cast<const char *>(data), qsizetype(size));

    FUZZ_CHECK_EQ(qv::isAscii(in), std::all_of(in.begin(), in.end(), [](char c) {
                      return static_cast<unsigned char>(c) < 0x80;
                  }));

    // base64: the chosen path, the scalar path and the reference agree.
    const QByteArray expected = referenceBase64(in);
    FUZZ_CHECK_EQ(decodedBy(&qv::base64DecodeInPlace, in), expected);
    FUZZ_CHECK_EQ(decodedBy(&qv::base64DecodeScalarPath, in), expected);
    FUZZ_CHECK_EQ(decodedBy(&qv::base64DecodeAvx2Path, in), expected);
    FUZZ_CHECK_EQ(decodedBy(&qv::base64DecodeAvx512VbmiPath, in), expected);
    {
        // Into a separate buffer, whose slack the vector paths may write.
        QByteArray out(qv::base64DecodedBound(in.size()), Qt::Uninitialized);
        const qv::Base64Result r = qv::base64Decode(in.data(), in.size(), out.data());
        out.truncate(r.size);
        FUZZ_CHECK_EQ(out, expected);
        FUZZ_CHECK_EQ(r.sawHighByte, !std::all_of(in.begin(), in.end(), [](char c) {
                          return static_cast<unsigned char>(c) < 0x80;
                      }));
    }

    // The writer's coding reads back to the bytes it was given.
    const QByteArray encoded = qv::encodeDataFile(in);
    FUZZ_CHECK_EQ(decodedBy(&qv::base64DecodeInPlace, encoded), in.toByteArray());

    // UTF-8: both paths agree with the reference, on acceptance and on the text.
    const std::optional<QString> text = referenceUtf8(in);
    QString vec;
    QString scalar;
    QString ssse3;
    const bool vecOk = qv::utf8ToUtf16Strict(in, vec);
    const bool scalarOk = qv::utf8ToUtf16StrictScalar(in, scalar);
    const bool ssse3Ok = qv::utf8ToUtf16StrictSsse3(in, ssse3);
    FUZZ_CHECK_EQ(vecOk, text.has_value());
    FUZZ_CHECK_EQ(scalarOk, text.has_value());
    FUZZ_CHECK_EQ(ssse3Ok, text.has_value());
    FUZZ_CHECK_EQ(qv::isUtf8(in), text.has_value());
    FUZZ_CHECK_EQ(qv::isUtf8Avx2(in), text.has_value());
    FUZZ_CHECK_EQ(qv::isUtf8Scalar(in), text.has_value());
    if (text) {
        FUZZ_CHECK_EQ(vec, *text);
        FUZZ_CHECK_EQ(scalar, *text);
        FUZZ_CHECK_EQ(ssse3, *text);
        // A reused, unshared target of another size gives the same text.
        QString reused(17, QLatin1Char('x'));
        FUZZ_CHECK(qv::utf8ToUtf16Strict(in, reused));
        FUZZ_CHECK_EQ(reused, *text);
        FUZZ_CHECK_EQ(qv::decodeDataText(in), *text);

        // Line bounds found during the conversion give the memo's own lines.
        qv::MemoLines fused;
        bool fusedOk = false;
        fused.rewriteText([&](QString &out, qv::LineBounds &lines) {
            fusedOk = qv::utf8ToUtf16Strict(in, out, lines);
        });
        FUZZ_CHECK(fusedOk);
        qv::MemoLines scanned;
        scanned.setText(*text);
        FUZZ_CHECK_EQ(fused.count(), scanned.count());
        for (int i = 0; i < scanned.count(); ++i) {
            FUZZ_CHECK_EQ(fused.line(i), scanned.line(i));
        }
    }

    // The legacy code page, which reads the decoded bytes of a file that are
    // not UTF-8: the input as those bytes.
    checkLegacy(in);
    if (!in.isEmpty()) {
        checkLegacy(leadBeforeEveryByte(in[0]));
    }

    // The whole loader on a real file.
    const QString path = tempDir->filePath(QStringLiteral("input.dat"));
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(f.write(in.data(), in.size()) == in.size());
    }
    const std::optional<QByteArray> load = expectedLoad(in);
    try {
        const QByteArray got = qv::decryptAndLoadFile(path);
        FUZZ_CHECK(load.has_value());
        FUZZ_CHECK_EQ(got, *load);
    } catch (const std::exception &) {
        FUZZ_CHECK(!load.has_value());
    }
    qv::MemoLines memo;
    memo.add(QStringLiteral("kept"));
    qv::loadDatFile(path, memo);
    if (!load) {
        FUZZ_CHECK_EQ(memo.count(), 2);
        FUZZ_CHECK_EQ(memo.line(0), QStringLiteral("kept"));
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tempDir = new QTemporaryDir;
    FUZZ_CHECK(tempDir->isValid());
    return 0;
}
