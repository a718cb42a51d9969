#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qv::wire {

// The file transfer protocol spoken with the file server. Every message starts
// with a 6-byte ASCII tag; a request is the tag and a 256-byte name field; a
// file reply adds a signed 64-bit little-endian size and the content; an error
// reply is the tag and 256 bytes that mean nothing.

inline constexpr qsizetype kTagSize = 6;
inline constexpr qsizetype kNameFieldSize = 256;
inline constexpr qsizetype kSizeFieldSize = 8;

inline constexpr char kRequestTag[] = "[REQT]";
inline constexpr char kFileTag[] = "[FILE]";
inline constexpr char kErrorTag[] = "[ERRO]";

// The name's UTF-8 bytes at the start of 256 zero bytes; a longer name is cut
// after its 256th byte, also inside a character.
QByteArray encodeNameField(const QString &name);

// All 256 bytes read as UTF-8, then every character of code 32 or less
// (blanks, control characters, the zero fill) removed from both ends.
QString decodeNameField(QByteArrayView field);

// True for a name that stays inside the folder it is joined to: not empty,
// not "." or "..", no '/' or '\\', no control character.
bool isPlainFileName(const QString &name);

QByteArray encodeSize(qint64 size);
qint64 decodeSize(QByteArrayView field); // field holds 8 bytes

QByteArray fileReply(const QString &name, QByteArrayView content);
QByteArray errorReply();

} // namespace qv::wire
