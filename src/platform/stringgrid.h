#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

namespace qv {

// The cell store of a string grid, with the rules the windows rely on:
// - there is always at least 1 row and 1 column (a count set below 1 gives 1);
// - a cell keeps its text also beyond the current column or row count: it is
//   not shown, but reading it gives the text last put there;
// - a cell never written reads as the empty text.
// Columns and rows are 0-based; cell(col, row) follows the grid's Cells[col][row].
//
// Plain data, no signals: a view observes it through setChangeHook, which is
// called after every change so that the view can schedule one repaint.
class StringGrid
{
public:
    StringGrid(int colCount = 5, int rowCount = 5);

    int colCount() const { return m_cols; }
    int rowCount() const { return m_rows; }
    void setColCount(int n);
    void setRowCount(int n);

    const QString &cell(int col, int row) const;
    void setCell(int col, int row, const QString &text);
    void setCell(int col, int row, QString &&text);
    // The same for a text that is not yet a QString: it is copied into the
    // cell's own storage when that is large enough and not shared, so a grid
    // refilled again and again allocates nothing once it has grown.
    void setCellText(int col, int row, QStringView text);
    // The decimal text of value, as QString::number gives it.
    void setCellNumber(int col, int row, qint64 value);
    void clearCell(int col, int row) { setCell(col, row, QString()); }

    // Exchanges the texts of columns 0 .. colCount()-1 of rows a and b; cells
    // beyond the column count stay where they are.
    void exchangeRows(int a, int b);

    // Moves row `from` to position `to`, shifting the rows between (columns
    // 0 .. colCount()-1 only, as exchangeRows).
    void moveRow(int from, int to);

    // Empties every cell inside the current counts (keeping storage that is
    // not shared, for setCellText to fill again).
    void clearVisible();

    void setChangeHook(std::function<void()> hook) { m_changed = std::move(hook); }
    quint64 revision() const { return m_revision; }

private:
    void touched();
    std::vector<QString> &rowStore(int row, int minCols);

    int m_cols;
    int m_rows;
    std::vector<std::vector<QString>> m_cells; // [row][col], grown on write
    std::function<void()> m_changed;
    quint64 m_revision = 0;
};

} // namespace qv
