#include "stringgridview.h"

#include "messages.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace qv {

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

StringGridView::StringGridView(QWidget *parent, int colCount, int rowCount)
    : QTableView(parent), m_grid(colCount, rowCount), m_model(new StringGridModel(m_grid, this))
{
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
    setCurrentIndex(m_model->index(row, col));
}

int StringGridView::topRow() const
{
    return verticalScrollBar()->value();
}

void StringGridView::setTopRow(int row)
{
    m_model->refresh();
    // Rows added just now must be in the scroll range before it is moved.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(row);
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

void StringGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (!m_reverting && m_select && current.isValid()) {
        bool canSelect = true;
        guarded([&] { m_select(current.column(), current.row(), canSelect); });
        if (!canSelect) {
            m_reverting = true;
            setCurrentIndex(previous);
            m_reverting = false;
            return;
        }
    }
    QTableView::currentChanged(current, previous);
}

void StringGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (m_dblClick) {
        guarded(m_dblClick);
    }
}

} // namespace qv
