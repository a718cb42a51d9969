// settings.ini: a key written into any file reads back as written, and every
// other line of the file stays as it was; removing it changes that line alone.
// A file that starts with a UTF-16 byte order mark stays UTF-16 in its order.
#include "fuzzcheck.h"
#include "platform/privateprofile.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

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

// Text split into lines without terminators (CR LF or LF) and without the CRs
// at their end: a lone CR that ends the last line merges with an LF written
// after it, which is no change to the line's text.
template<typename Text> QList<Text> splitText(Text text)
{
    using Char = typename Text::value_type;
    text.replace(Text("\r\n"), Text("\n"));
    if (text.isEmpty()) {
        return {};
    }
    if (text.endsWith(Char('\n'))) {
        text.chop(1);
    }
    QList<Text> lines = text.split(Char('\n'));
    for (Text &line : lines) {
        while (line.endsWith(Char('\r'))) {
            line.chop(1);
        }
    }
    return lines;
}

// The file's lines: an 8-bit file's bytes, a UTF-16 file's code units.
QList<QByteArray> linesOf(const QByteArray &file)
{
    if (!isUtf16(file)) {
        return splitText(file);
    }
    QList<QByteArray> lines;
    for (const QString &line : splitText(unitsOf(file))) {
        lines << unitBytes(line);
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
    static const char16_t kPalette[] = u"UserSettingsID_ ;=[]\t\"'가ßİ";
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

// True when with is without plus one line equal to entry, anywhere (the same
// line may stand in other sections too).
bool isWithEntry(const QList<QByteArray> &with, const QList<QByteArray> &without,
                 const QByteArray &entry)
{
    for (qsizetype i = 0; i < with.size(); ++i) {
        QList<QByteArray> rest = with;
        rest.removeAt(i);
        if (with[i] == entry && rest == without) {
            return true;
        }
    }
    return false;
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
    if (section.isEmpty() || key.isEmpty() || key.startsWith(u';') || quotedPair(value)) {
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

    const QString fallback = QStringLiteral("\nnone");
    const QString old = qv::readProfileString(path, section, key, fallback);
    qv::writeProfileString(path, section, key, value);
    FUZZ_CHECK_EQ(qv::readProfileString(path, section, key, fallback), value);

    // Every line but the key's own is still there, in order: the key's line
    // replaced, or the key (and its section) added.
    const QByteArray entry = lineLike(before, key + u'=' + value);
    const QList<QByteArray> b = linesOf(before);
    const QByteArray afterWrite = readAll(path);
    const QList<QByteArray> a = linesOf(afterWrite);
    fuzzcheck::context() += "written " + fuzzcheck::show(afterWrite) + '\n';
    checkEncodingKept(before, afterWrite);
    if (a.size() == b.size()) {
        FUZZ_CHECK(old != fallback);
        int changed = 0;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                ++changed;
                FUZZ_CHECK_EQ(a[i], entry);
            }
        }
        FUZZ_CHECK(changed <= 1);
    } else if (a.size() == b.size() + 1) {
        FUZZ_CHECK(old == fallback);
        FUZZ_CHECK(isWithEntry(a, b, entry));
    } else {
        FUZZ_CHECK_EQ(a.size(), b.size() + 2);
        FUZZ_CHECK(old == fallback);
        FUZZ_CHECK(a.mid(0, b.size()) == b);
        FUZZ_CHECK_EQ(a[b.size()], lineLike(before, u'[' + section + u']'));
        FUZZ_CHECK_EQ(a[b.size() + 1], entry);
    }

    // Removing the key takes its line and nothing else.
    FUZZ_CHECK(qv::deleteProfileKey(path, section, key));
    const QByteArray afterDelete = readAll(path);
    checkEncodingKept(before, afterDelete);
    const QList<QByteArray> d = linesOf(afterDelete);
    FUZZ_CHECK(isWithEntry(a, d, entry));
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tempDir = new QTemporaryDir;
    FUZZ_CHECK(tempDir->isValid());
    return 0;
}
