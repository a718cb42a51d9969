#include "privateprofile.h"

#include "errors.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>

namespace qv
{

namespace
{

const QByteArray kUtf8Signature("\xEF\xBB\xBF");

QString fromUtf16(QByteArrayView bytes, ProfileText::Encoding encoding)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    if (encoding == ProfileText::Encoding::Utf16Le) {
        qFromLittleEndian<char16_t>(bytes.data(), text.size(), text.data());
    } else {
        qFromBigEndian<char16_t>(bytes.data(), text.size(), text.data());
    }
    return text;
}

QByteArray toUtf16(const QString &text, ProfileText::Encoding encoding)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    if (encoding == ProfileText::Encoding::Utf16Le) {
        qToLittleEndian<char16_t>(text.constData(), text.size(), bytes.data());
    } else {
        qToBigEndian<char16_t>(text.constData(), text.size(), bytes.data());
    }
    return bytes;
}

// Calls add(line, lineEnd) for each line of text (bytes or code units); the
// line end is CR LF, LF, a lone CR, or empty for a last line without one.
template<typename Text, typename Add> void splitLines(const Text &text, Add add)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            continue;
        }
        const qsizetype eolSize =
            text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        add(text.sliced(start, i - start), text.sliced(i, eolSize));
        i += eolSize - 1;
        start = i + 1;
    }
    if (start < text.size()) {
        add(text.sliced(start), Text());
    }
}

// An 8-bit line's text: its bytes as UTF-8, a U+FEFF at its start included
// (QString::fromUtf8 would drop it), so the text is what the bytes hold and
// the line reads as its UTF-16 twin does.
QString fromUtf8Line(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder(bytes);
}

// What a line says: its text without a U+FEFF at its start. That character is
// invisible in an editor; a file joined from others that each began with a
// signature holds one at the start of a later line, and the line reads as it
// shows, in UTF-8 and UTF-16 alike.
QString said(const ProfileLine &line)
{
    return line.text.startsWith(QChar(0xFEFF)) ? line.text.sliced(1) : line.text;
}

std::optional<QString> sectionName(const ProfileLine &line)
{
    const QString t = said(line).trimmed();
    if (!t.startsWith(QLatin1Char('['))) {
        return std::nullopt;
    }
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) {
        return std::nullopt;
    }
    return t.mid(1, close - 1).trimmed();
}

bool isComment(const ProfileLine &line)
{
    const QString t = said(line).trimmed();
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

// The key name of a "Key=Value" line; nullopt for any other line.
std::optional<QString> keyName(const ProfileLine &line)
{
    const QString t = said(line);
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0 || isComment(line) || sectionName(line)) {
        return std::nullopt;
    }
    return t.left(eq).trimmed();
}

bool isBlank(const ProfileLine &line)
{
    return said(line).trimmed().isEmpty();
}

// Where a section's lines lie: [header + 1, end).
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
        const auto name = keyName(lines[i]);
        if (name && name->compare(key, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// The line end most lines of the file have, the first seen on a tie; LF in a
// file without any.
QString mostUsedLineEnd(const QList<ProfileLine> &lines)
{
    QList<QPair<QString, int>> counts;
    for (const ProfileLine &line : lines) {
        if (line.eol.isEmpty()) {
            continue;
        }
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto &c) { return c.first == line.eol; });
        if (it == counts.end()) {
            counts.append({line.eol, 1});
        } else {
            ++it->second;
        }
    }
    QPair<QString, int> most{QStringLiteral("\n"), 0};
    for (const auto &c : counts) {
        if (c.second > most.second) {
            most = c;
        }
    }
    return most.first;
}

QString unquoted(const QString &v)
{
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front()) {
        return v.mid(1, v.size() - 2);
    }
    return v;
}

std::optional<ProfileText> readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return ProfileText::parse(f.readAll());
}

bool writeText(const QString &path, const ProfileText &p)
{
    const QByteArray bytes = p.toBytes();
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

} // namespace

ProfileText ProfileText::parse(QByteArrayView bytes)
{
    ProfileText p;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        p.encoding = bytes.front() == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be;
        p.mark = bytes.first(2).toByteArray();
        QByteArrayView units = bytes.sliced(2);
        if (units.size() % 2 != 0) {
            p.oddByte = units.last(1).toByteArray();
            units.chop(1);
        }
        splitLines(fromUtf16(units, p.encoding), [&](const QString &line, const QString &eol) {
            p.lines.append({line, std::nullopt, eol});
        });
    } else {
        if (bytes.startsWith(kUtf8Signature)) {
            p.mark = kUtf8Signature;
            bytes = bytes.sliced(kUtf8Signature.size());
        }
        splitLines(bytes, [&](QByteArrayView line, QByteArrayView eol) {
            p.lines.append({fromUtf8Line(line), line.toByteArray(), QString::fromLatin1(eol)});
        });
    }
    return p;
}

QByteArray ProfileText::toBytes() const
{
    QByteArray bytes = mark;
    for (const ProfileLine &line : lines) {
        if (encoding == Encoding::EightBit) {
            bytes += line.raw ? *line.raw : line.text.toUtf8();
            bytes += line.eol.toLatin1();
        } else {
            bytes += toUtf16(line.text + line.eol, encoding);
        }
    }
    return bytes + oddByte;
}

QString ProfileText::unreadableReason() const
{
    static const QString kEncoding =
        QStringLiteral("it is neither UTF-8 nor UTF-16 with a byte order mark");
    if (!oddByte.isEmpty()) {
        return kEncoding;
    }
    for (const ProfileLine &line : lines) {
        // Bytes that are not UTF-8 were read as U+FFFD and come back other.
        if (line.raw && line.text.toUtf8() != *line.raw) {
            return kEncoding;
        }
        if (!line.raw && !QStringView(line.text).isValidUtf16()) {
            return kEncoding;
        }
        if (line.text.contains(QChar(0))) {
            return kEncoding;
        }
    }
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ProfileLine &line = lines[i];
        if (sectionName(line)) {
            inSection = true;
            continue;
        }
        if (isBlank(line) || isComment(line)) {
            continue;
        }
        const auto key = keyName(line);
        if (!key || key->isEmpty()) {
            return QStringLiteral("line %1 is neither a [section] header, a key=value line, a "
                                  "comment nor blank")
                .arg(i + 1);
        }
        if (!inSection) {
            return QStringLiteral("line %1 is a key=value line before any [section] header")
                .arg(i + 1);
        }
    }
    return {};
}

QList<ProfileRepeat> ProfileText::repeats() const
{
    QList<ProfileRepeat> found;
    QHash<QString, qsizetype> sections; // folded name: first line
    QHash<QString, qsizetype> keys;     // of the current section block
    QString section;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionName(lines[i])) {
            section = *name;
            keys.clear();
            const qsizetype first = sections.value(name->toCaseFolded(), 0);
            if (first > 0) {
                found.append({i + 1, first, section, QString()});
            } else {
                sections.insert(name->toCaseFolded(), i + 1);
            }
        } else if (const auto key = keyName(lines[i]); key && !key->isEmpty()) {
            const qsizetype first = keys.value(key->toCaseFolded(), 0);
            if (first > 0) {
                found.append({i + 1, first, section, *key});
            } else {
                keys.insert(key->toCaseFolded(), i + 1);
            }
        }
    }
    return found;
}

std::optional<QString> ProfileText::value(const QString &section, const QString &key) const
{
    const SectionRange r = findSection(lines, section);
    if (r.header < 0) {
        return std::nullopt;
    }
    const qsizetype at = findKey(lines, r, key);
    if (at < 0) {
        return std::nullopt;
    }
    const QString &text = lines[at].text;
    return text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed();
}

void ProfileText::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString entry = key + QLatin1Char('=') + value;
    const SectionRange r = findSection(lines, section);
    if (r.header >= 0) {
        if (const qsizetype at = findKey(lines, r, key); at >= 0) {
            lines[at].text = entry;
            lines[at].raw.reset();
            return;
        }
    }
    const auto added = [&](qsizetype at, const QString &text) {
        // A line added after a last line without a line end would join it:
        // that line first gets the file's usual line end.
        if (at > 0 && lines[at - 1].eol.isEmpty()) {
            lines[at - 1].eol = mostUsedLineEnd(lines);
        }
        const QString eol = at > 0 ? lines[at - 1].eol : QStringLiteral("\n");
        lines.insert(at, ProfileLine{text, std::nullopt, eol});
    };
    if (r.header < 0) {
        added(lines.size(), QLatin1Char('[') + section + QLatin1Char(']'));
        added(lines.size(), entry);
        return;
    }
    // After the section's last non-blank line, so blank separators stay put.
    qsizetype insertAt = r.end;
    while (insertAt > r.header + 1 && isBlank(lines[insertAt - 1])) {
        --insertAt;
    }
    added(insertAt, entry);
}

bool ProfileText::removeKey(const QString &section, const QString &key)
{
    const SectionRange r = findSection(lines, section);
    if (r.header < 0) {
        return false;
    }
    const qsizetype at = findKey(lines, r, key);
    if (at < 0) {
        return false;
    }
    // A lone CR before the line and a blank LF line after it would meet and
    // read as one CR LF: two lines would become one. The line before then
    // ends with CR LF. Its line end still starts with its CR, so it cannot
    // join the line before it either, and no other line changes.
    if (at > 0 && at + 1 < lines.size() && lines[at - 1].eol == QLatin1String("\r") &&
        lines[at + 1].text.isEmpty() && lines[at + 1].eol == QLatin1String("\n")) {
        lines[at - 1].eol = QStringLiteral("\r\n");
    }
    lines.removeAt(at);
    return true;
}

QString readProfileString(const QString &path, const QString &section, const QString &key,
                          const QString &fallback)
{
    const auto p = readText(path);
    if (!p) {
        return fallback;
    }
    const auto v = p->value(section, key);
    return v ? unquoted(*v) : fallback;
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
    p.setValue(section, key, cut < 0 ? value : value.left(cut));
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
    if (!p->removeKey(section, key)) {
        return true;
    }
    return writeText(path, *p);
}

} // namespace qv
