#include "privateprofile.h"

#include "errors.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>
#include <optional>

namespace qv
{

namespace
{

// A file that starts with a UTF-16 byte order mark (FF FE or FE FF), as the
// Windows functions read and write them, is UTF-16 text in that byte order;
// any other file is 8-bit. A rewrite keeps the file's encoding and its mark,
// so one file never holds two encodings.
enum class Encoding { EightBit, Utf16Le, Utf16Be };

// One line without its terminator. Names and values are matched on text. An
// 8-bit line keeps its bytes as read and is written back from them, so a line
// that is not UTF-8 (a file saved in a legacy code page) stays exactly as it
// was; a UTF-16 line's text holds its code units unchanged, unpaired
// surrogates included, so it needs no copy.
struct ProfileLine {
    QString text;
    std::optional<QByteArray> raw;
};

// The file as lines, and what a rewrite keeps: the encoding, the terminator
// the file uses (Windows files stay in CR LF, Unix files in LF) and the odd
// last byte of a UTF-16 file, which is no code unit and stays the last byte.
struct ProfileText {
    Encoding encoding = Encoding::EightBit;
    QList<ProfileLine> lines;
    QString eol = QStringLiteral("\n");
    bool endsWithEol = true;
    QByteArray oddByte;
};

QString fromUtf16(QByteArrayView bytes, Encoding encoding)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    if (encoding == Encoding::Utf16Le) {
        qFromLittleEndian<char16_t>(bytes.data(), text.size(), text.data());
    } else {
        qFromBigEndian<char16_t>(bytes.data(), text.size(), text.data());
    }
    return text;
}

QByteArray toUtf16(const QString &text, Encoding encoding)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    if (encoding == Encoding::Utf16Le) {
        qToLittleEndian<char16_t>(text.constData(), text.size(), bytes.data());
    } else {
        qToBigEndian<char16_t>(text.constData(), text.size(), bytes.data());
    }
    return bytes;
}

// Text (bytes or code units) split into lines without their terminators.
template<typename Text> QList<Text> splitLines(Text text, ProfileText &p)
{
    using Char = typename Text::value_type;
    if (text.contains(Text("\r\n"))) {
        p.eol = QStringLiteral("\r\n");
    }
    text.replace(Text("\r\n"), Text("\n"));
    if (text.isEmpty()) {
        return {};
    }
    p.endsWithEol = text.endsWith(Char('\n'));
    if (p.endsWithEol) {
        text.chop(1);
    }
    return text.split(Char('\n'));
}

template<typename Text, typename LineText>
Text joinLines(const ProfileText &p, const Text &eol, LineText lineText)
{
    Text text;
    for (qsizetype i = 0; i < p.lines.size(); ++i) {
        if (i > 0) {
            text += eol;
        }
        text += lineText(p.lines[i]);
    }
    if (!p.lines.isEmpty() && p.endsWithEol) {
        text += eol;
    }
    return text;
}

std::optional<ProfileText> readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    ProfileText p;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        p.encoding = bytes.front() == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be;
        QByteArrayView units = QByteArrayView(bytes).sliced(2);
        if (units.size() % 2 != 0) {
            p.oddByte = units.last(1).toByteArray();
            units.chop(1);
        }
        for (QString &line : splitLines(fromUtf16(units, p.encoding), p)) {
            p.lines.append({std::move(line), std::nullopt});
        }
    } else {
        for (QByteArray &line : splitLines(bytes, p)) {
            p.lines.append({QString::fromUtf8(line), std::move(line)});
        }
    }
    return p;
}

bool writeText(const QString &path, const ProfileText &p)
{
    QByteArray bytes;
    if (p.encoding == Encoding::EightBit) {
        bytes = joinLines(p, p.eol.toLatin1(), [](const ProfileLine &line) {
            return line.raw ? *line.raw : line.text.toUtf8();
        });
    } else {
        const QString text = QChar(0xFEFF) + // the byte order mark, in the file's order
                             joinLines(p, p.eol, [](const ProfileLine &line) { return line.text; });
        bytes = toUtf16(text, p.encoding) + p.oddByte;
    }
    // Replaced as a whole where the folder allows it, so a crash never leaves a
    // half-written file; written in place where only the file itself is writable.
    QSaveFile f(path);
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

std::optional<QString> sectionName(const ProfileLine &line)
{
    const QString t = line.text.trimmed();
    if (!t.startsWith(QLatin1Char('['))) {
        return std::nullopt;
    }
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) {
        return std::nullopt;
    }
    return t.mid(1, close - 1).trimmed();
}

// Where a section's lines lie: [first, end) after its header line.
struct SectionRange {
    qsizetype header = -1;
    qsizetype end = -1;
};

SectionRange findSection(const QList<ProfileLine> &lines, const QString &section)
{
    SectionRange r;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i]);
        if (!name) {
            continue;
        }
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        if (name->compare(section, Qt::CaseInsensitive) == 0) {
            r.header = i;
        }
    }
    if (r.header >= 0) {
        r.end = lines.size();
    }
    return r;
}

qsizetype findKey(const QList<ProfileLine> &lines, const SectionRange &r, const QString &key)
{
    for (qsizetype i = r.header + 1; i < r.end; ++i) {
        const QString &line = lines[i].text;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.trimmed().startsWith(QLatin1Char(';'))) {
            continue;
        }
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QString unquoted(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front()) {
        v = v.mid(1, v.size() - 2);
    }
    return v;
}

} // namespace

QString readProfileString(const QString &path, const QString &section, const QString &key,
                          const QString &fallback)
{
    const auto p = readText(path);
    if (!p) {
        return fallback;
    }
    const SectionRange r = findSection(p->lines, section);
    if (r.header < 0) {
        return fallback;
    }
    const qsizetype at = findKey(p->lines, r, key);
    if (at < 0) {
        return fallback;
    }
    const QString &line = p->lines[at].text;
    return unquoted(line.mid(line.indexOf(QLatin1Char('=')) + 1));
}

void writeProfileString(const QString &path, const QString &section, const QString &key,
                        const QString &value)
{
    ProfileText p;
    if (QFile::exists(path)) {
        auto existing = readText(path);
        if (!existing) {
            raise(QStringLiteral("Unable to write to %1").arg(path));
        }
        p = *existing;
    }
    // A line break in the value would end the key's line and start lines of
    // its own (a pasted "ab\n[UserSettings]\nUserID=zz" adds a section), so
    // the value ends at its first CR or LF.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    const qsizetype cut = value.indexOf(lineBreak);
    const ProfileLine entry{key + QLatin1Char('=') + (cut < 0 ? value : value.left(cut)), {}};
    const SectionRange r = findSection(p.lines, section);
    if (r.header < 0) {
        p.lines << ProfileLine{QLatin1Char('[') + section + QLatin1Char(']'), {}} << entry;
        p.endsWithEol = true;
    } else if (const qsizetype at = findKey(p.lines, r, key); at >= 0) {
        p.lines[at] = entry;
    } else {
        // After the section's last non-blank line, so blank separators stay put.
        qsizetype insertAt = r.end;
        while (insertAt > r.header + 1 && p.lines[insertAt - 1].text.trimmed().isEmpty()) {
            --insertAt;
        }
        p.lines.insert(insertAt, entry);
        if (insertAt == p.lines.size() - 1) {
            p.endsWithEol = true;
        }
    }
    if (!writeText(path, p)) {
        raise(QStringLiteral("Unable to write to %1").arg(path));
    }
}

bool deleteProfileKey(const QString &path, const QString &section, const QString &key)
{
    auto p = readText(path);
    if (!p) {
        return !QFile::exists(path);
    }
    const SectionRange r = findSection(p->lines, section);
    if (r.header < 0) {
        return true;
    }
    const qsizetype at = findKey(p->lines, r, key);
    if (at < 0) {
        return true;
    }
    // The last line may have had no terminator; the one before it had, and
    // keeps it, so a blank line before the key stays a line.
    if (at == p->lines.size() - 1) {
        p->endsWithEol = true;
    }
    p->lines.removeAt(at);
    return writeText(path, *p);
}

} // namespace qv
