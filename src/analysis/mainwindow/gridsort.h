#pragma once

namespace qv
{

class StringGrid;

// Sorts rows 1..last of the grid by the 64-bit integer value of column col,
// largest first (a text that is no integer counts 0); row 0 never moves. Rows
// move as whole units (columns 0..colCount-1).
//
// The result is exactly that of the pairwise exchange sort the grids have
// always used: for i = 1..n-2, for j = i+1..n-1, exchange rows i and j when
// the value in row j is greater than the value now in row i. Equal values are
// never exchanged with each other but can change order through exchanges with
// others: 1 (a), 1 (b), 2 ends as 2, 1 (b), 1 (a). Callers and the top-10
// list depend on that order, so it is kept.
//
// Each cell is parsed once and the passes run over an array of value ranks and
// row numbers, several passes in one sweep (on processors with AVX-512 as a
// pipeline through vector lanes); the grid is permuted once at the end.
void sortHH(StringGrid &grid, int col);

// sortHH without vector instructions, as it runs on processors without AVX-512.
void sortHHPortable(StringGrid &grid, int col);

// The same sort done literally on the grid (cells parsed at every comparison,
// rows exchanged cell by cell). Kept as the reference that tests and
// benchmarks hold the fast form against.
void sortHHLiteral(StringGrid &grid, int col);

} // namespace qv
