#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

namespace qv
{

class LineBounds;
class MemoLines;

// The minute data files: base64 text (line breaks and every other character
// outside the alphabet skipped) over UTF-8 text (legacy code page when not
// UTF-8), one record a line, fields split at ",".

// Decodes the file at path and puts its lines into memo, replacing what it held.
// On any failure memo keeps its lines and gains one more,
// "파일 로드 중 오류 발생: " + the error text. Never throws.
void loadDatFile(const QString &path, MemoLines &memo);

// The line a failed load adds: "파일 로드 중 오류 발생: " + errorText.
QString loadErrorLine(const QString &errorText);

// Reads the file (locked, see exclusivefile.h), checks its bytes are UTF-8 and
// base64-decodes them. Raises qv::Error on failure.
QByteArray decryptAndLoadFile(const QString &path);
// The same into a buffer of the calling thread that the next call on this
// thread reuses: the view is valid until then. What is built from it must be
// a copy.
QByteArrayView decryptFileToThreadBuffer(const QString &path);

// Decoded bytes as text: strict UTF-8 (a byte order mark kept), else the
// legacy code page.
QString decodeDataText(QByteArrayView bytes);
// The same into text, reusing its storage where it can.
void decodeDataText(QByteArrayView bytes, QString &text);
// The same, finding the line bounds on the way where the conversion can
// (lines.finished() then).
void decodeDataText(QByteArrayView bytes, QString &text, LineBounds &lines);

// 1-based position of subStr in s at or after offset; 0 when none or when
// offset is outside 1..s.size().
int posEx(QStringView subStr, QStringView s, int offset);

// The field splitter: "a,b," gives a / b; "a,b,," gives a / b / (empty); an
// empty line gives no field. The views point into line.
QList<QStringView> splitFields(QStringView line);
// The same into fields, replacing what it held (a loop keeps one list).
void splitFields(QStringView line, QList<QStringView> &fields);

// The writer's coding: base64 with "=" padding and CR LF after every 76 characters.
QByteArray encodeDataFile(QByteArrayView bytes);

// Writes the coding of inputFile's bytes as outputFile. Raises on failure.
void encryptAndSaveFile(const QString &inputFile, const QString &outputFile);

// Codes every "*.csv" of directory into directory/Data/<name>.dat; reports nothing.
// A directory text that no path can hold raises.
void processCSVFiles(const QString &directory);

// Raises "Illegal characters in path." when text holds a character that no
// path can hold (NUL here), as joining it into a path does.
void checkPathCharacters(const QString &text);

// True when the file cannot be opened for reading without sharing (missing included).
bool isFileInUse(const QString &fileName);

// Writes "복호화된 데이터 (Hex): " and the bytes as "XX " to standard output.
void debugDecryptedData(QByteArrayView data);

} // namespace qv
