/*
 * Builds the buy and sell top-ten lists from the total table and decides how their cells are
 * painted. The timer code first asks topRebuildDue. It then takes snapshotCodes of each list
 * before rebuildTopLists overwrites it, and paints with topCellPaint against those snapshots.
 * Every copy goes through tableCell, so table rows past the table's end arrive as empty text.
 */
#include "topten.h"

#include "platform/inttext.h"
#include "platform/stringgrid.h"
#include "platform/texttrim.h"

namespace qv
{

namespace
{

constexpr int kListCols = 5;
constexpr int kListRows = 11; // the title row and ten stocks

// Cell (col, row) of the total table, empty past its last row.
const QString &tableCell(const StringGrid &total, int col, int row)
{
    // The string is function-static because the result is a reference and must outlive the call.
    static const QString empty;
    return row < total.rowCount() ? total.cell(col, row) : empty;
}

void copyRow(const StringGrid &total, int from, StringGrid &list, int to)
{
    for (int c = 0; c < kListCols; ++c) {
        list.setCell(c, to, tableCell(total, c, from));
    }
}

void clearRow(StringGrid &list, int row)
{
    for (int c = 0; c < kListCols; ++c) {
        list.clearCell(c, row);
    }
}

// The title row, then every table row (in the order given) whose column
// zeroCol reads as 0, up to ten of them.
template<typename Rows>
void collectZeroRows(const StringGrid &total, int zeroCol, Rows rows, StringGrid &list)
{
    copyRow(total, 0, list, 0);
    // Drops the previous rows. Each matching row then grows the list by one, stopping at the title
    // row plus ten.
    list.setRowCount(1);
    for (const int r : rows) {
        if (list.rowCount() >= kListRows) {
            break;
        }
        if (strToIntDef(total.cell(zeroCol, r)) == 0) {
            const int to = list.rowCount();
            list.setRowCount(to + 1);
            copyRow(total, r, list, to);
        }
    }
}

// Walks first to last inclusive by step, ending at last + step. Example with a 5-row table: {1, 4,
// 1} gives 1, 2, 3, 4, and {4, 1, -1} gives 4, 3, 2, 1.
struct RowRange {
    int first;
    int last;
    int step;
    struct It {
        int r;
        int step;
        int operator*() const { return r; }
        It &operator++()
        {
            r += step;
            return *this;
        }
        bool operator!=(const It &o) const { return r != o.r; }
    };
    It begin() const { return {first, step}; }
    It end() const { return {last + step, step}; }
};

} // namespace

QStringList snapshotCodes(const StringGrid &grid)
{
    QStringList codes;
    for (int r = 1; r < grid.rowCount(); ++r) {
        const QString &code = grid.cell(0, r);
        if (!code.isEmpty()) {
            codes.append(code);
        }
    }
    return codes;
}

bool topRebuildDue(bool autoSer, int mCnt, int rCnt, const StringGrid &total)
{
    // Example: when rCnt already equals mCnt, say both are 7, nothing rebuilds until the main
    // window's counter moves.
    return autoSer && mCnt != rCnt && !trimControls(tableCell(total, 0, 1)).isEmpty();
}

void rebuildTopLists(const StringGrid &total, TopCondition condition, StringGrid &buy,
                     StringGrid &sell)
{
    const int n = total.rowCount();
    if (condition == TopCondition::OneSideZero) {
        // Buy list: no sell count, top down; sell list: no buy count, bottom up.
        collectZeroRows(total, 3, RowRange{1, n - 1, 1}, buy);
        collectZeroRows(total, 2, RowRange{n - 1, 1, -1}, sell);
        return;
    }
    for (int i = 0; i < kListRows; ++i) {
        copyRow(total, i, buy, i);
    }
    buy.setRowCount(kListRows);
    copyRow(total, 0, sell, 0);
    for (int i = 1; i < kListRows; ++i) {
        // Sell row i takes table row n - i, so the last table row comes first. With n = 6, rows 1
        // to 5 get table rows 5 to 1, and rows 6 to 10 are cleared.
        if (n - i >= 1) {
            copyRow(total, n - i, sell, i);
        } else {
            clearRow(sell, i);
        }
    }
    sell.setRowCount(kListRows);
}

TopCellPaint topCellPaint(const StringGrid &grid, int col, int row, const QStringList &prevCodes,
                          quint32 listRgb)
{
    TopCellPaint paint;
    if (row == 0) {
        paint.bold = true;
        paint.text = listRgb;
        return paint;
    }
    const QString &code = grid.cell(col, row);
    // Only column 0 is compared, so the name and count cells of a new code stay black on white.
    if (col == 0 && !code.isEmpty() && !prevCodes.contains(code, Qt::CaseInsensitive)) {
        paint.text = 0xFFFFFF;
        paint.background = listRgb;
    }
    return paint;
}

} // namespace qv
