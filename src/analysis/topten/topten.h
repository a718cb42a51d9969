#pragma once

#include <QStringList>
#include <QStringView>
#include <QtGlobal>

namespace qv
{

class StringGrid;

// The two conditions of the top-10 lists, by their index in the condition box.
enum class TopCondition {
    OneSideZero = 0, // "매수 0 or 매도 0": stocks without sell count / without buy count
    TopAndBottom = 1 // "매수 매도 상위": the table's ten first and ten last rows
};

// Every non-empty column-0 cell of rows 1 .. rowCount-1, untrimmed, in row order.
QStringList snapshotCodes(const StringGrid &grid);

// Whether a tick rebuilds: rebuilding switched on, the counter changed since
// the last rebuild and the total table's row 1 holds a code (trimmed).
bool topRebuildDue(bool autoSer, int mCnt, int rCnt, const StringGrid &total);

// Rebuilds both lists from the total table (five columns, sorted by buy minus
// sell, descending). Rows of the table past its row count read as empty.
void rebuildTopLists(const StringGrid &total, TopCondition condition, StringGrid &buy,
                     StringGrid &sell);

// How a list cell is painted: colours as 0xRRGGBB.
struct TopCellPaint {
    bool bold = false;
    quint32 text = 0x000000;
    quint32 background = 0xFFFFFF;
};

// The list's title row is bold in listRgb; a code cell whose text was not in
// the list before the latest rebuild (compared without regard to case) is
// white on listRgb; every other cell black on white.
TopCellPaint topCellPaint(const StringGrid &grid, int col, int row, const QStringList &prevCodes,
                          quint32 listRgb);

inline constexpr quint32 kTopBuyRgb = 0xFF0000;
inline constexpr quint32 kTopSellRgb = 0x0000FF;

} // namespace qv
