#pragma once

#include <QByteArrayView>
#include <QString>

namespace qv
{

// The byte-level codings under the minute data files, written for speed: the
// analysis decodes every file of the day at each search.

// True when no byte is 0x80 or above.
bool isAscii(QByteArrayView bytes);

// Base64-decodes data[0..size) in place and returns the decoded length. Every
// byte outside the alphabet "A-Za-z0-9+/" is skipped wherever it stands ("="
// and line breaks included); the characters left are decoded as one stream, so
// a last group of three characters gives two bytes, of two one byte, of one
// nothing. Never fails. Uses AVX2 when the processor has it.
qsizetype base64DecodeInPlace(char *data, qsizetype size);
// The same without vector instructions (the fallback, kept callable so the two
// can be compared).
qsizetype base64DecodeInPlaceScalar(char *data, qsizetype size);

// Strict UTF-8 to UTF-16: false on any invalid sequence (stray or missing
// continuation byte, overlong form, surrogate, beyond U+10FFFF), and then out
// is unspecified. A byte order mark is kept as U+FEFF.
bool utf8ToUtf16Strict(QByteArrayView bytes, QString &out);
// The same without the SSSE3 path for runs of three-byte characters.
bool utf8ToUtf16StrictScalar(QByteArrayView bytes, QString &out);

} // namespace qv
