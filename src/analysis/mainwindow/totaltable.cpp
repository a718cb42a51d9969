/*
 * Builds the total table by joining the buy and sell grids on code into five columns, ending with
 * buy minus sell. It then sorts the rows by that difference through sortHH. compareStringGrids
 * joins through hash lookups, compareStringGridsLiteral through nested scans, and each build
 * function pairs one join with the matching sort. writeTitles cuts result back to its title row,
 * and the row writers then fill or extend it.
 */
#include "totaltable.h"

#include "analysis/mainwindow/gridops.h"
#include "analysis/mainwindow/gridsort.h"
#include "platform/inttext.h"
#include "platform/stringgrid.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace qv
{

namespace
{

void writeTitles(StringGrid &result)
{
    // Setting one row drops every earlier data row from the count.
    result.setRowCount(1);
    result.setColCount(5);
    result.setCell(0, 0, QStringLiteral("종목코드"));
    result.setCell(1, 0, QStringLiteral("종목명"));
    result.setCell(2, 0, QStringLiteral("총매수"));
    result.setCell(3, 0, QStringLiteral("총매도"));
    result.setCell(4, 0, QStringLiteral("매수합"));
}

qint32 difference(qint32 a, qint32 b)
{
    // The subtraction runs on unsigned values so an overflow wraps instead of being undefined:
    // 2147483647 minus -1 gives -2147483648.
    return qint32(quint32(a) - quint32(b));
}

void writeRow(StringGrid &result, int row, const QString &code, const QString &name, qint32 buy,
              qint32 sell)
{
    result.setCellText(0, row, code);
    result.setCellText(1, row, name);
    result.setCellNumber(2, row, buy);
    result.setCellNumber(3, row, sell);
    result.setCellNumber(4, row, difference(buy, sell));
}

void appendRow(StringGrid &result, const QString &code, const QString &name, qint32 buy,
               qint32 sell)
{
    // Grows result by one row per call; only the literal join builds rows this way.
    const int row = result.rowCount();
    result.setRowCount(row + 1);
    writeRow(result, row, code, name, buy, sell);
}

} // namespace

void compareStringGrids(const StringGrid &buy, const StringGrid &sell, StringGrid &result)
{
    writeTitles(result);
    const int buyRows = buy.rowCount();
    const int sellRows = sell.rowCount();

    // Each code's first sell row (rows start at 1, so 0 is "none yet"), and
    // for each sell row the first row of its code: a sell row joins a buy row
    // exactly when the first row of its code was matched by one.
    QHash<QString, int> firstSellRow;
    firstSellRow.reserve(sellRows);
    // At least one element, so index 0 always exists and stays "none".
    std::vector<int> firstOf(size_t(std::max(sellRows, 1)), 0);
    for (int r = 1; r < sellRows; ++r) {
        // operator[] inserts 0 for an unseen code, which the test below replaces with this row.
        // Codes match on exact text.
        int &first = firstSellRow[sell.cell(1, r)];
        if (first == 0) {
            first = r;
        }
        // Sell rows "A", "B", "A" at rows 1 to 3 give firstOf = 0, 1, 2, 1.
        firstOf[size_t(r)] = first;
    }
    std::vector<bool> matched(firstOf.size(), false);

    struct Row {
        int sourceRow;
        qint32 buy;
        qint32 sell;
        bool fromBuy;
    };
    std::vector<Row> rows;
    rows.reserve(size_t(buyRows + sellRows));
    for (int r = 1; r < buyRows; ++r) {
        const auto it = firstSellRow.constFind(buy.cell(1, r));
        qint32 sold = 0;
        if (it != firstSellRow.cend()) {
            // Only the code's first sell row is marked. That matches the literal form, which takes
            // the first match and drops a sell row whose code is on any buy row.
            matched[size_t(*it)] = true;
            // A code that appears on several buy rows gets the same sell count on each of them.
            sold = strToIntDef(sell.cell(3, *it));
        }
        rows.push_back({r, strToIntDef(buy.cell(3, r)), sold, true});
    }
    for (int r = 1; r < sellRows; ++r) {
        // Every unmatched sell row is appended, so a repeated sell-only code gives one row per
        // occurrence, as in the literal form.
        if (!matched[size_t(firstOf[size_t(r)])]) {
            rows.push_back({r, 0, strToIntDef(sell.cell(3, r)), false});
        }
    }

    // The count is set once here, so writeRow needs no per-row growth.
    result.setRowCount(int(rows.size()) + 1);
    int out = 1;
    for (const Row &row : rows) {
        // Code and name come from whichever grid the row came from.
        const StringGrid &src = row.fromBuy ? buy : sell;
        writeRow(result, out++, src.cell(1, row.sourceRow), src.cell(2, row.sourceRow), row.buy,
                 row.sell);
    }
}

void compareStringGridsLiteral(const StringGrid &buy, const StringGrid &sell, StringGrid &result)
{
    writeTitles(result);
    for (int i = 1; i < buy.rowCount(); ++i) {
        const QString code = buy.cell(1, i);
        const QString name = buy.cell(2, i);
        const qint32 bought = strToIntDef(buy.cell(3, i));
        qint32 sold = 0;
        for (int j = 1; j < sell.rowCount(); ++j) {
            if (sell.cell(1, j) == code) {
                sold = strToIntDef(sell.cell(3, j));
                // The first sell row with the code wins, which is the rule the indexed join
                // copies.
                break;
            }
        }
        appendRow(result, code, name, bought, sold);
    }
    for (int j = 1; j < sell.rowCount(); ++j) {
        const QString code = sell.cell(1, j);
        bool found = false;
        for (int i = 1; i < buy.rowCount(); ++i) {
            if (buy.cell(1, i) == code) {
                found = true;
                break;
            }
        }
        if (!found) {
            appendRow(result, code, sell.cell(2, j), 0, strToIntDef(sell.cell(3, j)));
        }
    }
}

void buildTotalTable(const StringGrid &buy, const StringGrid &sell, StringGrid &result)
{
    // Empties every cell of the previous table before the join; writeTitles then sets 5 columns.
    gridReset(result, 2);
    compareStringGrids(buy, sell, result);
    // Row 0, the titles, does not move in the sort.
    sortHH(result, 4);
}

void buildTotalTableLiteral(const StringGrid &buy, const StringGrid &sell, StringGrid &result)
{
    gridReset(result, 2);
    compareStringGridsLiteral(buy, sell, result);
    sortHHLiteral(result, 4);
}

int totalTableTopRow(int rowCount, bool sellMode)
{
    // In sell mode, 30 rows give 6 and 24 rows give -1.
    return sellMode && rowCount > kTotalTableVisibleRows ? rowCount - kTotalTableVisibleRows : -1;
}

} // namespace qv
