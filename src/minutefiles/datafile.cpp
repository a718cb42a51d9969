#include "datafile.h"

#include "datacodec.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/exclusivefile.h"
#include "platform/memolines.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace qv
{

namespace
{

// The raw file as the base64 step reads it: a text of UTF-16 units, each
// counting by its low 8 bits. Plain ASCII needs nothing; anything else must be
// valid UTF-8, and its units are narrowed in place.
void narrowRawText(QByteArray &raw)
{
    if (isAscii(raw)) {
        return;
    }
    QString text;
    if (!utf8ToUtf16Strict(raw, text)) {
        raise(QStringLiteral(
            "No mapping for the Unicode character exists in the target multi-byte code page"));
    }
    raw.resize(text.size()); // never more units than bytes
    char *out = raw.data();
    for (QChar c : std::as_const(text)) {
        *out++ = char(c.unicode() & 0xFF);
    }
}

// The buffers of one thread's file reads, reused from file to file so that a
// day's loading allocates nothing per file. One that a very large file grew is
// given back before the next read.
struct ThreadBuffers {
    QByteArray raw;
    QByteArray decoded;
};

constexpr qsizetype kKeptBufferBytes = 8 << 20;

ThreadBuffers &threadBuffers()
{
    thread_local ThreadBuffers buffers;
    for (QByteArray *b : {&buffers.raw, &buffers.decoded}) {
        if (b->capacity() > kKeptBufferBytes) {
            *b = QByteArray();
        }
    }
    return buffers;
}

} // namespace

QByteArrayView decryptFileToThreadBuffer(const QString &path)
{
    ThreadBuffers &b = threadBuffers();
    readFileExclusive(path, b.raw);
    b.decoded.resize(base64DecodedBound(b.raw.size()));
    // Base64 text is ASCII: the decoder tells whether a byte was not, and
    // only then is the raw text checked as UTF-8 and decoded again.
    Base64Result r = base64Decode(b.raw.constData(), b.raw.size(), b.decoded.data());
    if (r.sawHighByte) {
        narrowRawText(b.raw);
        r = base64Decode(b.raw.constData(), b.raw.size(), b.decoded.data());
    }
    return {b.decoded.constData(), r.size};
}

QByteArray decryptAndLoadFile(const QString &path)
{
    const QByteArrayView bytes = decryptFileToThreadBuffer(path);
    return QByteArray(bytes.data(), bytes.size());
}

void decodeDataText(QByteArrayView bytes, QString &text)
{
    if (!utf8ToUtf16Strict(bytes, text)) {
        text = decodeLegacy(bytes);
    }
}

void decodeDataText(QByteArrayView bytes, QString &text, LineBounds &lines)
{
    if (!utf8ToUtf16Strict(bytes, text, lines)) {
        text = decodeLegacy(bytes); // lines stay unfinished: the text is scanned
    }
}

QString decodeDataText(QByteArrayView bytes)
{
    QString text;
    decodeDataText(bytes, text);
    return text;
}

QString loadErrorLine(const QString &errorText)
{
    return QStringLiteral("파일 로드 중 오류 발생: ") + errorText;
}

void loadDatFile(const QString &path, MemoLines &memo)
{
    try {
        const QByteArrayView bytes = decryptFileToThreadBuffer(path);
        memo.rewriteText(
            [bytes](QString &text, LineBounds &lines) { decodeDataText(bytes, text, lines); });
    } catch (const std::exception &e) {
        memo.add(loadErrorLine(errorText(e)));
    }
}

int posEx(QStringView subStr, QStringView s, int offset)
{
    if (offset <= 0 || offset > s.size()) {
        return 0;
    }
    const qsizetype i = s.indexOf(subStr, offset - 1);
    return i < 0 ? 0 : int(i + 1);
}

QList<QStringView> splitFields(QStringView line)
{
    QList<QStringView> fields;
    splitFields(line, fields);
    return fields;
}

void splitFields(QStringView line, QList<QStringView> &fields)
{
    fields.clear();
    const qsizetype n = line.size();
    qsizetype start = 0;
    while (start < n) {
        // Fields are short: a plain scan beats a library search's set-up.
        qsizetype p = start;
        while (p < n && line[p] != u',') {
            ++p;
        }
        fields.append(line.sliced(start, p - start));
        start = p + 1;
    }
}

QByteArray encodeDataFile(QByteArrayView bytes)
{
    const QByteArray b64 = QByteArray(bytes.data(), bytes.size()).toBase64();
    // The break follows every 19th complete (three-byte) group; a padded last
    // group that happens to fill a line gets none.
    const qsizetype completeChars = bytes.size() / 3 * 4;
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        const qsizetype len = std::min<qsizetype>(76, b64.size() - i);
        out.append(b64.constData() + i, len);
        if (i + 76 <= completeChars) {
            out.append("\r\n");
        }
    }
    return out;
}

void encryptAndSaveFile(const QString &inputFile, const QString &outputFile)
{
    const QByteArray input = readFileExclusive(inputFile);
    writeFileExclusive(outputFile, encodeDataFile(input));
}

void checkPathCharacters(const QString &text)
{
    if (text.contains(QChar(0))) {
        raise(QStringLiteral("Illegal characters in path."));
    }
}

void processCSVFiles(const QString &directory)
{
    checkPathCharacters(directory);
    const QString outDir = directory.endsWith(QLatin1Char('/'))
                               ? directory + QStringLiteral("Data")
                               : directory + QStringLiteral("/Data");
    if (!QFileInfo(directory).isDir()) {
        return;
    }
    if (!QDir().mkpath(outDir)) {
        return;
    }
    const QFileInfoList files = QDir(directory).entryInfoList(
        {QStringLiteral("*.csv")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &fi : files) {
        if (isFileInUse(fi.filePath())) {
            continue;
        }
        QString name = fi.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) {
            name.truncate(dot);
        }
        try {
            encryptAndSaveFile(fi.filePath(),
                               outDir + QLatin1Char('/') + name + QStringLiteral(".dat"));
        } catch (const std::exception &) {
            // passed over silently, as the folder driver promises
        }
    }
}

bool isFileInUse(const QString &fileName)
{
    return !canOpenExclusive(fileName);
}

void debugDecryptedData(QByteArrayView data)
{
    QByteArray line = QStringLiteral("복호화된 데이터 (Hex): ").toUtf8();
    static const char hex[] = "0123456789ABCDEF";
    for (char c : data) {
        const auto b = static_cast<unsigned char>(c);
        line.append(hex[b >> 4]).append(hex[b & 15]).append(' ');
    }
    line.append('\n');
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace qv
