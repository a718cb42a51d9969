#pragma once

#include <QStringView>
#include <QtGlobal>

namespace qv
{

class StringGrid;

// The background a row of the analysis window's grids is painted with.
enum class RowPaint {
    White,
    Red,      // the searched stock
    Pink,     // total table: bought, not sold
    Lavender, // total table: sold, not bought
};

// 0xRRGGBB of a paint: white (255,255,255), red (255,0,0), pink (254,194,210),
// lavender (172,171,233).
quint32 rgbOf(RowPaint paint);

// Source grids: red when row > 0 and column 1 (the code) equals searched
// exactly; white otherwise.
RowPaint sourceRowPaint(const StringGrid &grid, int row, QStringView searched);

// Target grids of the comparison: the same test on column 0.
RowPaint targetRowPaint(const StringGrid &grid, int row, QStringView searched);

// Total table, first test that holds for a data row: sell "0" and not the
// searched code: pink; buy "0" and not the searched code: lavender; the
// searched code: red; else white. Row 0 is white.
RowPaint totalRowPaint(const StringGrid &grid, int row, QStringView searched);

} // namespace qv
