#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace qv
{

// The program's INI files (settings.ini and the configuration) share one
// reader and one set of rules:
// - a line is a "[Section]" header (the name is what stands between the "["
//   and the first "]"), a "Key=Value" line, a comment (its first character
//   that is not a blank is ";" or "#") or blank; ";" and "#" anywhere else
//   are part of the text;
// - section and key names match without regard to letter case;
// - a value is the text after the first "=" with its outer blanks removed:
//   nothing in it is unescaped, split or taken as a type;
// - a line ends with CR LF, LF or a lone CR, and keeps its own line end;
// - a file that starts with a UTF-16 byte order mark (FF FE or FE FF) is
//   UTF-16 text in that byte order; any other file is 8-bit text, UTF-8 when
//   it is to be read as text (a leading UTF-8 signature EF BB BF is skipped);
// - a U+FEFF that starts a line after the mark (the signature of a file
//   joined to another) is skipped in either encoding: the line reads as it
//   shows in an editor.

// A section header or key line whose name (in any letter case) came before
// it: a section given again anywhere in the file, or a key given again in the
// same section block. Lines count from 1.
struct ProfileRepeat {
    qsizetype line;
    qsizetype firstLine;
    QString section; // as written on line
    QString key;     // as written on line; empty for a section header
};

// One line of an INI file.
struct ProfileLine {
    QString text; // without its line end; a U+FEFF at its start kept
    // An 8-bit line's bytes as read, written back as they are, so a line that
    // is not UTF-8 (a file saved in a legacy code page) stays exactly as it
    // was. A UTF-16 line's text holds its code units unchanged, unpaired
    // surrogates included, so it needs no copy.
    std::optional<QByteArray> raw;
    QString eol; // "\r\n", "\n", "\r", or empty for a last line without one
};

// An INI file as lines. A rewrite gives back every line it did not change
// byte for byte with its own line end, and keeps the file's mark (UTF-16 byte
// order mark or UTF-8 signature) and the odd last byte of a UTF-16 file,
// which is no code unit and stays the last byte.
class ProfileText
{
public:
    enum class Encoding { EightBit, Utf16Le, Utf16Be };

    static ProfileText parse(QByteArrayView bytes);
    QByteArray toBytes() const;

    // Why the file cannot be read as INI text, as "it is ..." or "line N is
    // ..."; empty when it can: UTF-8 or UTF-16 with its mark, no NUL
    // character, and every line a section, a "Key=Value" line after a
    // section, a comment or blank.
    QString unreadableReason() const;

    // Every repeat in the file, in line order. value() reads the first of
    // each; a caller that wants each name once says so.
    QList<ProfileRepeat> repeats() const;

    // The value of key in the first section of that name, as the rules above
    // give it; nullopt when the section or the key is absent.
    std::optional<QString> value(const QString &section, const QString &key) const;

    // Sets key in section to value, which must hold no line break: the key's
    // line changes in place, keeping its line end; an absent key is added
    // after the section's last line that is not blank, an absent section (and
    // its key) at the end of the file.
    void setValue(const QString &section, const QString &key, const QString &value);

    // Removes the key's line with its line end; false when there is none. No
    // two lines join and every other line keeps its text: where a lone CR
    // before it would meet a blank LF line after it, the line before ends
    // with CR LF instead.
    bool removeKey(const QString &section, const QString &key);

    Encoding encoding = Encoding::EightBit;
    QByteArray mark; // byte order mark or UTF-8 signature, as read
    QList<ProfileLine> lines;
    QByteArray oddByte;
};

// settings.ini, read and written as the Windows private-profile functions do:
// a write or a removal changes only the one key line, and every other line of
// the file, comments and unknown sections included, keeps its bytes. A new
// file is UTF-8.

// The value of key in section (and one pair of enclosing quotes removed, as
// the Windows reader does); fallback when the file, the section or the key is
// absent or the file cannot be read.
QString readProfileString(const QString &path, const QString &section, const QString &key,
                          const QString &fallback = QString());

// Sets key in section to value, adding the section and the key when they are
// absent and creating the file when it does not exist. The value is written up
// to its first line break (CR or LF): what follows is dropped, so a value
// never adds lines of its own. A changed line keeps its line end; an added
// line takes the line end of the line before it, and a last line without one
// first gets the file's most used line end (LF in a file without any), so
// the file then ends with a line break. Raises qv::Error
// "Unable to write to <path>" when the file cannot be written.
void writeProfileString(const QString &path, const QString &section, const QString &key,
                        const QString &value);

// Removes the key's line; the file and the section stay, even when empty.
// Returns false when the file exists but could not be rewritten; an absent file,
// section or key is not an error (nothing to remove).
bool deleteProfileKey(const QString &path, const QString &section, const QString &key);

} // namespace qv
