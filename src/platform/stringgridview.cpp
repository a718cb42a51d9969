#include "stringgridview.h"

#include "messages.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <algorithm>

namespace qv
{

StringGridModel::StringGridModel(StringGrid &grid, QObject *parent)
    : QAbstractTableModel(parent), m_grid(grid), m_rows(grid.rowCount()), m_cols(grid.colCount())
{
    m_grid.setChangeHook([this] { scheduleRefresh(); });
}

int StringGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int StringGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant StringGridModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole && index.isValid()) {
        return m_grid.cell(index.column(), index.row());
    }
    return {};
}

void StringGridModel::scheduleRefresh()
{
    if (m_pending) {
        return;
    }
    m_pending = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void StringGridModel::refresh()
{
    m_pending = false;
    const int rows = m_grid.rowCount();
    const int cols = m_grid.colCount();
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
    if (cols > m_cols) {
        beginInsertColumns({}, m_cols, cols - 1);
        m_cols = cols;
        endInsertColumns();
    } else if (cols < m_cols) {
        beginRemoveColumns({}, cols, m_cols - 1);
        m_cols = cols;
        endRemoveColumns();
    }
    Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, m_cols - 1), {Qt::DisplayRole});
}

// One delegate for every grid: it hands each cell to the view's draw handler.
class StringGridDelegate : public QStyledItemDelegate
{
public:
    explicit StringGridDelegate(StringGridView *view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        GridDrawState state;
        state.selected = option.state.testFlag(QStyle::State_Selected);
        state.focused = option.state.testFlag(QStyle::State_HasFocus);
        painter->save();
        m_view->paintCell(*painter, index.column(), index.row(), option.rect, state);
        painter->restore();
    }

private:
    StringGridView *m_view;
};

// The strip of a grid's fixed row: the column header of the view, whose
// sections are the row-0 cells painted as the viewport paints a cell. Being the
// header, it takes the columns' widths and horizontal scrolling with it and
// lies above the viewport, so no scrolling row passes under it.
class FixedRowHeader : public QHeaderView
{
public:
    explicit FixedRowHeader(StringGridView *view) : QHeaderView(Qt::Horizontal, view), m_view(view)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
    }

    QSize sizeHint() const override
    {
        return {QHeaderView::sizeHint().width(), m_view->verticalHeader()->defaultSectionSize()};
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid()) {
            return;
        }
        // The cell inside, the grid lines right and below, as the viewport
        // draws the rows that scroll.
        painter->save();
        painter->setFont(m_view->font());
        m_view->paintCell(*painter, logicalIndex, 0, rect.adjusted(0, 0, -1, -1), {});
        painter->restore();
        if (m_view->showGrid()) {
            QStyleOptionViewItem option;
            option.initFrom(m_view);
            const int hint =
                m_view->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, m_view);
            painter->save();
            painter->setPen(QColor::fromRgba(static_cast<QRgb>(hint)));
            painter->drawLine(rect.topRight(), rect.bottomRight());
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
            painter->restore();
        }
    }

private:
    StringGridView *m_view;
};

StringGridView::StringGridView(QWidget *parent, int colCount, int rowCount)
    : QTableView(parent), m_grid(colCount, rowCount), m_model(new StringGridModel(m_grid, this))
{
    setHorizontalHeader(new FixedRowHeader(this));
    setModel(m_model);
    setItemDelegate(new StringGridDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setDefaultColWidth(64);
    setDefaultRowHeight(24);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Tab moves the focus on to the next control, as the windows' grids expect.
    setTabKeyNavigation(false);
    // Columns that a load or reset adds get their sized widths again.
    connect(m_model, &QAbstractItemModel::columnsInserted, this, [this] { applyColumnWidths(); });
    // The fixed row is no part of the viewport: repaint it with the cells.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] {
        if (m_fixedRows > 0) {
            horizontalHeader()->viewport()->update();
        }
    });
}

void StringGridView::drawCellText(QPainter &painter, const QRect &rect, const QString &text,
                                  const QColor &background, const QColor &foreground)
{
    painter.fillRect(rect, background);
    painter.setClipRect(rect);
    painter.setPen(foreground);
    const QRect textRect = rect.adjusted(2, 2, 0, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void StringGridView::paintCell(QPainter &painter, int col, int row, const QRect &rect,
                               GridDrawState state)
{
    if (m_draw) {
        guarded([&] { m_draw(painter, col, row, rect, state); });
        return;
    }
    drawCellText(painter, rect, m_grid.cell(col, row),
                 state.selected ? palette().highlight().color() : QColor(Qt::white),
                 state.selected ? palette().highlightedText().color() : QColor(Qt::black));
}

int StringGridView::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : 0;
}

int StringGridView::currentCol() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

void StringGridView::setCurrentCell(int col, int row)
{
    m_model->refresh();
    const QModelIndex index = m_model->index(row, col);
    if (!index.isValid() || canSelect(index)) {
        setCurrentIndex(index);
    }
}

int StringGridView::topRow() const
{
    // The fixed rows are hidden from the scrolling part, whose scroll value
    // counts the rows shown there.
    return verticalScrollBar()->value() + m_fixedRows;
}

void StringGridView::setTopRow(int row)
{
    m_model->refresh();
    // Rows added just now must be in the scroll range before it is moved.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(std::max(0, row - m_fixedRows));
}

int StringGridView::visibleRowCount() const
{
    const int h = verticalHeader()->defaultSectionSize();
    return h > 0 ? viewport()->height() / h : 0;
}

void StringGridView::setDefaultColWidth(int w)
{
    horizontalHeader()->setDefaultSectionSize(w);
    horizontalHeader()->setMinimumSectionSize(1);
}

void StringGridView::setDefaultRowHeight(int h)
{
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(h);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void StringGridView::setColumnContents(const QList<ColumnContent> &columns, int stretchCol)
{
    m_columns = columns;
    m_stretchCol = stretchCol;
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    applyColumnWidths();
}

void StringGridView::setBoldTitles(bool bold)
{
    m_boldTitles = bold;
    applyColumnWidths();
}

QFont StringGridView::titleFont() const
{
    QFont f = font();
    f.setBold(m_boldTitles);
    return f;
}

int StringGridView::widthFor(const QFont &f) const
{
    QFont title = f;
    title.setBold(m_boldTitles);
    return columnsWidthFor(m_columns, f, title) + (width() - columnRoom());
}

int StringGridView::columnRoom() const
{
    int room = width() - 2 * frameWidth();
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        room -= verticalScrollBar()->sizeHint().width();
    }
    return room;
}

void StringGridView::applyColumnWidths()
{
    if (m_columns.isEmpty()) {
        return;
    }
    QList<int> widths = columnWidthsFor(m_columns, font(), titleFont());
    int slack = columnRoom();
    for (int w : widths) {
        slack -= w;
    }
    if (slack > 0) {
        if (m_stretchCol >= 0 && m_stretchCol < widths.size()) {
            widths[m_stretchCol] += slack;
        } else {
            const int n = int(widths.size());
            for (int c = 0; c < n; ++c) {
                widths[c] += slack / n + (c < slack % n ? 1 : 0);
            }
        }
    }
    const int shown = std::min(int(widths.size()), m_model->columnCount());
    for (int c = 0; c < shown; ++c) {
        horizontalHeader()->resizeSection(c, widths[c]);
    }
}

void StringGridView::setFixedRows(int n)
{
    m_fixedRows = std::clamp(n, 0, 1);
    setRowHidden(0, m_fixedRows > 0);
    horizontalHeader()->setVisible(m_fixedRows > 0);
}

void StringGridView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        applyColumnWidths();
    }
}

void StringGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    applyColumnWidths();
}

bool StringGridView::canSelect(const QModelIndex &index)
{
    bool allowed = true;
    if (m_select) {
        guarded([&] { m_select(index.column(), index.row(), allowed); });
    }
    return allowed;
}

// The handler runs from the member's input, not from currentChanged: Qt also
// moves the current cell when focus arrives and when rows go, and it reports
// no change for a click on the current cell.
void StringGridView::mousePressEvent(QMouseEvent *event)
{
    m_leftPressed = false;
    if (event->button() != Qt::LeftButton) {
        // Only the left button selects a cell.
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        if (!canSelect(index)) {
            event->accept();
            return;
        }
        m_leftPressed = true;
    }
    QTableView::mousePressEvent(event);
}

void StringGridView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::NoButton) {
        // A left drag selects each cell it enters; other drags select nothing.
        if (!m_leftPressed || !(event->buttons() & Qt::LeftButton)) {
            event->accept();
            return;
        }
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && index != currentIndex() && !canSelect(index)) {
            event->accept();
            return;
        }
    }
    QTableView::mouseMoveEvent(event);
}

void StringGridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = false;
    }
    QTableView::mouseReleaseEvent(event);
}

void StringGridView::keyPressEvent(QKeyEvent *event)
{
    // The grid always has a current cell, the first one below the fixed rows
    // until another is selected, so the first arrow moves on from there.
    if (!currentIndex().isValid() && m_model->rowCount() > m_fixedRows &&
        m_model->columnCount() > 0) {
        selectionModel()->setCurrentIndex(m_model->index(m_fixedRows, 0),
                                          QItemSelectionModel::NoUpdate);
    }
    m_keyMoving = true;
    QTableView::keyPressEvent(event);
    m_keyMoving = false;
}

QModelIndex StringGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    if (m_keyMoving && next.isValid() && next != currentIndex() && !canSelect(next)) {
        return currentIndex();
    }
    return next;
}

void StringGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (m_dblClick) {
        guarded(m_dblClick);
    }
}

} // namespace qv
