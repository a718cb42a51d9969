/*
 * Shows one stock's buy and sell counts per minute in a grid, with a search, a live view and row
 * colouring. A search rebuilds mmDate's key list, requests missing files, resets the grid, then
 * fillKeys scans every present file on the thread pool before LoadFileRow fills row after row.
 * LoadFileRow uses a scan only when it was made for the same code, and writes Memo1 once at the
 * end while m_deferMemo is set. Timer2 ticks every 100 ms; while gOne is 1 it adds the current
 * minute once both of its files are present, and yTime keeps a minute from being written twice.
 */
#include "uRealOneSel.h"

#include "minutefiles/datafolder.h"
#include "minutefiles/filerequest.h"
#include "minutefiles/timeslot.h"
#include "platform/environment.h"
#include "platform/fixedborder.h"
#include "platform/keypressfilter.h"
#include "platform/lineedit.h"
#include "platform/memoview.h"
#include "platform/qtmessagesink.h"
#include "platform/tasks.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

// Set by openOneStockWindow; the destructor clears it only while it still points at the window
// being destroyed.
TfrmOneSel *frmOneSel = nullptr;

namespace
{

constexpr int kRowHeight = 22;
// With kRowHeight this fixes the grid's height: 15 * 22 = 330 pixels plus the frame.
constexpr int kShownRows = 15; // the title row and 14 minutes

// Tests the name under dataTestPath; LoadFileRow checks the file again under dataLoadPath.
bool present(const QString &fileName)
{
    return qv::isDataFile(qv::dataTestPath(fileName));
}

QPushButton *hiddenButton(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->hide();
    return b;
}

qv::MemoView *hiddenMemo(QWidget *parent)
{
    auto *m = new qv::MemoView(parent);
    m->setGeometry(0, 0, 200, 100);
    m->hide();
    return m;
}

// Leaves a widget's painting suspended for a scope and repaints it once after.
class PaintSuspended
{
public:
    explicit PaintSuspended(QWidget *w) : m_w(w) { m_w->setUpdatesEnabled(false); }
    ~PaintSuspended() { m_w->setUpdatesEnabled(true); }
    PaintSuspended(const PaintSuspended &) = delete;
    PaintSuspended &operator=(const PaintSuspended &) = delete;

private:
    QWidget *m_w;
};

} // namespace

TfrmOneSel::TfrmOneSel(QWidget *parent) : QWidget(parent)
{
    // Closing therefore hides the window; it is destroyed only with its owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("실시간 종목상황"));
    createControls();
    // Must follow createControls, because the size is taken from sgRealSel's geometry plus an
    // 11-pixel margin.
    qv::setFixedSingleBorder(
        this, QSize(sgRealSel->geometry().right() + 11, sgRealSel->geometry().bottom() + 11));
    connectHandlers();
    qv::guarded([this] { FormCreate(this); });
    // Started after FormCreate, so the first tick finds gOne at 0 and does nothing.
    Timer2->start();
}

TfrmOneSel *openOneStockWindow(QWidget *owner, const QString &code)
{
    // Every call makes a new window; an earlier one stays alive under owner but frmOneSel no
    // longer points at it.
    frmOneSel = new TfrmOneSel(owner);
    frmOneSel->show();
    if (!code.isEmpty()) {
        frmOneSel->edCode->setText(code);
    }
    return frmOneSel;
}

TfrmOneSel::~TfrmOneSel()
{
    if (frmOneSel == this) {
        frmOneSel = nullptr;
    }
}

void TfrmOneSel::createControls()
{
    lbCode = new QLabel(QStringLiteral("종목코드"), this);
    lbCode->setGeometry(10, 12, 60, 22);
    edCode = new qv::LineEdit(QStringLiteral("000000"), this);
    // Matches Button2Click, which searches only for exactly 6 characters.
    edCode->setMaxLength(6);
    edCode->setGeometry(75, 10, 80, 24);
    lbHanName = new QLabel(this);
    lbHanName->setGeometry(165, 12, 150, 22);
    Button2 = new QPushButton(QStringLiteral("조회"), this);
    Button2->setGeometry(320, 10, 75, 24);

    sgRealSel = new qv::StringGridView(this, 4, 2);
    sgRealSel->setDefaultRowHeight(kRowHeight);
    // The title row is a fixed row: it stays in view above the minutes, which
    // scroll below it and never under it.
    sgRealSel->setFixedRows(1);
    // Four columns and a vertical scroll bar across, 15 rows down.
    sgRealSel->ensurePolished();
    // Example: with a frame width of 1 the grid is 4 * 92 + 2 + 24 = 394 wide, the 24 leaving room
    // for the scroll bar, and 330 + 2 = 332 high.
    const int frame = 2 * sgRealSel->frameWidth();
    sgRealSel->setGeometry(10, 44, 4 * 92 + frame + 24, kShownRows * kRowHeight + frame);
    // The time, the two counts and their difference, under titles drawn bold.
    const auto count = [](const QString &title, const QString &prefix = QString()) {
        return qv::ColumnContent{10, prefix, 0, {}, title};
    };
    sgRealSel->setBoldTitles(true);
    sgRealSel->setColumnContents({{0, {}, 0, QStringLiteral("00 : 00"), QStringLiteral("시간")},
                                  count(QStringLiteral("매수")),
                                  count(QStringLiteral("매도")),
                                  count(QStringLiteral("총매수"), QStringLiteral("-"))});
    // Runs after setGeometry because the fit is tested against the grid's width.
    sgRealSel->setFont(qv::largestFittingFont(sgRealSel->font(), [this](const QFont &f) {
        return sgRealSel->widthFor(f) <= sgRealSel->width();
    }));

    Timer2 = new QTimer(this);
    Timer2->setInterval(100);

    Memo1 = hiddenMemo(this);
    mmDate = hiddenMemo(this);
    dtpSearch = new QDateEdit(this);
    dtpSearch->hide();
    btDateSet = hiddenButton(QStringLiteral("btDateSet"), this);
    btYDateSet = hiddenButton(QStringLiteral("btYDateSet"), this);
    Button3 = hiddenButton(QStringLiteral("테스트"), this);
    Button4 = hiddenButton(QStringLiteral("Button4"), this);
    Edit1 = new qv::LineEdit(QStringLiteral("B20250304_1337.dat"), this);
    Edit1->hide();
}

int TfrmOneSel::TopRow() const
{
    return sgRealSel->topRow();
}

void TfrmOneSel::connectHandlers()
{
    // Enter starts a search; any other key turns the live view off until the next search.
    qv::onKeyPress(edCode, [this](QObject *s, QChar &k) { edCodeKeyPress(s, k); });
    qv::connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
    qv::connectGuarded(btDateSet, &QPushButton::clicked, this,
                       [this] { btDateSetClick(btDateSet); });
    qv::connectGuarded(btYDateSet, &QPushButton::clicked, this,
                       [this] { btYDateSetClick(btYDateSet); });
    qv::connectGuarded(Button3, &QPushButton::clicked, this, [this] { Button3Click(Button3); });
    qv::connectGuarded(Button4, &QPushButton::clicked, this, [this] { Button4Click(Button4); });
    qv::connectGuarded(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(Timer2); });
    sgRealSel->setDrawHandler([this](QPainter &p, int c, int r, const QRect &rect,
                                     qv::GridDrawState s) { sgRealSelDrawCell(p, c, r, rect, s); });
}

void TfrmOneSel::FormCreate(QObject *)
{
    gOne = 0;
    yTime.clear();
    InitRealSelGrid();
    dtpSearch->setDate(qv::now().date());
}

void TfrmOneSel::FormClose(QObject *) {}

void TfrmOneSel::closeEvent(QCloseEvent *event)
{
    qv::guarded([this] { FormClose(this); });
    // The window only hides, and Timer2 keeps running, so a live view that is on keeps adding
    // minutes.
    event->accept(); // hidden, not deleted
}

void TfrmOneSel::edCodeKeyPress(QObject *Sender, QChar &Key)
{
    if (Key == QChar(13)) {
        Button2Click(Sender);
    } else {
        gOne = 0;
    }
}

// --- search

void TfrmOneSel::Button2Click(QObject *Sender)
{
    // Any other length leaves the grid and gOne as they are.
    if (edCode->text().size() != 6) {
        return;
    }
    // The reset and refill below reach the screen as one repaint when this scope ends.
    const PaintSuspended suspended(sgRealSel);
    // Rebuilds mmDate for the current time and requests missing files; fillKeys then fills only
    // minutes whose two files are present.
    btDateSetClick(Sender);
    InitRealSelGrid();
    fillKeys(false);
    // Scrolls so the newest minutes are in view.
    applyScrollRule();
    gOne = 1;
    // The live view's next write lands on this search's last row: the current
    // minute's (rewritten once) or the empty row after the last present one.
    yTime.clear();
}

void TfrmOneSel::setKeyList(const QStringList &keys, QObject *Sender)
{
    // mmDate must hold only these keys: AddSlotRow compares key indexes with its count.
    mmDate->lines().clear();
    for (const QString &key : keys) {
        mmDate->lines().add(key);
    }
    for (const QString &key : keys) {
        for (const QString &name : {qv::buyFileName(key), qv::sellFileName(key)}) {
            if (!present(name)) {
                RequestDataFile(name, Sender);
            }
        }
    }
}

void TfrmOneSel::btDateSetClick(QObject *Sender)
{
    setKeyList(qv::timeSlotWindow(qv::now()), Sender);
}

void TfrmOneSel::btYDateSetClick(QObject *Sender)
{
    // The whole window of the picked day: the day so far as seen from its end.
    setKeyList(qv::timeSlotWindow(QDateTime(dtpSearch->date(), QTime(23, 59))), Sender);
}

void TfrmOneSel::AddSlotRow(int index, const QString &FileNameB, const QString &FileNameS)
{
    qv::StringGrid &g = sgRealSel->grid();
    // Example: with keys 0 to 4 and files for 0 to 3 only, each filled row is followed by a new
    // one because none has index 4, so an empty last row is left for the live view.
    const int r = g.rowCount() - 1;
    LoadFileRow(FileNameB, edCode->text(), r, 1);
    LoadFileRow(FileNameS, edCode->text(), r, 2);
    if (index != mmDate->lines().count() - 1) {
        g.setRowCount(g.rowCount() + 1);
    }
}

void TfrmOneSel::LoadFileRow(const QString &FileName, const QString &Code, int Row, int Kind)
{
    const QString path = qv::dataLoadPath(FileName);
    // A missing file writes nothing, not even the time, and leaves the memo unchanged.
    if (!qv::isDataFile(path)) {
        return;
    }
    bool loaded = false;
    std::optional<qv::StockLine> line;
    // Scans are reused only when made for this code; otherwise the lookup gives cend and the file
    // is loaded here.
    const auto scanned = Code == m_prefetchCode ? m_prefetch.constFind(path) : m_prefetch.cend();
    if (scanned != m_prefetch.cend()) {
        m_decoded.takeScan(path, *scanned);
        loaded = scanned->loaded;
        line = scanned->line;
    } else {
        loaded = m_decoded.load(path);
        line = loaded ? m_decoded.findStockLine(Code) : std::nullopt;
    }
    qv::StringGrid &g = sgRealSel->grid();
    // The time goes into the last row whatever Row is; every shown caller passes the last row as
    // Row.
    g.setCell(0, g.rowCount() - 1, qv::slotTimeText(FileName));
    // A file that cannot be decoded gives no values: the memo still holds
    // the file loaded before it, whose counts are not this file's.
    if (loaded) {
        writeStockLine(line, Row, Kind);
    }
    // During fillKeys Memo1 is written once, after the last file.
    if (!m_deferMemo) {
        syncMemo();
    }
}

void TfrmOneSel::FillStockRow(const QString &Code, int Row, int Kind)
{
    // Reads the text of the file loaded last.
    writeStockLine(m_decoded.findStockLine(Code), Row, Kind);
}

void TfrmOneSel::writeStockLine(const std::optional<qv::StockLine> &line, int Row, int Kind)
{
    // With no line, both the name label and the row keep their earlier values.
    if (!line) {
        return;
    }
    lbHanName->setText(line->name);
    qv::fillStockRow(sgRealSel->grid(), Row, qv::SlotKind(Kind), line->count);
}

void TfrmOneSel::syncMemo()
{
    m_decoded.writeTo(Memo1->lines());
}

void TfrmOneSel::applyScrollRule()
{
    // Example: 20 rows give top row 6, so rows 6 to 19 show under the title; with 15 rows or fewer
    // the position is left alone.
    const int top = qv::oneStockTopRow(sgRealSel->grid().rowCount());
    if (top >= 0) {
        sgRealSel->setTopRow(top);
    }
}

void TfrmOneSel::InitRealSelGrid()
{
    // The memo is cleared before syncing, so Memo1 is emptied as well.
    m_decoded.clear();
    syncMemo();
    lbHanName->clear();
    qv::resetOneStockGrid(sgRealSel->grid());
}

// --- live view

void TfrmOneSel::Timer2Timer(QObject *)
{
    if (gOne != 1) {
        return;
    }
    // Compared with yTime first, so a repeated key costs no file test.
    const QString key = qv::timeSlotKey(qv::now());
    // The text test first: a tick that finds nothing new touches no file.
    if (key == yTime) {
        return;
    }
    const QString buy = qv::buyFileName(key);
    const QString sell = qv::sellFileName(key);
    // If either file is missing, nothing changes and the next tick tries again.
    if (!present(buy) || !present(sell)) {
        return;
    }
    qv::StringGrid &g = sgRealSel->grid();
    // Fills the empty last row, then appends a new empty row for the next minute.
    const int r = g.rowCount() - 1;
    LoadFileRow(buy, edCode->text(), r, 1);
    LoadFileRow(sell, edCode->text(), r, 2);
    g.setRowCount(g.rowCount() + 1);
    applyScrollRule();
    // Set only after the row is written, so a minute whose files were missing is retried.
    yTime = key;
}

// --- hidden helpers

void TfrmOneSel::fillKeys(bool addAfterLast)
{
    // index is the key's place in mmDate, which AddSlotRow needs for its last-key test.
    struct Minute {
        int index;
        QString buy;
        QString sell;
    };
    const QStringList keys = mmDate->lines().toStringList();
    QList<Minute> minutes;
    QStringList paths;
    for (int i = 0; i < keys.size(); ++i) {
        Minute m{i, qv::buyFileName(keys[i]), qv::sellFileName(keys[i])};
        // A minute with only one of its two files gets no row at all.
        if (present(m.buy) && present(m.sell)) {
            // Buy and sell paths in pairs; scanDataFiles returns results in this order, so
            // scans[i] belongs to paths[i].
            paths << qv::dataLoadPath(m.buy) << qv::dataLoadPath(m.sell);
            minutes << std::move(m);
        }
    }
    // Every file of the search is decoded at once on all cores. Nothing
    // writes the data folder while the window thread is busy here, so each
    // load below finds what its file held when it was scanned.
    m_prefetchCode = edCode->text();
    // Blocks until every file is scanned.
    const QList<qv::FileScan> scans = qv::scanDataFiles(paths, m_prefetchCode);
    for (int i = 0; i < paths.size(); ++i) {
        m_prefetch.insert(paths[i], scans[i]);
    }
    m_deferMemo = true;
    for (const Minute &m : std::as_const(minutes)) {
        if (addAfterLast) {
            qv::StringGrid &g = sgRealSel->grid();
            const int r = g.rowCount() - 1;
            LoadFileRow(m.buy, edCode->text(), r, 1);
            LoadFileRow(m.sell, edCode->text(), r, 2);
            g.setRowCount(g.rowCount() + 1);
        } else {
            qv::syncCall([&] { AddSlotRow(m.index, m.buy, m.sell); });
        }
    }
    m_deferMemo = false;
    // Cleared so that later loads, such as the live view's, read their files afresh.
    m_prefetch.clear();
    // Memo1 now holds the lines of the file loaded last.
    syncMemo();
}

void TfrmOneSel::Button3Click(QObject *)
{
    InitRealSelGrid();
    qv::StringGrid &g = sgRealSel->grid();
    for (int i = 0; i < 5; ++i) {
        // Keys 20250305_0910 up to 20250305_0950 in steps of 10; a row is added after each but the
        // fifth, and LoadFileRow skips absent files.
        const QString key = QStringLiteral("20250305_09%1").arg((i + 1) * 10);
        const int r = g.rowCount() - 1;
        LoadFileRow(qv::buyFileName(key), edCode->text(), r, 1);
        LoadFileRow(qv::sellFileName(key), edCode->text(), r, 2);
        if (i < 4) {
            g.setRowCount(g.rowCount() + 1);
        }
    }
}

void TfrmOneSel::Button4Click(QObject *)
{
    InitRealSelGrid();
    // Unlike a search, this adds a row after every minute, does not scroll and leaves gOne
    // unchanged.
    fillKeys(true);
}

void TfrmOneSel::CopyStringGrid(qv::StringGridView *SourceGrid, qv::StringGridView *TargetGrid)
{
    const qv::StringGrid &s = SourceGrid->grid();
    qv::StringGrid &t = TargetGrid->grid();
    // The target is resized first so that every setCell below addresses an existing cell.
    t.setRowCount(s.rowCount());
    t.setColCount(s.colCount());
    for (int r = 0; r < s.rowCount(); ++r) {
        for (int c = 0; c < s.colCount(); ++c) {
            t.setCell(c, r, s.cell(c, r));
        }
    }
}

// --- painting

void TfrmOneSel::sgRealSelDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                                   qv::GridDrawState State)
{
    const QPalette &pal = sgRealSel->palette();
    // The row's colour comes from comparing its counts with the row above.
    const qv::OneStockPaint paint = qv::oneStockRowPaint(sgRealSel->grid(), ARow);
    QColor text = State.selected ? pal.highlightedText().color() : pal.text().color();
    QColor background = State.selected ? pal.highlight().color() : pal.base().color();
    QFont f = Canvas.font();
    f.setBold(paint == qv::OneStockPaint::Title);
    Canvas.setFont(f);
    // The title row ignores selection; a coloured row keeps the selected text colour but takes its
    // own background; a Default row keeps selection or base colours.
    if (paint == qv::OneStockPaint::Title) {
        background = pal.button().color();
        text = pal.buttonText().color();
    } else if (paint != qv::OneStockPaint::Default) {
        background = QColor::fromRgb(qv::oneStockRgb(paint));
    }
    qv::StringGridView::drawCellText(Canvas, Rect, sgRealSel->grid().cell(ACol, ARow), background,
                                     text);
}
