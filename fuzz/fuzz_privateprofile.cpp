// settings.ini: a key written into any file reads back as written, and every
// other line of the file keeps its bytes and its own line end (CR LF, LF or a
// lone CR); removing it takes that line alone and joins no two lines. A file
// that starts with a UTF-16 byte order mark stays UTF-16 in its order. The
// configuration's reader (ProfileText) reads what was written exactly, reads
// a text alike in UTF-8 and UTF-16, and writing a key into a file it reads
// leaves a file it reads.
#include "fuzzcheck.h"
#include "platform/privateprofile.h"

#include <QFile>
#include <QList>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>

namespace
{

QTemporaryDir *tempDir;

bool isUtf16(const QByteArray &file)
{
    return file.startsWith("\xFF\xFE") || file.startsWith("\xFE\xFF");
}

// A UTF-16 file's code units after its byte order mark, an odd last byte left out.
QString unitsOf(const QByteArray &file)
{
    const bool little = file.startsWith("\xFF\xFE");
    QString units;
    for (qsizetype i = 2; i + 1 < file.size(); i += 2) {
        const auto first = uchar(file[i]);
        const auto second = uchar(file[i + 1]);
        units += QChar(little ? char16_t(first | second << 8) : char16_t(first << 8 | second));
    }
    return units;
}

// Code units as UTF-16LE bytes, whatever the file's order: lines compare as bytes.
QByteArray unitBytes(const QString &line)
{
    QByteArray bytes;
    for (const QChar c : line) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// A line as a file of that kind holds it, for comparison with linesOf.
QByteArray lineLike(const QByteArray &file, const QString &line)
{
    return isUtf16(file) ? unitBytes(line) : line.toUtf8();
}

// One line and its line end: CR LF, LF, a lone CR, or nothing at the end.
struct Line {
    QByteArray text;
    QByteArray eol;
    bool operator==(const Line &) const = default;
};

template<typename Text> QList<QPair<Text, Text>> splitText(const Text &text)
{
    QList<QPair<Text, Text>> lines;
    Text line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            lines.append({line, text.mid(i, 2)});
            line.clear();
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            lines.append({line, text.mid(i, 1)});
            line.clear();
        } else {
            line += text[i];
        }
    }
    if (!line.isEmpty()) {
        lines.append({line, Text()});
    }
    return lines;
}

// The file's lines: an 8-bit file's bytes (after a UTF-8 signature), a UTF-16
// file's code units.
QList<Line> linesOf(const QByteArray &file)
{
    QList<Line> lines;
    if (!isUtf16(file)) {
        const QByteArray text = file.startsWith("\xEF\xBB\xBF") ? file.mid(3) : file;
        for (const auto &[line, eol] : splitText(text)) {
            lines.append({line, eol});
        }
        return lines;
    }
    for (const auto &[line, eol] : splitText(unitsOf(file))) {
        lines.append({unitBytes(line), unitBytes(eol)});
    }
    return lines;
}

// A rewrite keeps a UTF-16 file's byte order mark and its odd last byte, so
// it never turns into another encoding or gains bytes out of step.
void checkEncodingKept(const QByteArray &before, const QByteArray &after)
{
    FUZZ_CHECK_EQ(isUtf16(after), isUtf16(before));
    if (isUtf16(before)) {
        FUZZ_CHECK_EQ(after.left(2), before.left(2));
        FUZZ_CHECK_EQ(after.size() % 2, before.size() % 2);
        if (before.size() % 2 != 0) {
            FUZZ_CHECK_EQ(after.back(), before.back());
        }
    }
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Names and values the writer can hold: what the reader returns as they are.
QString fuzzName(FuzzedDataProvider &in, const char *forbidden)
{
    static const char16_t kPalette[] = u"UserSettingsID_ ;#,@\\=[]\t\"'가ßİ";
    QString s;
    const int len = in.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < len; ++i) {
        s += QChar(kPalette[in.ConsumeIntegralInRange<size_t>(0, std::size(kPalette) - 2)]);
    }
    for (const char *c = forbidden; *c; ++c) {
        s.remove(QLatin1Char(*c));
    }
    return s.trimmed();
}

// True when with is without plus one line at some index i whose text is
// entry and whose line end is that of the line before it, all other lines
// alike; when i is the end, without's last line may have gained a line end.
bool isWithEntry(const QList<Line> &with, const QList<Line> &without, const QByteArray &entry)
{
    for (qsizetype i = 0; i < with.size(); ++i) {
        QList<Line> rest = with;
        rest.removeAt(i);
        if (with[i].text != entry || with[i].eol.isEmpty() ||
            (i > 0 && with[i].eol != with[i - 1].eol)) {
            continue;
        }
        if (i == with.size() - 1 && !without.isEmpty() && without.last().eol.isEmpty() &&
            rest.size() == without.size() && rest.last().text == without.last().text &&
            !rest.last().eol.isEmpty()) {
            rest.last().eol.clear();
        }
        if (rest == without) {
            return true;
        }
    }
    return false;
}

// The same text in the other encoding (UTF-8 with its signature, or UTF-16LE
// with its mark); nullopt when the file's text is not valid in its own.
std::optional<QByteArray> inOtherEncoding(const QByteArray &file)
{
    if (isUtf16(file)) {
        const QString units = unitsOf(file);
        if (file.size() % 2 != 0 || !units.isValidUtf16()) {
            return std::nullopt;
        }
        return "\xEF\xBB\xBF" + units.toUtf8();
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder(file.startsWith("\xEF\xBB\xBF") ? file.mid(3) : file);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return "\xFF\xFE" + unitBytes(text);
}

bool quotedPair(const QString &v)
{
    return v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    QString section = fuzzName(in, "[]");
    QString key = fuzzName(in, "=[");
    QString value = fuzzName(in, "");
    if (section.isEmpty() || key.isEmpty() || key.startsWith(u';') || key.startsWith(u'#') ||
        quotedPair(value)) {
        return 0;
    }
    const QByteArray before = QByteArray::fromStdString(in.ConsumeRemainingBytesAsString());
    fuzzcheck::context() = "section " + fuzzcheck::show(section) + "\nkey " + fuzzcheck::show(key) +
                           "\nvalue " + fuzzcheck::show(value) + "\nfile " +
                           fuzzcheck::show(before) + '\n';
    const QString path = tempDir->filePath(QStringLiteral("settings.ini"));
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(f.write(before) == before.size());
    }

    const qv::ProfileText parsed = qv::ProfileText::parse(before);
    FUZZ_CHECK_EQ(parsed.toBytes(), before);
    const bool readable = parsed.unreadableReason().isEmpty();
    // A text reads alike in UTF-8 and UTF-16: the same reason (never a false
    // one about the encoding) and the same value.
    if (const auto other = inOtherEncoding(before)) {
        const qv::ProfileText twin = qv::ProfileText::parse(*other);
        FUZZ_CHECK_EQ(twin.unreadableReason(), parsed.unreadableReason());
        FUZZ_CHECK_EQ(twin.value(section, key).value_or(QStringLiteral("\nnone")),
                      parsed.value(section, key).value_or(QStringLiteral("\nnone")));
    }

    const QString fallback = QStringLiteral("\nnone");
    const QString old = qv::readProfileString(path, section, key, fallback);
    qv::writeProfileString(path, section, key, value);
    FUZZ_CHECK_EQ(qv::readProfileString(path, section, key, fallback), value);

    // Every line but the key's own keeps its bytes and line end, in order:
    // the key's line replaced (its line end kept), or the key (and its
    // section) added.
    const QByteArray entry = lineLike(before, key + u'=' + value);
    const QList<Line> b = linesOf(before);
    const QByteArray afterWrite = readAll(path);
    const QList<Line> a = linesOf(afterWrite);
    fuzzcheck::context() += "written " + fuzzcheck::show(afterWrite) + '\n';
    checkEncodingKept(before, afterWrite);
    if (readable) {
        const qv::ProfileText written = qv::ProfileText::parse(afterWrite);
        FUZZ_CHECK_EQ(written.unreadableReason(), QString());
        FUZZ_CHECK_EQ(written.value(section, key).value_or(fallback), value);
    }
    if (a.size() == b.size()) {
        FUZZ_CHECK(old != fallback);
        int changed = 0;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                ++changed;
                FUZZ_CHECK_EQ(a[i].text, entry);
                FUZZ_CHECK_EQ(a[i].eol, b[i].eol);
            }
        }
        FUZZ_CHECK(changed <= 1);
    } else if (a.size() == b.size() + 1) {
        FUZZ_CHECK(old == fallback);
        FUZZ_CHECK(isWithEntry(a, b, entry));
    } else {
        FUZZ_CHECK_EQ(a.size(), b.size() + 2);
        FUZZ_CHECK(old == fallback);
        const QList<Line> added = a.mid(b.size());
        QList<Line> kept = a.mid(0, b.size());
        if (!b.isEmpty() && b.last().eol.isEmpty()) {
            FUZZ_CHECK(!kept.last().eol.isEmpty());
            kept.last().eol.clear();
        }
        FUZZ_CHECK(kept == b);
        FUZZ_CHECK_EQ(added[0].text, lineLike(before, u'[' + section + u']'));
        FUZZ_CHECK_EQ(added[1].text, entry);
        FUZZ_CHECK(!added[0].eol.isEmpty());
        FUZZ_CHECK_EQ(added[1].eol, added[0].eol);
        FUZZ_CHECK_EQ(added[0].eol,
                      b.isEmpty() ? lineLike(before, QStringLiteral("\n")) : a[b.size() - 1].eol);
    }

    // Removing the key takes its line and line end, and nothing else.
    FUZZ_CHECK(qv::deleteProfileKey(path, section, key));
    const QByteArray afterDelete = readAll(path);
    fuzzcheck::context() += "removed " + fuzzcheck::show(afterDelete) + '\n';
    checkEncodingKept(before, afterDelete);
    const QList<Line> d = linesOf(afterDelete);
    // No two lines join: where a lone CR would meet a blank LF line after, the
    // line before ends with CR LF instead.
    FUZZ_CHECK_EQ(d.size(), a.size() - 1);
    bool removedOne = false;
    for (qsizetype i = 0; i < a.size() && !removedOne; ++i) {
        QList<Line> rest = a;
        rest.removeAt(i);
        if (i > 0 && i < rest.size() && rest[i - 1].eol == lineLike(before, QStringLiteral("\r")) &&
            rest[i].text.isEmpty() && rest[i].eol == lineLike(before, QStringLiteral("\n"))) {
            rest[i - 1].eol = lineLike(before, QStringLiteral("\r\n"));
        }
        removedOne = a[i].text == entry && rest == d;
    }
    FUZZ_CHECK(removedOne);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tempDir = new QTemporaryDir;
    FUZZ_CHECK(tempDir->isValid());
    return 0;
}
