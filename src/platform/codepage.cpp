#include "codepage.h"

#include "config.h"
#include "environment.h"

#include <QByteArray>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace qv {

namespace
{

// UTF-16 in the machine's own order, so the units go straight into a QString.
constexpr const char *kUtf16 =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

// Longest byte sequence of one character in the code pages in use.
constexpr qsizetype kMaxCharBytes = 4;
// Most UTF-16 units one character gives (a surrogate pair, or a base letter
// with a combining mark in a few tables), with room to spare.
constexpr qsizetype kMaxCharUnits = 8;
// Bytes given to one bulk conversion. A run that fails is done again one
// character at a time up to its first undefined sequence, so this bounds what
// an error costs.
constexpr qsizetype kRunBytes = 256;
// How far back from a run's end a byte below 0x80 is looked for to end the run
// on: in the double-byte code pages such a byte always ends a character, so
// the bulk conversion rarely stops at a character cut in two.
constexpr qsizetype kRunCutSearch = 16;

// One conversion into UTF-16. The converter's reports are trusted only as far
// as the call succeeded: glibc's CP949 consumes the undefined pair A2 E8 and
// still reports EILSEQ, so after any failure its positions mean nothing.
// Every read and write goes through explicit lengths inside the buffers.
class LegacyDecoder
{
public:
    LegacyDecoder(iconv_t cd, QByteArrayView bytes) : m_cd(cd), m_in(bytes)
    {
        m_out.resize(bytes.size() + kMaxCharUnits);
    }

    QString run()
    {
        qsizetype pos = 0;
        const qsizetype n = m_in.size();
        while (pos < n) {
            const qsizetype end = runEnd(pos);
            if (convertRun(pos, end)) {
                pos = end;
                continue;
            }
            // Somewhere in the run is a sequence the code page does not define
            // (or a character the run's end cut in two): from the run's start,
            // which is a character's start, one character at a time until one
            // fails; then bulk again from there.
            while (pos < end && convertOne(pos)) {
            }
        }
        m_out.truncate(m_outLen);
        return std::move(m_out);
    }

private:
    qsizetype runEnd(qsizetype pos) const
    {
        const qsizetype end = std::min(m_in.size(), pos + kRunBytes);
        if (end == m_in.size()) {
            return end;
        }
        const auto *s = reinterpret_cast<const unsigned char *>(m_in.data());
        for (qsizetype i = end; i > std::max(pos + 1, end - kRunCutSearch); --i) {
            if (s[i - 1] < 0x80) {
                return i;
            }
        }
        return end;
    }

    // Converts bytes [pos, end) in one call; false, with nothing kept, when
    // the converter does not take all of them.
    bool convertRun(qsizetype pos, qsizetype end)
    {
        for (;;) {
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            char *in = const_cast<char *>(m_in.data() + pos);
            size_t inLeft = size_t(end - pos);
            char *dst = reinterpret_cast<char *>(m_out.data() + m_outLen);
            size_t dstLeft = size_t(m_out.size() - m_outLen) * sizeof(char16_t);
            const size_t r = iconv(m_cd, &in, &inLeft, &dst, &dstLeft);
            if (r != size_t(-1) && inLeft == 0) {
                m_outLen = qsizetype(reinterpret_cast<char16_t *>(dst) -
                                     reinterpret_cast<char16_t *>(m_out.data()));
                return true;
            }
            // More units than bytes: room for the most any character gives,
            // once; a converter that wants more goes one character at a time.
            const qsizetype most = m_outLen + (end - pos) * kMaxCharUnits;
            if (r == size_t(-1) && errno == E2BIG && m_out.size() < most) {
                m_out.resize(most);
                continue;
            }
            return false;
        }
    }

    // Converts the one character at pos, giving it one more byte while the
    // converter calls it incomplete. A sequence that is undefined, or still
    // incomplete at four bytes or the end of the text, becomes one U+FFFD for
    // its first byte alone, so the next byte (a line break, a comma) is read
    // on its own. Returns false after a U+FFFD.
    bool convertOne(qsizetype &pos)
    {
        if (m_out.size() - m_outLen < kMaxCharUnits) {
            m_out.resize(m_out.size() * 2);
        }
        const qsizetype longest = std::min(kMaxCharBytes, m_in.size() - pos);
        for (qsizetype length = 1; length <= longest; ++length) {
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            char *in = const_cast<char *>(m_in.data() + pos);
            size_t inLeft = size_t(length);
            char16_t units[kMaxCharUnits];
            char *dst = reinterpret_cast<char *>(units);
            size_t dstLeft = sizeof(units);
            const size_t r = iconv(m_cd, &in, &inLeft, &dst, &dstLeft);
            if (r != size_t(-1) && inLeft == 0) {
                const qsizetype count = qsizetype(reinterpret_cast<char16_t *>(dst) - units);
                std::copy_n(units, count, m_out.data() + m_outLen);
                m_outLen += count;
                pos += length;
                return true;
            }
            if (r != size_t(-1) || errno != EINVAL) {
                break;
            }
        }
        m_out[m_outLen++] = QChar(u'\uFFFD');
        ++pos;
        return false;
    }

    iconv_t m_cd;
    QByteArrayView m_in;
    QString m_out;
    qsizetype m_outLen = 0;
};

// Characters of the scripts the code pages in use hold: at least one of
// them is in every code page that is more than ASCII.
constexpr char16_t kProbeChars[] = {u'é', u'Ж', u'가', u'あ', u'中'};

// True when writing one of the probe characters into codePage leaves the
// converter in a shift state: iconv's flush call (no input) then writes the
// sequence that returns to the initial state (SI, "ESC ( B", "~}", "-").
// A stateless code page writes nothing there.
bool hasShiftState(iconv_t toCodePage)
{
    for (const char16_t c : kProbeChars) {
        iconv(toCodePage, nullptr, nullptr, nullptr, nullptr);
        char16_t unit = c;
        char *in = reinterpret_cast<char *>(&unit);
        size_t inLeft = sizeof(unit);
        char bytes[32];
        char *out = bytes;
        size_t outLeft = sizeof(bytes);
        if (iconv(toCodePage, &in, &inLeft, &out, &outLeft) == size_t(-1)) {
            continue; // not in this code page
        }
        char *flushed = out;
        if (iconv(toCodePage, nullptr, nullptr, &out, &outLeft) == size_t(-1) || out != flushed) {
            return true;
        }
    }
    return false;
}

} // namespace

CodePageSupport codePageSupport(const QString &codePage)
{
    const QByteArray name = codePage.toLatin1();
    iconv_t from = iconv_open(kUtf16, name.constData());
    if (codePage.isEmpty() || from == iconv_t(-1)) {
        return CodePageSupport::Unknown;
    }
    iconv_close(from);
    iconv_t to = iconv_open(name.constData(), kUtf16);
    if (to == iconv_t(-1)) {
        return CodePageSupport::Usable; // nothing to learn about its states
    }
    const bool stateful = hasShiftState(to);
    iconv_close(to);
    return stateful ? CodePageSupport::Stateful : CodePageSupport::Usable;
}

QString decodeLegacy(QByteArrayView bytes)
{
    return decodeLegacy(bytes, config().legacyCodePage);
}

QString decodeLegacy(QByteArrayView bytes, const QString &codePage)
{
    if (bytes.isEmpty()) {
        return {};
    }
    iconv_t cd = iconv_open(kUtf16, codePage.toLatin1().constData());
    if (cd == iconv_t(-1)) {
        // The start refuses a code page iconv does not know; for any other
        // caller, Latin-1 keeps every byte readable.
        return QString::fromLatin1(bytes.data(), bytes.size());
    }
    QString text = LegacyDecoder(cd, bytes).run();
    iconv_close(cd);
    return text;
}

} // namespace qv
