#include "onestock.h"

#include "minutefiles/datacodec.h"
#include "minutefiles/datafile.h"
#include "platform/codepage.h"
#include "platform/cpufeatures.h"
#include "platform/errors.h"
#include "platform/inttext.h"
#include "platform/memolines.h"
#include "platform/stringgrid.h"
#include "platform/tasks.h"
#include "platform/texttrim.h"

#include <QtConcurrent/QtConcurrentMap>
#include <cstring>
#include <numeric>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qv
{

namespace
{

bool isBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Fields 2 and 3 of a line known to hold at least 4 fields.
StockLine fieldsTwoAndThree(QStringView line)
{
    const qsizetype c1 = line.indexOf(u',');
    const qsizetype c2 = line.indexOf(u',', c1 + 1);
    const qsizetype c3 = line.indexOf(u',', c2 + 1);
    qsizetype c4 = line.indexOf(u',', c3 + 1);
    if (c4 < 0) {
        c4 = line.size();
    }
    return {line.sliced(c2 + 1, c3 - c2 - 1).toString(),
            line.sliced(c3 + 1, c4 - c3 - 1).toString()};
}

// Decodes the file at path into text as the analysis window's loader does;
// on failure text is left alone and the loader's error line is returned.
std::optional<QString> decodeFile(const QString &path, QString &text)
{
    try {
        const QByteArrayView bytes = decryptFileToThreadBuffer(path);
        decodeDataText(bytes, text);
        return std::nullopt;
    } catch (const std::exception &e) {
        return loadErrorLine(errorText(e));
    }
}

// The first line of text that stockLineOf() takes, found without splitting
// the text into lines.
std::optional<StockLine> findInText(QStringView text, QStringView code)
{
    // An empty code is contained nowhere; one with a line break in no line.
    if (code.isEmpty() || code.contains(u'\r') || code.contains(u'\n')) {
        return std::nullopt;
    }
    // Each hit of the code lies inside one line; the first hit on a line
    // with enough fields is the first line taken.
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype hit = text.indexOf(code, from);
        if (hit < 0) {
            break;
        }
        qsizetype start = hit;
        while (start > 0 && !isBreak(text[start - 1])) {
            --start;
        }
        qsizetype end = hit + code.size();
        while (end < text.size() && !isBreak(text[end])) {
            ++end;
        }
        const QStringView line = text.sliced(start, end - start);
        if (line.count(u',') >= 3) {
            return fieldsTwoAndThree(line);
        }
        from = end;
    }
    return std::nullopt;
}

// The first place of needle (at least one byte) in [from, end), or null.
// Codes are digits and a day's text is full of them, so memmem's way of
// checking each candidate is slow here; taking the places where both the first
// and the last byte of the needle match, 32 at a time, leaves few to compare.
#if defined(__x86_64__)
__attribute__((target("avx2"))) const char *findBytesAvx2(const char *from, const char *end,
                                                          QByteArrayView needle)
{
    const qsizetype k = needle.size();
    const __m256i first = _mm256_set1_epi8(needle.front());
    const __m256i last = _mm256_set1_epi8(needle.back());
    const char *p = from;
    for (; end - p >= k - 1 + 32; p += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + k - 1));
        auto candidates = unsigned(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        while (candidates != 0) {
            const char *at = p + __builtin_ctz(candidates);
            if (k <= 2 || std::memcmp(at + 1, needle.data() + 1, std::size_t(k - 2)) == 0) {
                return at;
            }
            candidates &= candidates - 1;
        }
    }
    if (end - p < k) {
        return nullptr;
    }
    return static_cast<const char *>(
        ::memmem(p, std::size_t(end - p), needle.data(), std::size_t(k)));
}
#endif

const char *findBytes(const char *from, const char *end, QByteArrayView needle)
{
#if defined(__x86_64__)
    if (cpu::avx2()) {
        return findBytesAvx2(from, end, needle);
    }
#endif
    return static_cast<const char *>(
        ::memmem(from, std::size_t(end - from), needle.data(), std::size_t(needle.size())));
}

bool isByteBreak(char c)
{
    return c == '\r' || c == '\n';
}

// findInText over the bytes of a valid UTF-8 text, which hold the code's
// UTF-8 bytes exactly where the text holds the code: a match always starts
// and ends on a character boundary. Only the fields of the line taken are
// turned into text.
std::optional<StockLine> findInUtf8(QByteArrayView text, QStringView code)
{
    // A lone surrogate, which no decoded text holds, is contained nowhere.
    if (code.isEmpty() || code.contains(u'\r') || code.contains(u'\n') || !code.isValidUtf16()) {
        return std::nullopt;
    }
    const QByteArray needle = code.toUtf8();
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const char *from = begin;
    while (from < end) {
        const char *hit = findBytes(from, end, needle);
        if (hit == nullptr) {
            break;
        }
        const char *start = hit;
        while (start > begin && !isByteBreak(start[-1])) {
            --start;
        }
        const char *stop = hit + needle.size();
        while (stop < end && !isByteBreak(*stop)) {
            ++stop;
        }
        const QByteArrayView line(start, stop - start);
        if (line.count(',') >= 3) {
            const qsizetype c1 = line.indexOf(',');
            const qsizetype c2 = line.indexOf(',', c1 + 1);
            const qsizetype c3 = line.indexOf(',', c2 + 1);
            qsizetype c4 = line.indexOf(',', c3 + 1);
            if (c4 < 0) {
                c4 = line.size();
            }
            return StockLine{QString::fromUtf8(line.sliced(c2 + 1, c3 - c2 - 1)),
                             QString::fromUtf8(line.sliced(c3 + 1, c4 - c3 - 1))};
        }
        from = stop;
    }
    return std::nullopt;
}

} // namespace

std::optional<StockLine> stockLineOf(QStringView line, QStringView code)
{
    if (code.isEmpty() || !line.contains(code) || line.count(u',') < 3) {
        return std::nullopt;
    }
    return fieldsTwoAndThree(line);
}

FileScan scanDataFile(const QString &path, QStringView code)
{
    FileScan scan;
    QByteArrayView bytes;
    try {
        bytes = decryptFileToThreadBuffer(path);
    } catch (const std::exception &e) {
        scan.errorLine = loadErrorLine(errorText(e));
        return scan;
    }
    scan.loaded = true;
    // The text is searched as the bytes it decodes from; only a text that is
    // not UTF-8, and so read in the legacy code page, is converted whole.
    if (isUtf8(bytes)) {
        scan.line = findInUtf8(bytes, code);
    } else {
        scan.line = findInText(decodeLegacy(bytes), code);
    }
    return scan;
}

QList<FileScan> scanDataFiles(const QStringList &paths, const QString &code)
{
    QList<FileScan> scans(paths.size());
    QList<int> indexes(paths.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    // Each task writes its own element; the list is not touched otherwise.
    FileScan *out = scans.data();
    QtConcurrent::blockingMap(qv::taskPool(), indexes, [&paths, &code, out](int i) {
        out[i] = scanDataFile(paths[i], code);
    });
    return scans;
}

void DecodedFileMemo::clear()
{
    m_text.clear();
    m_pendingPath.clear();
    m_appended.clear();
}

bool DecodedFileMemo::load(const QString &path)
{
    QString decoded;
    if (std::optional<QString> error = decodeFile(path, decoded)) {
        m_appended.append(*error);
        return false;
    }
    m_text = std::move(decoded);
    m_pendingPath.clear();
    m_appended.clear();
    return true;
}

void DecodedFileMemo::takeScan(const QString &path, const FileScan &scan)
{
    if (scan.loaded) {
        m_text.clear();
        m_pendingPath = path;
        m_appended.clear();
    } else {
        m_appended.append(scan.errorLine);
    }
}

const QString &DecodedFileMemo::text() const
{
    if (!m_pendingPath.isEmpty()) {
        // Nothing writes the data folder while the window thread runs, so
        // the file still holds what its scan read.
        if (decodeFile(m_pendingPath, m_text)) {
            m_text.clear();
        }
        m_pendingPath.clear();
    }
    return m_text;
}

std::optional<StockLine> DecodedFileMemo::findStockLine(QStringView code) const
{
    if (std::optional<StockLine> taken = findInText(text(), code)) {
        return taken;
    }
    for (const QString &line : m_appended) {
        if (std::optional<StockLine> taken = stockLineOf(line, code)) {
            return taken;
        }
    }
    return std::nullopt;
}

void DecodedFileMemo::writeTo(MemoLines &memo) const
{
    memo.setText(text());
    for (const QString &line : m_appended) {
        memo.add(line);
    }
}

QString slotTimeText(QStringView fileName)
{
    return fileName.mid(10, 2).toString() + QStringLiteral(" : ") + fileName.mid(12, 2).toString();
}

void fillStockRow(StringGrid &grid, int row, SlotKind kind, const QString &count)
{
    grid.setCell(int(kind), row, count);
    for (const int col : {1, 2}) {
        if (strToIntDef(trimControls(grid.cell(col, row))) == 0) {
            grid.setCell(col, row, QStringLiteral("0"));
        }
    }
    // Two 32-bit counts may differ by more than 32 bits hold.
    const qint64 net =
        qint64(strToIntDef(grid.cell(1, row))) - qint64(strToIntDef(grid.cell(2, row)));
    grid.setCell(3, row, QString::number(net));
}

void resetOneStockGrid(StringGrid &grid)
{
    grid.clearVisible();
    grid.setRowCount(2);
    const QString titles[] = {QStringLiteral("시간"), QStringLiteral("매수"),
                              QStringLiteral("매도"), QStringLiteral("총매수")};
    for (int c = 0; c < 4; ++c) {
        grid.setCell(c, 0, titles[c]);
        grid.clearCell(c, 1);
    }
}

OneStockPaint oneStockRowPaint(const StringGrid &grid, int row)
{
    if (row == 0) {
        return OneStockPaint::Title;
    }
    if (row < 3) {
        return OneStockPaint::Default;
    }
    const qint32 buyAbove = strToIntDef(grid.cell(1, row - 1));
    const qint32 sellAbove = strToIntDef(grid.cell(2, row - 1));
    const qint32 buy = strToIntDef(grid.cell(1, row));
    const qint32 sell = strToIntDef(grid.cell(2, row));
    if (buyAbove < buy && sellAbove == sell) {
        return OneStockPaint::LightRed;
    }
    if (sellAbove < sell && buyAbove == buy) {
        return OneStockPaint::LightBlue;
    }
    if (sellAbove < sell && buyAbove < buy) {
        return OneStockPaint::Grey;
    }
    return OneStockPaint::White;
}

quint32 oneStockRgb(OneStockPaint paint)
{
    switch (paint) {
    case OneStockPaint::LightRed:
        return 0xFEC2D2;
    case OneStockPaint::LightBlue:
        return 0xACABE9;
    case OneStockPaint::Grey:
        return 0xC7C7C7;
    default:
        return 0xFFFFFF;
    }
}

int oneStockTopRow(int rowCount)
{
    return rowCount > 15 ? rowCount - 14 : -1;
}

} // namespace qv
