#pragma once

namespace qv
{

class StringGrid;

// Joins the buy grid and the sell grid (row 0 of each is a title line and is
// skipped; column 1 code, 2 name, 3 count) into result: titles "종목코드",
// "종목명", "총매수", "총매도", "매수합" in row 0, then
// - a row per buy row in order: code, name, buy, sell of the first sell row
//   with that code (0 when none), buy - sell;
// - a row per sell row in order whose code is on no buy row: code, name, "0",
//   sell, -sell.
// Counts are 32-bit by the integer rule (0 when not an integer); differences
// wrap as 32-bit. The result is not sorted.
//
// Sell rows are found through an index of each code's first sell row and the
// buy codes through a set, so the join is linear in the two row counts.
void compareStringGrids(const StringGrid &buy, const StringGrid &sell, StringGrid &result);

// The join done literally, scanning the other grid row by row for every row.
// Kept as the reference for tests and benchmarks.
void compareStringGridsLiteral(const StringGrid &buy, const StringGrid &sell, StringGrid &result);

// A whole build of the total table: every cell emptied, the join, and the sort
// by column 4 (buy minus sell), largest first.
void buildTotalTable(const StringGrid &buy, const StringGrid &sell, StringGrid &result);
void buildTotalTableLiteral(const StringGrid &buy, const StringGrid &sell, StringGrid &result);

// The rows the total table shows at once.
inline constexpr int kTotalTableVisibleRows = 24;

// The first row to show after a build: in sell mode with more than 24 rows the
// last 24 rows come into view (row count - 24); otherwise -1, no scroll.
int totalTableTopRow(int rowCount, bool sellMode);

} // namespace qv
