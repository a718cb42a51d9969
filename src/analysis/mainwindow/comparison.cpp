/*
 * Builds a plain-text comparison of two grid snapshots and reads it back into grids.
 * loadStringGridDataToMap turns a grid into a StockMap keyed by code. comparisonReport lists codes
 * only in the second map and codes whose count rose, and compareStockData writes those lines into
 * a memo. populateGrids parses the memo by the same headings and the " - " and " (" separators, so
 * writer and parser must change together.
 */
#include "comparison.h"

#include "platform/inttext.h"
#include "platform/memolines.h"
#include "platform/stringgrid.h"
#include "platform/texttrim.h"

namespace qv
{

void StockMap::clear()
{
    m_index.clear();
    m_items.clear();
}

void StockMap::reserve(int count)
{
    m_index.reserve(count);
    m_items.reserve(size_t(count));
}

void StockMap::addOrSet(TStockData data)
{
    // One lookup: the index holds place + 1, so a new entry reads 0.
    int &place = m_index[data.StockCode];
    // A repeated code overwrites its earlier entry in place: it keeps its first position but takes
    // the later row's values. For example, rows A, B, A give items [A from the third row, B].
    if (place != 0) {
        m_items[size_t(place - 1)] = std::move(data);
        return;
    }
    m_items.push_back(std::move(data));
    place = int(m_items.size());
}

const TStockData *StockMap::find(const QString &code) const
{
    const auto it = m_index.constFind(code);
    // An index value of 0 is treated like a missing key, because stored places start at 1.
    return it == m_index.cend() || *it == 0 ? nullptr : &m_items[size_t(*it - 1)];
}

void loadStringGridDataToMap(const StringGrid &grid, StockMap &map)
{
    map.clear();
    // Every row is loaded, row 0 included, so a title row becomes an entry keyed by its column-0
    // text. Column 3 goes through strToIntDef, so text that is not a number falls back to that
    // function's default.
    map.reserve(grid.rowCount());
    for (int r = 0; r < grid.rowCount(); ++r) {
        map.addOrSet(TStockData{grid.cell(0, r), grid.cell(1, r), grid.cell(2, r),
                                strToIntDef(grid.cell(3, r))});
    }
}

QStringList comparisonReport(const StockMap &map1, const StockMap &map2)
{
    QStringList lines;
    lines << QStringLiteral("New Stocks:");
    for (const TStockData &d : map2) {
        // A code in map2 with no entry in map1 is new, for example "A1 - Foo (Occurrences: 3)".
        if (!map1.find(d.StockCode)) {
            lines << d.StockCode + u" - " + d.StockName + u" (Occurrences: " +
                         QString::number(d.Occurrences) + u')';
        }
    }
    // The empty line separates the sections; populateGrids skips it because it holds no " - ".
    lines << QString() << QStringLiteral("Increased Occurrences:");
    for (const TStockData &old : map1) {
        const TStockData *now = map2.find(old.StockCode);
        // Only strict increases are listed. Equal or lower counts, and codes missing from map2,
        // produce no line; old 2 and new 5 give "A1 - Foo (Old: 2, New: 5)".
        if (now && old.Occurrences < now->Occurrences) {
            lines << now->StockCode + u" - " + now->StockName + u" (Old: " +
                         QString::number(old.Occurrences) + u", New: " +
                         QString::number(now->Occurrences) + u')';
        }
    }
    return lines;
}

void compareStockData(const StockMap &map1, const StockMap &map2, MemoLines &memo)
{
    // The memo is cleared first, so each report replaces the previous one instead of appending to
    // it.
    memo.clear();
    for (const QString &line : comparisonReport(map1, map2)) {
        memo.add(line);
    }
}

namespace
{

// The text of s up to its first `marker` (empty when s holds none).
QStringView before(QStringView s, QStringView marker)
{
    const qsizetype p = s.indexOf(marker);
    return p < 0 ? QStringView() : s.first(p);
}

// The text of s after its first `marker` (empty when s holds none).
QStringView after(QStringView s, QStringView marker)
{
    const qsizetype p = s.indexOf(marker);
    return p < 0 ? QStringView() : s.sliced(p + marker.size());
}

// The text of s between the end of its first `open` and the start of its first
// `close`; empty when either is missing or the end comes before the start.
QStringView between(QStringView s, QStringView open, QStringView close)
{
    const qsizetype a = s.indexOf(open);
    const qsizetype b = s.indexOf(close);
    if (a < 0 || b < 0) {
        return {};
    }
    const qsizetype start = a + open.size();
    // Example: for "Old: 2, New: 5)" with "Old: " and ", New:", a=0, start=5 and b=6, giving "2".
    return b < start ? QStringView() : s.sliced(start, b - start);
}

// Appends a row: the texts first, then the numbers.
void appendRow(StringGrid &grid, std::initializer_list<QStringView> texts,
               std::initializer_list<qint32> numbers = {})
{
    // Texts fill the columns from 0 and the numbers continue after them; the caller's counts must
    // fit the grid's column count.
    const int row = grid.rowCount();
    grid.setRowCount(row + 1);
    int c = 0;
    for (QStringView text : texts) {
        grid.setCellText(c++, row, text);
    }
    for (qint32 n : numbers) {
        grid.setCellNumber(c++, row, n);
    }
}

} // namespace

void populateGrids(const MemoLines &memo, StringGrid &newStocks, StringGrid &increased)
{
    // Each call cuts both grids back to a single title row, so earlier data rows are replaced.
    newStocks.setRowCount(1);
    newStocks.setColCount(3);
    newStocks.setCell(0, 0, QStringLiteral("종목코드"));
    newStocks.setCell(1, 0, QStringLiteral("종목명"));
    newStocks.setCell(2, 0, QStringLiteral("Occurrences"));
    increased.setRowCount(1);
    increased.setColCount(5);
    increased.setCell(0, 0, QStringLiteral("종목코드"));
    increased.setCell(1, 0, QStringLiteral("종목명"));
    increased.setCell(2, 0, QStringLiteral("Old"));
    increased.setCell(3, 0, QStringLiteral("New"));
    increased.setCell(4, 0, QStringLiteral("증감"));

    enum class Section { None, New, Increased } section = Section::None;
    const QStringView dash = u" - ";
    const QStringView paren = u" (";
    for (int i = 0; i < memo.count(); ++i) {
        const QStringView line = trimControls(memo.lineView(i));
        if (line == u"New Stocks:") {
            section = Section::New;
            continue;
        }
        if (line == u"Increased Occurrences:") {
            section = Section::Increased;
            continue;
        }
        // Lines before the first heading, and lines without " - ", are skipped; this covers the
        // empty separator line.
        if (section == Section::None || !line.contains(dash)) {
            continue;
        }
        const QStringView code = before(line, dash);
        const QStringView rest = after(line, dash);
        // The code runs up to the first " - " and the name up to the first " (" after it. detail
        // keeps the rest, including the closing ")".
        const QStringView name = before(rest, paren);
        const QStringView detail = after(rest, paren);
        if (section == Section::New) {
            // Past the width of "Occurrences:", up to the first ")".
            const QStringView tail = detail.size() > 12 ? detail.sliced(12) : QStringView();
            const qsizetype close = tail.indexOf(u')');
            const QStringView count = close < 0 ? QStringView() : tail.first(close);
            appendRow(newStocks, {code, name, count});
        } else {
            // Example: detail "Old: 2, New: 5)" gives oldCount 2 and newCount 5.
            const qint32 oldCount = strToIntDef(trimControls(between(detail, u"Old: ", u", New:")));
            const qint32 newCount = strToIntDef(trimControls(between(detail, u"New: ", u")")));
            // The subtraction is done unsigned, so it wraps instead of overflowing a signed int; 5
            // and 2 give a change of 3, stored in column 4 after Old and New.
            const qint32 change = qint32(quint32(newCount) - quint32(oldCount));
            appendRow(increased, {code, name}, {oldCount, newCount, change});
        }
    }
}

} // namespace qv
