/*
 * Keeps cell texts in a ragged row-then-column store that grows only on write and is separate from
 * the shown column and row counts. Reads outside the store give a shared empty text. Every change
 * ends in touched, which raises the revision and calls the change hook.
 */
#include "stringgrid.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {
// Returned by reference for absent cells, so it lives as long as the program.
const QString kEmpty;
}

StringGrid::StringGrid(int colCount, int rowCount)
    : m_cols(std::max(1, colCount)), m_rows(std::max(1, rowCount))
{
}

void StringGrid::setColCount(int n)
{
    m_cols = std::max(1, n);
    touched();
}

void StringGrid::setRowCount(int n)
{
    m_rows = std::max(1, n);
    touched();
}

const QString &StringGrid::cell(int col, int row) const
{
    if (row < 0 || col < 0 || size_t(row) >= m_cells.size()) {
        return kEmpty;
    }
    const auto &r = m_cells[size_t(row)];
    return size_t(col) < r.size() ? r[size_t(col)] : kEmpty;
}

// Grows the row list and the row to at least minCols; growing the row list can move every row, so
// a reference from an earlier call may no longer be valid.
std::vector<QString> &StringGrid::rowStore(int row, int minCols)
{
    if (size_t(row) >= m_cells.size()) {
        m_cells.resize(size_t(row) + 1);
    }
    auto &r = m_cells[size_t(row)];
    if (r.size() < size_t(minCols)) {
        r.resize(size_t(minCols));
    }
    return r;
}

void StringGrid::setCell(int col, int row, const QString &text)
{
    setCell(col, row, QString(text));
}

void StringGrid::setCell(int col, int row, QString &&text)
{
    if (col < 0 || row < 0) {
        return;
    }
    // Emptying a cell that already reads empty stores nothing and calls no hook, so the revision
    // stays.
    if (text.isEmpty() && cell(col, row).isEmpty()) {
        return; // nothing stored, nothing to change
    }
    rowStore(row, col + 1)[size_t(col)] = std::move(text);
    touched();
}

void StringGrid::setCellText(int col, int row, QStringView text)
{
    if (col < 0 || row < 0) {
        return;
    }
    if (text.isEmpty() && cell(col, row).isEmpty()) {
        return;
    }
    QString &dst = rowStore(row, col + 1)[size_t(col)];
    // A cell whose storage is shared gets a fresh copy, so the other holder of the text keeps it
    // unchanged.
    if (!dst.isDetached()) {
        dst = text.toString();
    } else {
        // Written in place: grown first (a reallocation keeps the old text,
        // never what was written past it), shortened after. The text may be
        // a view of this very cell.
        const qsizetype n = text.size();
        if (n > dst.size()) {
            dst.resize(n);
        }
        std::memmove(dst.data(), text.data(), size_t(n) * sizeof(QChar));
        if (n < dst.size()) {
            dst.truncate(n);
        }
    }
    touched();
}

void StringGrid::setCellNumber(int col, int row, qint64 value)
{
    char16_t text[24];
    char16_t *end = text + 24;
    char16_t *p = end;
    // Digits of the magnitude as unsigned, so the smallest value has one too.
    quint64 m = value < 0 ? 0 - quint64(value) : quint64(value);
    // Digits are written backwards from the end: -42 gives 2, then 4, then the sign, so "-42"; the
    // do-while gives 0 its single digit.
    do {
        *--p = char16_t(u'0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (value < 0) {
        *--p = u'-';
    }
    setCellText(col, row, QStringView(p, end));
}

void StringGrid::exchangeRows(int a, int b)
{
    if (a == b || a < 0 || b < 0) {
        return;
    }
    // Grow the store first: growing it for b would move the row a refers to.
    rowStore(std::max(a, b), m_cols);
    auto &ra = rowStore(a, m_cols);
    auto &rb = rowStore(b, m_cols);
    std::swap_ranges(ra.begin(), ra.begin() + m_cols, rb.begin());
    touched();
}

void StringGrid::moveRow(int from, int to)
{
    if (from == to || from < 0 || to < 0) {
        return;
    }
    rowStore(std::max(from, to), m_cols);
    const int step = from < to ? 1 : -1;
    // Adjacent swaps carry the row along: from 1 to 3 swaps rows 1 and 2, then 2 and 3, so rows 2
    // and 3 move up one.
    for (int r = from; r != to; r += step) {
        auto &x = rowStore(r, m_cols);
        auto &y = rowStore(r + step, m_cols);
        std::swap_ranges(x.begin(), x.begin() + m_cols, y.begin());
    }
    touched();
}

void StringGrid::clearVisible()
{
    // Only cells inside the counts are emptied; truncate keeps their storage for setCellText.
    const size_t rows = std::min(m_cells.size(), size_t(m_rows));
    for (size_t r = 0; r < rows; ++r) {
        auto &row = m_cells[r];
        const size_t cols = std::min(row.size(), size_t(m_cols));
        for (size_t c = 0; c < cols; ++c) {
            if (row[c].isDetached()) {
                row[c].truncate(0);
            } else {
                row[c] = QString();
            }
        }
    }
    touched();
}

void StringGrid::touched()
{
    ++m_revision;
    if (m_changed) {
        m_changed();
    }
}

} // namespace qv
