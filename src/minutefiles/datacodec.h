#pragma once

#include <QByteArrayView>
#include <QString>

namespace qv
{

class LineBounds;

// The byte-level codings under the minute data files, written for speed: the
// analysis decodes every file of the day at each search.

// True when no byte is 0x80 or above.
bool isAscii(QByteArrayView bytes);

// Base64-decodes data[0..size) in place and returns the decoded length. Every
// byte outside the alphabet "A-Za-z0-9+/" is skipped wherever it stands ("="
// and line breaks included); the characters left are decoded as one stream, so
// a last group of three characters gives two bytes, of two one byte, of one
// nothing. Never fails. Takes the fastest path the processor has: AVX-512
// VBMI, else AVX2, else none.
qsizetype base64DecodeInPlace(char *data, qsizetype size);
// Whether the processor runs the path of that name.
bool base64HasAvx2();
bool base64HasAvx512Vbmi();

struct Base64Result {
    qsizetype size;   // decoded bytes
    bool sawHighByte; // the input held a byte of 0x80 or above (skipped, as all strays)
};
// The same rule from in to out, on the fastest path. out is either in itself
// or a separate buffer of at least base64DecodedBound(size) bytes: the vector
// paths may write a little past the decoded bytes there.
Base64Result base64Decode(const char *in, qsizetype size, char *out);
// The same on one chosen path, kept callable so the paths can be compared. A
// path the processor lacks (base64HasAvx2, base64HasAvx512Vbmi) runs the
// scalar rule instead.
Base64Result base64DecodeScalarPath(const char *in, qsizetype size, char *out);
Base64Result base64DecodeAvx2Path(const char *in, qsizetype size, char *out);
Base64Result base64DecodeAvx512VbmiPath(const char *in, qsizetype size, char *out);
constexpr qsizetype base64DecodedBound(qsizetype size)
{
    return size - size / 4 + 64;
}

// Strict UTF-8 to UTF-16: false on any invalid sequence (stray or missing
// continuation byte, overlong form, surrogate, beyond U+10FFFF), and then out
// is unspecified. A byte order mark is kept as U+FEFF. The storage out holds
// is reused when it is unshared and of a fitting size. Takes the fastest path
// the processor has: with AVX-512 (BW, VL, VBMI, VBMI2; BMI2) a check of the whole
// text and then a conversion 32 bytes at a time; else SSSE3 runs of
// three-byte characters; else none.
bool utf8ToUtf16Strict(QByteArrayView bytes, QString &out);
// The same; on the AVX-512 path the line bounds of out are found by the check
// before the conversion and finished in lines (lines.finished()); the other
// paths leave lines as they are.
bool utf8ToUtf16Strict(QByteArrayView bytes, QString &out, LineBounds &lines);
// The same on one chosen path (a path the processor lacks falls back to the
// next one).
bool utf8ToUtf16StrictScalar(QByteArrayView bytes, QString &out);
bool utf8ToUtf16StrictSsse3(QByteArrayView bytes, QString &out);
// Whether utf8ToUtf16Strict takes the AVX-512 path.
bool utf8ToUtf16HasAvx512();

// True when utf8ToUtf16Strict would accept bytes; nothing is converted.
// Takes AVX-512 (VBMI, VBMI2), else AVX2, else none; the same on one chosen path (one
// the processor lacks falls back to the next):
bool isUtf8(QByteArrayView bytes);
bool isUtf8Avx2(QByteArrayView bytes);
bool isUtf8Scalar(QByteArrayView bytes);

} // namespace qv
