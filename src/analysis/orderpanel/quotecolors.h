#pragma once

#include <QtGlobal>
#include <optional>

namespace qv
{

class StringGrid;

// Colours (0xRRGGBB) of a cell of the order panel's quote and fill grids.
struct CellPaint {
    quint32 background;
    quint32 text;
    bool operator==(const CellPaint &) const = default;
};

// Quote grid: columns 0-2 of rows 0-9 light blue (209,234,252); else columns
// 1 and up of rows 10 and up light pink (254,226,231); else white. Column 2 of
// a shaded cell is red when the row's column-10 flag is "1", blue when "-1".
CellPaint hoCellPaint(const StringGrid &grid, int col, int row);

// Fill grid: white; text red for a buy ("2" in column 3), blue for a sell ("1").
CellPaint chaeCellPaint(const StringGrid &grid, int col, int row);

// Buy/sell total grid: column 0 blue on white, column 1 red on white; other
// columns keep the grid's own colours (nothing).
std::optional<CellPaint> bsHapCellPaint(int col);

} // namespace qv
