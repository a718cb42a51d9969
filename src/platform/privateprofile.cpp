#include "privateprofile.h"

#include "errors.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSaveFile>
#include <optional>

namespace qv
{

namespace
{

// The file as lines of bytes without their terminators, and the terminator the
// file uses, so a rewrite keeps Windows files in CR LF and Unix files in LF.
// Lines stay bytes: a line that is not UTF-8 (a file saved in a legacy code
// page) is written back exactly as it was read; names are matched on each
// line's UTF-8 reading.
struct ProfileText {
    QList<QByteArray> lines;
    QByteArray eol = "\n";
    bool endsWithEol = true;
};

std::optional<ProfileText> readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray text = f.readAll();
    ProfileText p;
    if (text.contains("\r\n")) {
        p.eol = "\r\n";
    }
    text.replace("\r\n", "\n");
    if (text.isEmpty()) {
        return p;
    }
    p.endsWithEol = text.endsWith('\n');
    if (p.endsWithEol) {
        text.chop(1);
    }
    p.lines = text.split('\n');
    return p;
}

bool writeText(const QString &path, const ProfileText &p)
{
    QByteArray bytes = p.lines.join(p.eol);
    if (!p.lines.isEmpty() && p.endsWithEol) {
        bytes += p.eol;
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

std::optional<QString> sectionName(const QByteArray &line)
{
    const QString t = QString::fromUtf8(line).trimmed();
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

SectionRange findSection(const QList<QByteArray> &lines, const QString &section)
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

qsizetype findKey(const QList<QByteArray> &lines, const SectionRange &r, const QString &key)
{
    for (qsizetype i = r.header + 1; i < r.end; ++i) {
        const QByteArray &line = lines[i];
        // '=' is one byte in UTF-8 and never part of another character.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || QString::fromUtf8(line).trimmed().startsWith(QLatin1Char(';'))) {
            continue;
        }
        if (QString::fromUtf8(line.left(eq)).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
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
    const QByteArray &line = p->lines[at];
    return unquoted(QString::fromUtf8(line.mid(line.indexOf('=') + 1)));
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
    const QByteArray entry =
        QString(key + QLatin1Char('=') + (cut < 0 ? value : value.left(cut))).toUtf8();
    const SectionRange r = findSection(p.lines, section);
    if (r.header < 0) {
        p.lines << QString(QLatin1Char('[') + section + QLatin1Char(']')).toUtf8() << entry;
        p.endsWithEol = true;
    } else if (const qsizetype at = findKey(p.lines, r, key); at >= 0) {
        p.lines[at] = entry;
    } else {
        // After the section's last non-blank line, so blank separators stay put.
        qsizetype insertAt = r.end;
        while (insertAt > r.header + 1 &&
               QString::fromUtf8(p.lines[insertAt - 1]).trimmed().isEmpty()) {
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
