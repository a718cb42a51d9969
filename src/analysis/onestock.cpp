/*
 * Pulls one stock's line out of a decoded data file and lays per-minute buy and sell counts into a
 * four-column grid with row colours. DecodedFileMemo holds a file's decoded text plus appended
 * error lines. load replaces the text, findStockLine searches the text first and then the error
 * lines, and writeTo copies both into a memo. The grid helpers reset the grid to a title row and
 * one empty row, fill a row's counts with a 64-bit net, choose each row's paint by comparing it
 * with the row above, and give a scroll target.
 */
#include "onestock.h"

#include "analysis/datafile.h"
#include "analysis/texttrim.h"
#include "platform/errors.h"
#include "platform/inttext.h"
#include "platform/memolines.h"
#include "platform/stringgrid.h"

namespace qv
{

namespace
{

// Both characters end a line, so CR LF, lone LF and lone CR text all split alike.
bool isBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Fields 2 and 3 of a line known to hold at least 4 fields.
StockLine fieldsTwoAndThree(QStringView line)
{
    // Three commas are known to exist; a missing fourth means field 3 runs to the line's end, so
    // "t,c,abc,7" gives "abc" and "7".
    const qsizetype c1 = line.indexOf(u',');
    const qsizetype c2 = line.indexOf(u',', c1 + 1);
    const qsizetype c3 = line.indexOf(u',', c2 + 1);
    qsizetype c4 = line.indexOf(u',', c3 + 1);
    if (c4 < 0) {
        c4 = line.size();
    }
    return {line.sliced(c2 + 1, c3 - c2 - 1).toString(), line.sliced(c3 + 1, c4 - c3 - 1).toString()};
}

} // namespace

std::optional<StockLine> stockLineOf(QStringView line, QStringView code)
{
    // The code may sit anywhere in the line, not only in the code field.
    if (code.isEmpty() || !line.contains(code) || line.count(u',') < 3) {
        return std::nullopt;
    }
    return fieldsTwoAndThree(line);
}

void DecodedFileMemo::clear()
{
    m_text.clear();
    m_appended.clear();
}

bool DecodedFileMemo::load(const QString &path)
{
    try {
        // Decoding goes into a local first, so a throw leaves m_text as it was.
        QString text = decodeDataText(decryptAndLoadFile(path));
        m_text = std::move(text);
        m_appended.clear();
        return true;
    } catch (const std::exception &e) {
        // Error lines pile up across failed loads until a successful load or clear empties them.
        m_appended.append(QStringLiteral("파일 로드 중 오류 발생: ") + errorText(e));
        return false;
    }
}

std::optional<StockLine> DecodedFileMemo::findStockLine(QStringView code) const
{
    if (code.isEmpty()) {
        return std::nullopt;
    }
    const QStringView text(m_text);
    // A code with a line break is inside no line of the text.
    if (!code.contains(u'\r') && !code.contains(u'\n')) {
        // Each hit of the code lies inside one line; the first hit on a line
        // with enough fields is the first line taken.
        qsizetype from = 0;
        while (from < text.size()) {
            const qsizetype hit = text.indexOf(code, from);
            if (hit < 0) {
                break;
            }
            qsizetype start = hit;
            // Walks back to the character after the previous break, or to the start of the text.
            while (start > 0 && !isBreak(text[start - 1])) {
                --start;
            }
            qsizetype end = hit + code.size();
            while (end < text.size() && !isBreak(text[end])) {
                ++end;
            }
            const QStringView line = text.sliced(start, end - start);
            // A line with fewer than three commas is skipped and the search goes on.
            if (line.count(u',') >= 3) {
                return fieldsTwoAndThree(line);
            }
            // The search resumes after this line, since another hit on it would give the same
            // line.
            from = end;
        }
    }
    // Error lines are searched only after the text yields nothing, by the same rule through
    // stockLineOf.
    for (const QString &line : m_appended) {
        if (auto taken = stockLineOf(line, code)) {
            return taken;
        }
    }
    return std::nullopt;
}

void DecodedFileMemo::writeTo(MemoLines &memo) const
{
    memo.setText(m_text);
    for (const QString &line : m_appended) {
        memo.add(line);
    }
}

QString slotTimeText(QStringView fileName)
{
    // Characters 10 to 13 of the name, so "0931" there gives "09 : 31"; mid yields less on a
    // shorter name.
    return fileName.mid(10, 2).toString() + QStringLiteral(" : ") + fileName.mid(12, 2).toString();
}

void fillStockRow(StringGrid &grid, int row, SlotKind kind, const QString &count)
{
    // The kind's value is the column written.
    grid.setCell(int(kind), row, count);
    for (const int col : {1, 2}) {
        // A cell that is empty or not an integer after trimming control characters becomes "0"; a
        // cell already reading 0 is rewritten as "0".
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
    const QString titles[] = {QStringLiteral("시간"), QStringLiteral("매수"), QStringLiteral("매도"),
                              QStringLiteral("총매수")};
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
    // Rows 1 and 2 keep the default colour; comparison starts at row 3 against row 2.
    if (row < 3) {
        return OneStockPaint::Default;
    }
    const qint32 buyAbove = strToIntDef(grid.cell(1, row - 1));
    const qint32 sellAbove = strToIntDef(grid.cell(2, row - 1));
    const qint32 buy = strToIntDef(grid.cell(1, row));
    const qint32 sell = strToIntDef(grid.cell(2, row));
    // Only buy rose gives light red, only sell rose gives light blue, both rose gives grey, and
    // anything else, a fall included, gives white.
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
    // Title, Default and White all fall here as white.
    default:
        return 0xFFFFFF;
    }
}

int oneStockTopRow(int rowCount)
{
    // Twenty rows give 6; fifteen or fewer give -1.
    return rowCount > 15 ? rowCount - 14 : -1;
}

} // namespace qv
