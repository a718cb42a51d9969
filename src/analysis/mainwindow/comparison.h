#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace qv
{

class MemoLines;
class StringGrid;

// One line of a data file as the comparison keeps it.
struct TStockData {
    QString Time;           // column 0 (already cut to four characters by the loader)
    QString StockCode;      // column 1
    QString StockName;      // column 2
    qint32 Occurrences = 0; // column 3 by the integer rule, 0 when not an integer
};

// A dictionary from stock code (exact text) to its record. It yields its codes
// in the order in which each was first stored; storing a known code replaces
// the record whole and keeps its place.
class StockMap
{
public:
    void clear();
    void reserve(int count);
    void addOrSet(TStockData data);
    const TStockData *find(const QString &code) const;
    int count() const { return int(m_items.size()); }

    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

private:
    QHash<QString, int> m_index; // code -> place in m_items + 1
    std::vector<TStockData> m_items;
};

// Empties map and stores every row of the grid, row 0 included; a code on
// several rows keeps its last row.
void loadStringGridDataToMap(const StringGrid &grid, StockMap &map);

// The comparison report of source 1 (map1) against source 2 (map2):
// "New Stocks:", a line per code of map2 missing from map1,
// an empty line, "Increased Occurrences:", a line per code of map1 whose count
// is smaller in map2. Lines of a section follow the walked map's order.
QStringList comparisonReport(const StockMap &map1, const StockMap &map2);

// Replaces memo's lines with the report.
void compareStockData(const StockMap &map1, const StockMap &map2, MemoLines &memo);

// Parses a report back into the new-stocks grid (3 columns: code, name, the
// count text as the line carries it, blank-led) and the increased-stocks grid
// (5 columns: code, name, old, new, new - old). Both grids get their title row
// first; each parsed line appends one row.
void populateGrids(const MemoLines &memo, StringGrid &newStocks, StringGrid &increased);

} // namespace qv
