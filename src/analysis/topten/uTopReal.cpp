/*
 * A window with two five-column lists, buy and sell, fed from the main window's total table.
 * Construction builds the controls, wires them, resets the state through FormCreate and starts a
 * 100 ms timer. Each tick asks topRebuildDue with gAutoSer, frmMain->pgMCnt and pgRCnt. When it
 * holds, the codes each list shows are saved into FPrevCodesBuy and FPrevCodesSell, the lists are
 * rebuilt for the chosen condition and repainted, and pgRCnt catches up. A click stores the
 * selected row, a double click opens that row's stock, and the draw handlers paint each cell
 * against the saved codes.
 */
#include "uTopReal.h"

#include "analysis/mainwindow/Unit1.h"
#include "analysis/onestock/uRealOneSel.h"
#include "analysis/topten/topten.h"
#include "platform/captionpanel.h"
#include "platform/fixedborder.h"
#include "platform/qtmessagesink.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

// Set by openTopRealWindow and cleared only by the window it still points at, so destroying an
// older window leaves a newer one in place.
TfrmTopReal *frmTopReal = nullptr;

namespace
{

constexpr int kListWidth = 430;
// 246 pixels: eleven rows of the 22-pixel default row height set below, plus 4.
constexpr int kListHeight = 11 * 22 + 4; // the title row and ten stocks

qv::StringGridView *list(QWidget *parent, const QRect &geometry)
{
    auto *g = new qv::StringGridView(parent, 5, 1);
    g->setGeometry(geometry);
    g->setDefaultRowHeight(22);
    // The title row and ten stocks always fit: no scroll bar takes room.
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->ensurePolished();
    // The total table's columns: code, name, total buy, total sell and their
    // difference, under titles drawn bold; the name takes the room left.
    const auto count = [](const QString &title, const QString &prefix = QString()) {
        return qv::ColumnContent{10, prefix, 0, {}, title};
    };
    g->setBoldTitles(true);
    g->setColumnContents({{6, {}, 0, {}, QStringLiteral("종목코드")},
                          {0, {}, 8, {}, QStringLiteral("종목명")},
                          count(QStringLiteral("총매수")),
                          count(QStringLiteral("총매도")),
                          count(QStringLiteral("매수합"), QStringLiteral("-"))},
                         1);
    // Runs after setGeometry and setColumnContents, because the test compares the grid's widthFor
    // at a candidate font with the width just set.
    g->setFont(qv::largestFittingFont(
        g->font(), [g](const QFont &f) { return g->widthFor(f) <= g->width(); }));
    return g;
}

} // namespace

TfrmTopReal::TfrmTopReal(QWidget *parent) : QWidget(parent)
{
    // Delete-on-close is off and closeEvent accepts the close, so closing hides the window while
    // its timer keeps running.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Top Real 10"));
    // Fixed at 890 by 336: two 430-wide lists with margins, and the lists' 246-pixel height
    // starting at y 78.
    qv::setFixedSingleBorder(this, QSize(2 * kListWidth + 30, kListHeight + 90));
    createControls();
    connectHandlers();
    // FormCreate runs after the controls exist and are wired, and before the timer starts, so the
    // first tick sees reset counters and empty snapshots.
    qv::guarded([this] { FormCreate(this); });
    Timer1->start();
}

TfrmTopReal *openTopRealWindow(QWidget *owner)
{
    // Each call makes a new window. An earlier window is not closed; it only stops being
    // frmTopReal.
    frmTopReal = new TfrmTopReal(owner);
    frmTopReal->show();
    return frmTopReal;
}

TfrmTopReal::~TfrmTopReal()
{
    if (frmTopReal == this) {
        frmTopReal = nullptr;
    }
}

void TfrmTopReal::createControls()
{
    Label1 = new QLabel(QStringLiteral("추출자료 TOP 10"), this);
    Label1->setGeometry(10, 12, 120, 22);
    cbCondi = new QComboBox(this);
    cbCondi->setEditable(false);
    cbCondi->addItems({QStringLiteral("매수 0 or 매도 0"), QStringLiteral("매수 매도 상위")});
    cbCondi->setCurrentIndex(0);
    cbCondi->setGeometry(135, 10, 180, 24);
    Button1 = new QPushButton(QStringLiteral("조회"), this);
    Button1->setGeometry(325, 10, 75, 24);

    Panel1 = qv::captionPanel(QStringLiteral("매수"), Qt::red, this, QRect(10, 44, kListWidth, 30));
    Panel2 = qv::captionPanel(QStringLiteral("매도"), Qt::blue, this,
                              QRect(20 + kListWidth, 44, kListWidth, 30));
    sgBuy = list(this, QRect(10, 78, kListWidth, kListHeight));
    sgSell = list(this, QRect(20 + kListWidth, 78, kListWidth, kListHeight));

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
}

void TfrmTopReal::connectHandlers()
{
    qv::connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    qv::connectGuarded(cbCondi, &QComboBox::activated, this, [this] { cbCondiChange(cbCondi); });
    qv::connectGuarded(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });

    sgBuy->setSelectHandler([this](int c, int r, bool &can) { sgBuySelectCell(c, r, can); });
    sgSell->setSelectHandler([this](int c, int r, bool &can) { sgSellSelectCell(c, r, can); });
    sgBuy->setDoubleClickHandler([this] { sgBuyDblClick(sgBuy); });
    sgSell->setDoubleClickHandler([this] { sgSellDblClick(sgSell); });
    sgBuy->setDrawHandler([this](QPainter &p, int c, int r, const QRect &rect,
                                 qv::GridDrawState s) { sgBuyDrawCell(p, c, r, rect, s); });
    sgSell->setDrawHandler([this](QPainter &p, int c, int r, const QRect &rect,
                                  qv::GridDrawState s) { sgSellDrawCell(p, c, r, rect, s); });
}

void TfrmTopReal::FormCreate(QObject *)
{
    move(10, 10);
    gAutoSer = false;
    FPrevCodesBuy.clear();
    FPrevCodesSell.clear();
    gBuyRow = 0;
    gSellRow = 0;
    pgRCnt = 0;
}

void TfrmTopReal::FormClose(QObject *) {}

void TfrmTopReal::closeEvent(QCloseEvent *event)
{
    qv::guarded([this] { FormClose(this); });
    event->accept(); // hidden, not deleted
}

void TfrmTopReal::Button1Click(QObject *)
{
    gAutoSer = true;
    // With pgRCnt back at 0, the next tick rebuilds unless the main counter is itself 0.
    pgRCnt = 0;
}

void TfrmTopReal::cbCondiChange(QObject *)
{
    // The lists fill again only at the next rebuild, which waits for the main counter to change or
    // for 조회 to be pressed.
    sgBuy->grid().clearVisible();
    sgSell->grid().clearVisible();
}

void TfrmTopReal::Timer1Timer(QObject *)
{
    // When frmMain is absent, the tick does nothing.
    if (!frmMain) {
        return;
    }
    const qv::StringGrid &total = frmMain->sgTotalTarget->grid();
    if (!qv::topRebuildDue(gAutoSer, frmMain->pgMCnt, pgRCnt, total)) {
        return;
    }
    // The snapshots are taken before the rebuild, so they hold what the lists showed until now.
    // The draw handlers use them to mark codes that just entered.
    SnapshotCodes(sgBuy, FPrevCodesBuy);
    SnapshotCodes(sgSell, FPrevCodesSell);
    // The combo box index is cast directly: item 0 is OneSideZero and item 1 is TopAndBottom.
    qv::rebuildTopLists(total, qv::TopCondition(cbCondi->currentIndex()), sgBuy->grid(),
                        sgSell->grid());
    sgBuy->viewport()->update();
    sgSell->viewport()->update();
    pgRCnt = frmMain->pgMCnt;
}

void TfrmTopReal::SnapshotCodes(qv::StringGridView *Grid, QStringList &List)
{
    List = qv::snapshotCodes(Grid->grid());
}

void TfrmTopReal::sgBuySelectCell(int, int ARow, bool &CanSelect)
{
    gBuyRow = ARow;
    CanSelect = true;
}

void TfrmTopReal::sgSellSelectCell(int, int ARow, bool &CanSelect)
{
    gSellRow = ARow;
    CanSelect = true;
}

void TfrmTopReal::openStock(qv::StringGridView *grid, int row)
{
    // Row 0 is the title row. gBuyRow and gSellRow start at 0, so a double click before any
    // selection opens nothing.
    if (row < 1) {
        return;
    }
    const QString code = grid->grid().cell(0, row);
    if (code.isEmpty()) {
        return;
    }
    openOneStockWindow(this, code);
}

void TfrmTopReal::sgBuyDblClick(QObject *)
{
    openStock(sgBuy, gBuyRow);
}

void TfrmTopReal::sgSellDblClick(QObject *)
{
    openStock(sgSell, gSellRow);
}

void TfrmTopReal::drawListCell(QPainter &Canvas, qv::StringGridView *grid, const QStringList &prev,
                               quint32 rgb, int ACol, int ARow, const QRect &Rect)
{
    const qv::TopCellPaint paint = qv::topCellPaint(grid->grid(), ACol, ARow, prev, rgb);
    QFont f = Canvas.font();
    f.setBold(paint.bold);
    // The font is set for every cell, not only the title row, so the title's bold does not carry
    // over to later cells.
    Canvas.setFont(f);
    qv::StringGridView::drawCellText(Canvas, Rect, grid->grid().cell(ACol, ARow),
                                     QColor::fromRgb(paint.background),
                                     QColor::fromRgb(paint.text));
}

void TfrmTopReal::sgBuyDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                                qv::GridDrawState)
{
    drawListCell(Canvas, sgBuy, FPrevCodesBuy, qv::kTopBuyRgb, ACol, ARow, Rect);
}

void TfrmTopReal::sgSellDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                                 qv::GridDrawState)
{
    drawListCell(Canvas, sgSell, FPrevCodesSell, qv::kTopSellRgb, ACol, ARow, Rect);
}
