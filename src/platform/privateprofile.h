#pragma once

#include <QString>

namespace qv
{

// Reads and writes single keys of a Windows-style initialisation file
// ("[Section]" lines and "Key=Value" lines), as the private-profile functions do:
// section and key names match without regard to letter case, and a write or a
// removal changes only the one key line; every other line of the file, comments
// and unknown sections included, stays as it was. A file that starts with a
// UTF-16 byte order mark (FF FE or FE FF) is read and rewritten as UTF-16 in
// that byte order; any other file is UTF-8 text (lines in another 8-bit code
// page are kept as they are), and a new file is UTF-8.

// The value of key in section, surrounding blanks removed (and one pair of
// enclosing quotes, as the Windows reader does); fallback when the file, the
// section or the key is absent or the file cannot be read.
QString readProfileString(const QString &path, const QString &section, const QString &key,
                          const QString &fallback = QString());

// Sets key in section to value, adding the section and the key when they are
// absent and creating the file when it does not exist. The value is written up
// to its first line break (CR or LF): what follows is dropped, so a value
// never adds lines of its own. Raises qv::Error
// "Unable to write to <path>" when the file cannot be written.
void writeProfileString(const QString &path, const QString &section, const QString &key,
                        const QString &value);

// Removes the key's line; the file and the section stay, even when empty.
// Returns false when the file exists but could not be rewritten; an absent file,
// section or key is not an error (nothing to remove).
bool deleteProfileKey(const QString &path, const QString &section, const QString &key);

} // namespace qv
