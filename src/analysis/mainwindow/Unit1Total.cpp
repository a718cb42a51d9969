// The analysis window's total table: the "결과" build, painting by row kind,
// title-row sorting and the remembered row.
#include "Unit1.h"
#include "analysis/mainwindow/cellcolors.h"
#include "analysis/mainwindow/gridsort.h"
#include "analysis/mainwindow/totaltable.h"
#include "analysis/onestock/uRealOneSel.h"
#include "platform/radiogroup.h"

#include <QLineEdit>

void TfrmMain::Button19Click(QObject *)
{
    // Rebuilds the total table from sgcp2 and sgcpM2 and sorts it by column 4. It then scrolls to
    // the row qv::totalTableTopRow picks from the row count and from whether rgBS has item 1
    // selected; a negative result leaves the scroll position unchanged.
    GridReset(sgTotalTarget);
    CompareStringGrids(sgcp2, sgcpM2, sgTotalTarget);
    SortHH(sgTotalTarget, 4);
    const int top = qv::totalTableTopRow(sgTotalTarget->grid().rowCount(), rgBS->itemIndex() == 1);
    if (top >= 0) {
        sgTotalTarget->setTopRow(top);
    }
    ++pgMCnt;
}

void TfrmMain::CompareStringGrids(qv::StringGridView *StringGrid1, qv::StringGridView *StringGrid2,
                                  qv::StringGridView *ResultGrid)
{
    qv::compareStringGrids(StringGrid1->grid(), StringGrid2->grid(), ResultGrid->grid());
}

void TfrmMain::sgTotalTargetDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                                     qv::GridDrawState)
{
    const qv::StringGrid &g = sgTotalTarget->grid();
    const qv::RowPaint paint = qv::totalRowPaint(g, ARow, edStockCode->text());
    qv::StringGridView::drawCellText(Canvas, Rect, g.cell(ACol, ARow),
                                     QColor::fromRgb(qv::rgbOf(paint)));
}

void TfrmMain::sgTotalTargetSelectCell(int ACol, int ARow, bool &)
{
    // Each click stores its row, the title row included, so a double-click after a title-row click
    // finds a row below 1 and opens nothing.
    gReaultRow = ARow;
    if (ARow == 0) {
        SortHH(sgTotalTarget, ACol);
    }
}

// Opens a new one-stock window with the remembered row's code; no search starts.
void TfrmMain::sgTotalTargetDblClick(QObject *)
{
    if (gReaultRow < 1) {
        return;
    }
    // Column 0 holds the code, the same column totalRowPaint compares with the searched text.
    // After a re-sort, gReaultRow still names a grid position, so it reads whatever row now sits
    // there.
    const QString code = sgTotalTarget->grid().cell(0, gReaultRow);
    if (!code.isEmpty()) {
        openOneStockWindow(this, code);
    }
}
