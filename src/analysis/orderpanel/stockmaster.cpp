/*
 * Turns fixed-width stock master records into column texts and places each record in one of two
 * grids. It also reads text files the way the legacy platform's editor would. kFields drives both
 * the parsing and the column order, and fieldOf is the one place where a 1-based position becomes
 * a slice of the line. loadStockMaster takes each line through the market flag, then the values,
 * then the row number. readTextFile passes the raw bytes to decodeTextFile.
 */
#include "stockmaster.h"

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/inttext.h"
#include "platform/memolines.h"
#include "platform/stringgrid.h"
#include "platform/texttrim.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <array>
#include <optional>

namespace qv
{

namespace
{

enum class FieldKind { Text, Number };

struct Field {
    int start; // 1-based position of the first character
    int length;
    FieldKind kind;
};

// The entry order is the grid column order 0 to 9. The fields end at character 84, before the
// market flag at 85 and the row number at 86-93. Characters 94 to 110 are not read.
constexpr std::array<Field, kStockMasterColumns> kFields{{
    {1, 6, FieldKind::Text},     // stock code
    {7, 9, FieldKind::Number},   // previous close
    {16, 12, FieldKind::Number}, // previous day's volume
    {28, 18, FieldKind::Number}, // previous day's trading value
    {46, 9, FieldKind::Number},  // base price
    {55, 9, FieldKind::Number},  // upper price limit
    {64, 9, FieldKind::Number},  // lower price limit
    {73, 12, FieldKind::Text},   // standard code
    {111, 40, FieldKind::Text},  // Korean name
    {151, 16, FieldKind::Text},  // untitled last field
}};

constexpr int kMarketPos = 85;
constexpr int kRowStart = 86;
constexpr int kRowLength = 8;

// Converts the 1-based start to an index, and mid cuts a field that runs past the end. Example: on
// an 80-character line the standard code {73, 12} yields its 8 available characters, and the name
// at 111 yields an empty view.
QStringView fieldOf(QStringView line, int start, int length)
{
    const qsizetype from = start - 1;
    if (from >= line.size()) {
        return {};
    }
    return line.mid(from, length);
}

} // namespace

QStringList stockMasterValues(QStringView line)
{
    QStringList out;
    out.reserve(kStockMasterColumns);
    for (const Field &f : kFields) {
        const QStringView text = trimControls(fieldOf(line, f.start, f.length));
        out << (f.kind == FieldKind::Text ? text.toString()
                                          : QString::number(strToInt64Def(text, 0)));
    }
    return out;
}

QChar stockMasterMarket(QStringView line)
{
    return line.size() >= kMarketPos ? line[kMarketPos - 1] : QChar();
}

void loadStockMaster(const MemoLines &lines, StringGrid &upper, StringGrid &lower)
{
    for (int i = 0; i < lines.count(); ++i) {
        const QStringView line = lines.lineView(i);
        const QChar market = stockMasterMarket(line);
        // A line whose flag is neither 'K' nor 'k' is skipped before anything else is parsed. This
        // includes a line under 85 characters.
        StringGrid *grid = market == u'K' ? &upper : market == u'k' ? &lower : nullptr;
        if (!grid) {
            continue;
        }
        const QStringList values = stockMasterValues(line);
        // Read before any cell is written, so a bad row number leaves the record unwritten.
        const qint32 row = strToInt(fieldOf(line, kRowStart, kRowLength));
        if (row < 0 || row >= grid->rowCount()) {
            continue; // no such row in the grid
        }
        // Only columns 0 to 9 are written; any other column of the row keeps its text.
        for (int c = 0; c < kStockMasterColumns; ++c) {
            grid->setCell(c, row, values[c]);
        }
    }
}

QString decodeTextFile(const QByteArray &bytes)
{
    std::optional<QStringConverter::Encoding> bom;
    // The three-byte UTF-8 mark is tested first. The two UTF-16 marks differ only in byte order,
    // so at most one of them matches.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bom = QStringConverter::Utf8;
    } else if (bytes.startsWith("\xFF\xFE")) {
        bom = QStringConverter::Utf16LE;
    } else if (bytes.startsWith("\xFE\xFF")) {
        bom = QStringConverter::Utf16BE;
    }
    if (!bom) {
        return decodeLegacy(bytes);
    }
    QStringDecoder decoder(*bom); // skips the byte order mark
    return decoder.decode(bytes);
}

QString readTextFile(const QString &path)
{
    QFile f(path);
    const QString full = QFileInfo(path).absoluteFilePath();
    if (QFileInfo(path).isDir()) {
        raise(QStringLiteral("Cannot open file \"%1\". Is a directory").arg(full));
    }
    if (!f.open(QIODevice::ReadOnly)) {
        raise(QStringLiteral("Cannot open file \"%1\". %2").arg(full, f.errorString()));
    }
    return decodeTextFile(f.readAll());
}

} // namespace qv
