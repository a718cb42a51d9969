#include "gridsort.h"

#include "platform/inttext.h"
#include "platform/stringgrid.h"

#include <QtGlobal>
#include <numeric>
#include <utility>
#include <vector>

namespace qv
{

namespace
{

// One pass of the exchange sort over values[i..n-1]: the value in hand (row
// i's) is exchanged with every later value greater than it, so row i ends
// with the first occurrence of the maximum and each displaced value lands
// where the next greater one stood.
void exchangePass(std::vector<qint64> &values, std::vector<int> &rows, size_t i)
{
    qint64 hand = values[i];
    int handRow = rows[i];
    const size_t n = values.size();
    for (size_t j = i + 1; j < n; ++j) {
        if (values[j] > hand) {
            std::swap(hand, values[j]);
            std::swap(handRow, rows[j]);
        }
    }
    values[i] = hand;
    rows[i] = handRow;
}

// Puts old row order[r] at row r for every r, by exchanges of whole rows.
void applyOrder(StringGrid &grid, const std::vector<int> &order)
{
    const size_t n = order.size();
    std::vector<int> at(n);  // original row now at position p
    std::vector<int> pos(n); // position of original row k
    std::iota(at.begin(), at.end(), 0);
    std::iota(pos.begin(), pos.end(), 0);
    for (size_t r = 0; r < n; ++r) {
        const int want = order[r];
        const int p = pos[size_t(want)];
        if (p == int(r)) {
            continue;
        }
        grid.exchangeRows(int(r), p);
        const int displaced = at[r];
        at[size_t(p)] = displaced;
        pos[size_t(displaced)] = p;
        at[r] = want;
        pos[size_t(want)] = int(r);
    }
}

} // namespace

void sortHH(StringGrid &grid, int col)
{
    const int n = grid.rowCount();
    if (n < 3) {
        return;
    }
    if (col < 0 || col >= grid.colCount()) {
        // The sorted column's cells stay put while rows move; only the literal
        // form describes that.
        sortHHLiteral(grid, col);
        return;
    }
    std::vector<qint64> values(size_t(n), 0);
    std::vector<int> rows(static_cast<size_t>(n));
    std::iota(rows.begin(), rows.end(), 0);
    for (int r = 1; r < n; ++r) {
        values[size_t(r)] = strToInt64Def(grid.cell(col, r));
    }
    for (size_t i = 1; i + 1 < size_t(n); ++i) {
        exchangePass(values, rows, i);
    }
    applyOrder(grid, rows);
}

void sortHHLiteral(StringGrid &grid, int col)
{
    const int n = grid.rowCount();
    if (n < 3) {
        return;
    }
    for (int i = 1; i <= n - 2; ++i) {
        for (int j = i + 1; j <= n - 1; ++j) {
            const qint64 vi = strToInt64Def(grid.cell(col, i));
            const qint64 vj = strToInt64Def(grid.cell(col, j));
            if (vj > vi) {
                for (int c = 0; c < grid.colCount(); ++c) {
                    const QString t = grid.cell(c, i);
                    grid.setCell(c, i, grid.cell(c, j));
                    grid.setCell(c, j, t);
                }
            }
        }
    }
}

} // namespace qv
