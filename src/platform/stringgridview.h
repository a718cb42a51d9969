#pragma once

#include "gridcolumns.h"
#include "stringgrid.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

namespace qv
{

// State of a cell being drawn, as the draw handlers receive it.
struct GridDrawState {
    bool selected = false;
    bool focused = false;
};

// Table model over a StringGrid. Changes to the grid are coalesced: the first
// change after a repaint schedules one refresh on the event loop, so a load of
// thousands of cells costs one view update.
class StringGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit StringGridModel(StringGrid &grid, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Brings the reported counts and texts up to the grid's at once.
    void refresh();

private:
    void scheduleRefresh();

    StringGrid &m_grid;
    int m_rows;
    int m_cols;
    bool m_pending = false;
};

// A string grid control: owns its cells (grid()), shows them without headers,
// paints every cell through one draw handler and reports selections and double
// clicks to handlers, as the windows' grids need.
class StringGridView : public QTableView
{
    Q_OBJECT
public:
    using DrawHandler = std::function<void(QPainter &painter, int col, int row, const QRect &rect,
                                           GridDrawState state)>;
    using SelectHandler = std::function<void(int col, int row, bool &canSelect)>;

    explicit StringGridView(QWidget *parent = nullptr, int colCount = 5, int rowCount = 5);

    StringGrid &grid() { return m_grid; }
    const StringGrid &grid() const { return m_grid; }

    // Paints one cell; without a handler the cell is drawn by defaultDrawCell.
    void setDrawHandler(DrawHandler h) { m_draw = std::move(h); }
    // Called when a cell is being selected: a left click on a cell (the current
    // one too, so a second click on a title cell selects it again), a key that
    // moves onto another cell, a left drag onto another cell, and
    // setCurrentCell. canSelect = false keeps the current cell where it was.
    // Nothing else that moves the current cell calls it: focus arriving (Qt
    // then makes the first cell current), rows or columns removed under it.
    void setSelectHandler(SelectHandler h) { m_select = std::move(h); }
    void setDoubleClickHandler(std::function<void()> h) { m_dblClick = std::move(h); }

    // Fills rect with background and draws text 2 pixels in from its top left,
    // clipped to rect.
    static void drawCellText(QPainter &painter, const QRect &rect, const QString &text,
                             const QColor &background, const QColor &foreground = Qt::black);

    int currentRow() const;
    int currentCol() const;
    // Selects the cell as the member would: asks the select handler first.
    void setCurrentCell(int col, int row);

    int topRow() const;
    void setTopRow(int row);
    int visibleRowCount() const; // rows that fit wholly in the viewport

    void setDefaultColWidth(int w);
    void setDefaultRowHeight(int h);

    // Sizes columns from the font: the first columns.size() columns get the
    // widths that show their contents whole, cells in the grid's font and row 0
    // in titleFont(). The widths are kept as columns come and go and redone
    // when the font or the grid's size changes. Room the columns leave goes to
    // column stretchCol, or is spread over all of them when it is -1.
    void setColumnContents(const QList<ColumnContent> &columns, int stretchCol = -1);
    // Row 0 is drawn bold by the draw handler: size its texts so.
    void setBoldTitles(bool bold);
    QFont titleFont() const;
    // The width the grid needs at font f to show the columns of
    // setColumnContents whole: theirs, the frame's and the vertical scroll bar's.
    int widthFor(const QFont &f) const;
    // What the columns can use: the width less the frame and the vertical
    // scroll bar, counted also while it is hidden so that rows coming later do
    // not squeeze the columns.
    int columnRoom() const;

    // Rows 0 .. n-1 (n is 0 or 1) are fixed: drawn through the draw handler in
    // a strip above the scrolling rows that never scrolls away, never
    // selectable, and never covering a row that scrolls. topRow() and
    // visibleRowCount() count the rows below them.
    void setFixedRows(int n);
    int fixedRows() const { return m_fixedRows; }

    // Paints cell (col, row) through the handler as the view would; lets tests
    // and tools render without a screen.
    void paintCell(QPainter &painter, int col, int row, const QRect &rect, GridDrawState state);

    StringGridModel *gridModel() { return m_model; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    // Typing does not jump to a matching cell: the grid moves by arrows only.
    void keyboardSearch(const QString &) override {}

private:
    friend class StringGridDelegate;

    void applyColumnWidths();
    // Runs the select handler for index; true when the selection may go on.
    bool canSelect(const QModelIndex &index);

    StringGrid m_grid;
    StringGridModel *m_model;
    DrawHandler m_draw;
    SelectHandler m_select;
    std::function<void()> m_dblClick;
    QList<ColumnContent> m_columns;
    int m_stretchCol = -1;
    bool m_boldTitles = false;
    int m_fixedRows = 0;
    bool m_leftPressed = false; // a left press in a cell, until its release
    bool m_keyMoving = false;   // inside keyPressEvent: moveCursor serves a key
};

} // namespace qv
