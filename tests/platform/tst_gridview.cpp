/*
 * Tests the string grid view with Qt Test: the model catching up with its grid on a refresh, a
 * draw handler for each painted cell, when the select hook is asked, a hook refusing cells, a
 * hook's thrown error reaching the message recorder, and the width a column gets for its text.
 * GridWindow builds an active window whose edit holds focus ahead of a filled 3 x 3 grid, so focus
 * can reach the grid without any cell being picked. The data-driven case replays step strings
 * against that window, then compares the cells the hook recorded and the final current cell.
 */
#include "platform/errors.h"
#include "platform/gridcolumns.h"
#include "platform/messages.h"
#include "platform/stringgridview.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace
{

using Cell = QPair<int, int>;
using Cells = QList<Cell>;

// A shown window with an edit ahead of a 3 x 3 grid in the Tab order; the grid
// records every cell its select hook is asked about.
struct GridWindow {
    // Declared before edit and view because both are built with it as parent; as their Qt parent
    // it deletes them when the struct is destroyed.
    QWidget window;
    QLineEdit *edit = new QLineEdit(&window);
    qv::StringGridView *view = new qv::StringGridView(&window, 3, 3);
    // Each (column, row) the select hook is called with, in call order; repeats are kept, so
    // clicking the same cell twice gives two entries.
    Cells asked;

    GridWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(view);
        window.resize(300, 200);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // setCell takes column before row, so column 1, row 2 holds "b2", since 'a' + 1 is
                // 'b'.
                view->grid().setCell(c, r, QStringLiteral("%1%2").arg(QChar(u'a' + c)).arg(r));
            }
        }
        // This hook leaves its bool argument untouched; it only records.
        view->setSelectHandler([this](int c, int r, bool &) { asked.append({c, r}); });
    }

    bool show()
    {
        window.show();
        // The edit takes focus first so the grid starts unfocused, which the "tab" and "activate"
        // steps rely on.
        edit->setFocus();
        window.activateWindow();
        // False if the window never becomes active; callers wrap this in QVERIFY.
        return QTest::qWaitForWindowActive(&window);
    }

    void click(int col, int row)
    {
        // The model follows the grid only after a refresh (see
        // viewFollowsGridChangesInOneRefresh), so it is forced before the cell's rectangle is
        // looked up.
        view->gridModel()->refresh();
        // The model index takes row first, the reverse of click's column-first arguments.
        const QRect cell = view->visualRect(view->model()->index(row, col));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

} // namespace

class GridViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void viewFollowsGridChangesInOneRefresh();
    void everyPaintedCellGoesThroughTheDrawHandler();
    void selectHookRunsOnlyForTheMembersSelections_data();
    void selectHookRunsOnlyForTheMembersSelections();
    void selectHandlerCanRefuseTheSelection();
    void handlerErrorsReachTheErrorBox();
    void columnWidthHoldsItsWidestText_data();
    void columnWidthHoldsItsWidestText();
};

void GridViewTest::viewFollowsGridChangesInOneRefresh()
{
    // Counts are columns then rows; the model starts at the single row checked below.
    qv::StringGridView view(nullptr, 4, 1);
    auto &g = view.grid();
    g.setRowCount(300);
    for (int r = 0; r < 300; ++r) {
        g.setCell(1, r, QString::number(r));
    }
    QCOMPARE(view.model()->rowCount(), 1); // not yet refreshed
    // QTRY_COMPARE runs the event loop, so the view's own deferred refresh must bring the model to
    // 300 rows; nothing here calls refresh.
    QTRY_COMPARE(view.model()->rowCount(), 300);
    QCOMPARE(view.model()->index(299, 1).data().toString(), QStringLiteral("299"));
    // Both counts change before the event loop runs, so the one refresh has to pick up columns and
    // rows together.
    g.setColCount(2);
    g.setRowCount(1);
    QTRY_COMPARE(view.model()->columnCount(), 2);
    QCOMPARE(view.model()->rowCount(), 1);
}

void GridViewTest::everyPaintedCellGoesThroughTheDrawHandler()
{
    qv::StringGridView view(nullptr, 3, 2);
    view.resize(400, 200);
    QSet<QPair<int, int>> drawn;
    // The set ignores repeat paints of a cell, so a size of 6 means each cell of the 3 x 2 grid
    // reached the handler at least once.
    view.setDrawHandler([&](QPainter &p, int c, int r, const QRect &rect, qv::GridDrawState) {
        drawn.insert({c, r});
        qv::StringGridView::drawCellText(p, rect, view.grid().cell(c, r), Qt::red);
    });
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // repaint paints at once rather than queuing an update.
    view.viewport()->repaint();
    QTRY_COMPARE(drawn.size(), 6);
}

void GridViewTest::selectHookRunsOnlyForTheMembersSelections_data()
{
    // Steps: "click C R" (left click on the cell), "key K" (Down, Up, Right,
    // or a letter typed), "tab" (focus from the edit by Tab), "activate"
    // (focus set while another window is active, then this one activated),
    // "rows N" (the grid shrinks to N rows, as a rebuild does).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Cells>("asked");
    QTest::addColumn<Cell>("current");
    QTest::newRow("click") << QStringList{"click 1 1"} << Cells{{1, 1}} << Cell(1, 1);
    QTest::newRow("click on the current cell again")
        << QStringList{"click 1 0", "click 1 0"} << Cells{{1, 0}, {1, 0}} << Cell(1, 0);
    QTest::newRow("double click") << QStringList{"dclick 2 1"} << Cells{{2, 1}} << Cell(2, 1);
    QTest::newRow("drag onto the next row")
        << QStringList{"drag 1 0 1 1"} << Cells{{1, 0}, {1, 1}} << Cell(1, 1);
    // Focus arriving by Tab or by activation leaves the current cell at (0, 0) and asks nothing.
    QTest::newRow("focus by Tab") << QStringList{"tab"} << Cells{} << Cell(0, 0);
    QTest::newRow("focus by window activation") << QStringList{"activate"} << Cells{} << Cell(0, 0);
    QTest::newRow("arrow after Tab")
        << QStringList{"tab", "key Down"} << Cells{{0, 1}} << Cell(0, 1);
    QTest::newRow("arrow moves on")
        << QStringList{"click 1 1", "key Right"} << Cells{{1, 1}, {2, 1}} << Cell(2, 1);
    // Up from row 0 cannot move, so there is no second call.
    QTest::newRow("arrow against the edge")
        << QStringList{"click 1 0", "key Up"} << Cells{{1, 0}} << Cell(1, 0);
    // A typed letter leaves the current cell where it is and asks nothing.
    QTest::newRow("typed letter") << QStringList{"click 0 0", "key a"} << Cells{{0, 0}}
                                  << Cell(0, 0);
    // Shrinking to one row moves the current cell to (1, 0) without asking the hook.
    QTest::newRow("current row removed")
        << QStringList{"click 1 2", "rows 1"} << Cells{{1, 2}} << Cell(1, 0);
}

void GridViewTest::selectHookRunsOnlyForTheMembersSelections()
{
    QFETCH(QStringList, steps);
    QFETCH(Cells, asked);
    QFETCH(Cell, current);
    GridWindow w;
    // Second top-level window, shown only by the "activate" step to pull activation away from the
    // grid's window.
    QWidget other;
    QVERIFY(w.show());
    for (const QString &step : steps) {
        // Words split on spaces, e.g. "click 1 2" gives column 1, row 2.
        const QStringList part = step.split(' ');
        if (part[0] == "click") {
            w.click(part[1].toInt(), part[2].toInt());
        } else if (part[0] == "dclick") {
            w.view->gridModel()->refresh();
            const QRect cell =
                w.view->visualRect(w.view->model()->index(part[2].toInt(), part[1].toInt()));
            QTest::mouseDClick(w.view->viewport(), Qt::LeftButton, {}, cell.center());
        } else if (part[0] == "drag") {
            // Takes column then row and swaps them for the model index.
            const auto centre = [&](int c, int r) {
                return w.view->visualRect(w.view->model()->index(r, c)).center();
            };
            const QPoint from = centre(part[1].toInt(), part[2].toInt());
            const QPoint to = centre(part[3].toInt(), part[4].toInt());
            // Press, move and release are sent separately so the button is held while the pointer
            // crosses into the next row.
            QTest::mousePress(w.view->viewport(), Qt::LeftButton, {}, from);
            QTest::mouseMove(w.view->viewport(), to);
            QTest::mouseRelease(w.view->viewport(), Qt::LeftButton, {}, to);
        } else if (part[0] == "key") {
            const QHash<QString, Qt::Key> keys{
                {"Down", Qt::Key_Down}, {"Up", Qt::Key_Up}, {"Right", Qt::Key_Right}};
            if (keys.contains(part[1])) {
                QTest::keyClick(w.view, keys[part[1]]);
            } else {
                // Anything not in the table is sent as its first character.
                QTest::keyClick(w.view, part[1].at(0).toLatin1());
            }
        } else if (part[0] == "tab") {
            QTest::keyClick(w.edit, Qt::Key_Tab);
            // The view is created after the edit, so Tab from the edit must land on it.
            QVERIFY(w.view->hasFocus());
        } else if (part[0] == "activate") {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            // Focus is set while the other window is active, so the grid only gets focus when its
            // own window is activated below.
            w.view->setFocus();
            w.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w.window));
            QVERIFY(w.view->hasFocus());
        } else if (part[0] == "rows") {
            w.view->grid().setRowCount(part[1].toInt());
            // Refreshed explicitly so the removed rows reach the view before the final checks.
            w.view->gridModel()->refresh();
        }
    }
    QCOMPARE(w.asked, asked);
    // Paired as (column, row) to match the data rows' Cell.
    QCOMPARE(qMakePair(w.view->currentCol(), w.view->currentRow()), current);
}

void GridViewTest::selectHandlerCanRefuseTheSelection()
{
    GridWindow w;
    // Replaces the recording hook with one that still records but refuses any cell in row 2.
    w.view->setSelectHandler([&](int c, int r, bool &can) {
        w.asked.append({c, r});
        can = r != 2;
    });
    QVERIFY(w.show());
    // setCurrentCell asks the hook too; (1, 1) is accepted.
    w.view->setCurrentCell(1, 1);
    QCOMPARE(w.view->currentRow(), 1);
    // The hook refuses this move, the click on (0, 2) and Down from (1, 1) to (1, 2). The current
    // cell stays (1, 1), and the hook is asked four times in that order.
    w.view->setCurrentCell(0, 2);
    w.click(0, 2);
    QTest::keyClick(w.view, Qt::Key_Down);
    QCOMPARE(w.view->currentRow(), 1);
    QCOMPARE(w.view->currentCol(), 1);
    QCOMPARE(w.asked, (Cells{{1, 1}, {0, 2}, {0, 2}, {1, 2}}));
}

void GridViewTest::handlerErrorsReachTheErrorBox()
{
    // The hook's exception, thrown inside setCurrentCell, must end up as an error in rec and not
    // escape the call.
    qv::MessageRecorder rec;
    qv::StringGridView view(nullptr, 2, 2);
    view.setSelectHandler([](int, int, bool &) { throw qv::Error("boom"); });
    view.setCurrentCell(1, 1);
    QCOMPARE(rec.errors(), QStringList{"boom"});
}

void GridViewTest::columnWidthHoldsItsWidestText_data()
{
    QTest::addColumn<qv::ColumnContent>("column");
    // Ten: "0" and "9" alone round to one advance here, but ten of "9" are a
    // pixel wider.
    QTest::newRow("ten digits") << qv::ColumnContent{10, {}, 0, {}, {}};
    // The "-" prefix is measured ahead of each run of six digits.
    QTest::newRow("sign and six digits") << qv::ColumnContent{6, QStringLiteral("-"), 0, {}, {}};
    // No digits: the cell width comes from eight of the syllable character alone.
    QTest::newRow("eight syllables") << qv::ColumnContent{0, {}, 8, {}, {}};
    // The title decides the width only when its bold width beats the cells, which the test checks.
    QTest::newRow("bold title wider than the cells")
        << qv::ColumnContent{2, {}, 0, {}, QStringLiteral("Buy - Sell")};
}

// In a font whose figures differ in width (as the CJK serif's do: "1" is
// narrow) the column must hold a run of its widest figure, and a title set in
// bold, which draws Latin text wider.
void GridViewTest::columnWidthHoldsItsWidestText()
{
    QFETCH(qv::ColumnContent, column);
    QFont font(QStringLiteral("Noto Serif CJK KR"));
    font.setPointSizeF(10);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(font);
    const QFontMetrics bm(bold);
    // Fails with this message when the family is substituted, because a substitute might lack the
    // narrow '1' the test relies on.
    QVERIFY2(QFontInfo(font).family() == font.family(), "fonts-noto-cjk is not installed");
    // The premise: figures differ in width, so measuring any one figure could fall short.
    QVERIFY(QFontMetricsF(font).horizontalAdvance(u'1') <
            QFontMetricsF(font).horizontalAdvance(u'0'));

    // The widest of the prefix plus a run of each figure: with ten digits, "0000000000" through
    // "9999999999" are each measured and the largest is kept.
    int cells = 0;
    for (QChar digit : QStringLiteral("0123456789")) {
        cells =
            std::max(cells, fm.horizontalAdvance(column.prefix + QString(column.digits, digit)));
    }
    // With zero syllables the string is empty and measures 0, so it changes nothing.
    cells = std::max(cells, fm.horizontalAdvance(QString(column.syllables, u'힣')));
    const int title = bm.horizontalAdvance(column.title);
    if (!column.title.isEmpty()) {
        // The bold title must beat both the regular title and the cells, so this row really tests
        // the title.
        QVERIFY(title > fm.horizontalAdvance(column.title) && title > cells);
    }
    // Taking off the margin must leave exactly the wider of cells and title; an empty title
    // measures 0.
    QCOMPARE(qv::columnWidthFor(column, font, bold) - qv::kCellTextMargin, std::max(cells, title));
}

QTEST_MAIN(GridViewTest)
#include "tst_gridview.moc"
