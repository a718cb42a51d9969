/*
 * Picks one of four background paints for a grid row and turns a paint into its 0xRRGGBB value.
 * Source and target grids share one test, red when a data row's code cell equals the searched
 * text, and differ only in the code column. The total table also marks rows holding "0" in column
 * 3 or column 2.
 */
#include "cellcolors.h"

#include "platform/stringgrid.h"

namespace qv
{

quint32 rgbOf(RowPaint paint)
{
    switch (paint) {
    case RowPaint::Red:
        return 0xFF0000;
    case RowPaint::Pink:
        return 0xFEC2D2;
    case RowPaint::Lavender:
        return 0xACABE9;
    case RowPaint::White:
        break;
    }
    // White, and any value outside the four cases, falls through to 0xFFFFFF.
    return 0xFFFFFF;
}

namespace
{

RowPaint codeRowPaint(const StringGrid &grid, int row, int codeCol, QStringView searched)
{
    // Row 0 is the title row and is never red, even when its text equals searched. The match is
    // exact, so differences in case or spacing count.
    return row > 0 && grid.cell(codeCol, row) == searched ? RowPaint::Red : RowPaint::White;
}

} // namespace

RowPaint sourceRowPaint(const StringGrid &grid, int row, QStringView searched)
{
    return codeRowPaint(grid, row, 1, searched);
}

RowPaint targetRowPaint(const StringGrid &grid, int row, QStringView searched)
{
    return codeRowPaint(grid, row, 0, searched);
}

RowPaint totalRowPaint(const StringGrid &grid, int row, QStringView searched)
{
    if (row <= 0) {
        return RowPaint::White;
    }
    const bool isSearched = grid.cell(0, row) == searched;
    // Column 3 is tested before column 2, so a row with "0" in both is pink, not lavender. The
    // searched row is red even when it holds a zero.
    if (grid.cell(3, row) == u"0" && !isSearched) {
        return RowPaint::Pink;
    }
    if (grid.cell(2, row) == u"0" && !isSearched) {
        return RowPaint::Lavender;
    }
    return isSearched ? RowPaint::Red : RowPaint::White;
}

} // namespace qv
