/*
 * Turns a cell of the quote, fill and buy/sell total grids into a background and text colour as
 * 0xRRGGBB values, which the window's draw handlers convert to QColor and paint. The quote and
 * fill colours depend on flags read from other columns of the same row, while the total colours
 * depend on the column alone.
 */
#include "quotecolors.h"

#include "platform/stringgrid.h"

namespace qv
{

namespace
{

constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kBlack = 0x000000;
constexpr quint32 kRed = 0xFF0000;
constexpr quint32 kBlue = 0x0000FF;
constexpr quint32 kLightBlue = 0xD1EAFC; // (209, 234, 252)
constexpr quint32 kLightPink = 0xFEE2E7; // (254, 226, 231)

} // namespace

CellPaint hoCellPaint(const StringGrid &grid, int col, int row)
{
    quint32 background = kWhite;
    if (col >= 0 && col <= 2 && row >= 0 && row <= 9) {
        background = kLightBlue;
    } else if (col >= 1 && row >= 10) {
        background = kLightPink;
    }
    quint32 text = kBlack;
    // The column-10 flag is read only for shaded cells of column 2. For example, column 2 of row 3
    // with flag "-1" gives blue text on light blue, and any white cell keeps black text.
    if (col == 2 && background != kWhite) {
        const QString &flag = grid.cell(10, row);
        text = flag == u"1" ? kRed : flag == u"-1" ? kBlue : kBlack;
    }
    return {background, text};
}

CellPaint chaeCellPaint(const StringGrid &grid, int, int row)
{
    const QString &side = grid.cell(3, row);
    return {kWhite, side == u"2" ? kRed : side == u"1" ? kBlue : kBlack};
}

std::optional<CellPaint> bsHapCellPaint(int col)
{
    if (col == 0) {
        return CellPaint{kWhite, kBlue};
    }
    if (col == 1) {
        return CellPaint{kWhite, kRed};
    }
    return std::nullopt;
}

} // namespace qv
