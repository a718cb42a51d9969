#pragma once

#include <QByteArrayView>
#include <QString>

namespace qv {

// Decodes bytes in the legacy code page that stands in for the Windows "ANSI"
// code page (configuration, CP949 by default). Any bytes are accepted and each
// comes out once: as part of a character, or, when the sequence it starts is
// undefined or cut off by the end, as one U+FFFD of its own, after which the
// next byte starts afresh (so a line break or comma after a bad pair stays).
// Uses glibc iconv, whose CP949 agrees with the Windows 949 table on every pair
// it defines (Windows also maps the bytes 80 and FF and the user-defined rows
// C9 and FE); Qt's "CP949" is a different table.
QString decodeLegacy(QByteArrayView bytes);
QString decodeLegacy(QByteArrayView bytes, const QString &codePage);

// Whether codePage can stand in for the ANSI code page: iconv knows it, and
// it has no shift state. The decoder starts every character afresh, so a code
// page whose bytes mean different characters after an escape or shift
// sequence (ISO-2022-KR, ISO-2022-JP, HZ, UTF-7, the EBCDIC DBCS pages) would
// decode wrongly; it is refused instead.
enum class CodePageSupport { Usable, Unknown, Stateful };
CodePageSupport codePageSupport(const QString &codePage);

} // namespace qv
