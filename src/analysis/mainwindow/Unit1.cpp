/*
 * Builds and runs the fixed-size analysis window: the constructor creates the order panel, the
 * controls of the buy half and of the sell half (one shared layout, shifted down by kHalfHeight),
 * the result memo and every signal connection, then runs FormCreate and starts the refresh timer.
 * The "Set" buttons turn a picker's minute into a data file name and request that file when it is
 * missing; the load buttons reset a source grid and fill it through the hidden Memo1 buffer.
 * Drawing and header clicks of each grid go through shared helpers, and the remaining members
 * forward to qv functions on the grid or memo lines behind a view. m_watch is the state shared
 * with the refresh check: it holds DateTimePicker2's minute key, kept current by the picker's
 * change signal and set once in FormCreate.
 */
#include "Unit1.h"

#include "analysis/mainwindow/cellcolors.h"
#include "analysis/mainwindow/gridops.h"
#include "analysis/mainwindow/gridsort.h"
#include "analysis/mainwindow/totaltable.h"
#include "analysis/onestock/uRealOneSel.h"
#include "analysis/topten/uTopReal.h"
#include "minutefiles/datafile.h"
#include "minutefiles/datafolder.h"
#include "minutefiles/filerequest.h"
#include "minutefiles/timeslot.h"
#include "platform/captionpanel.h"
#include "platform/environment.h"
#include "platform/lineedit.h"
#include "platform/memoview.h"
#include "platform/qtmessagesink.h"
#include "platform/radiogroup.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <array>
#include <numeric>

// Cleared by the destructor only when it still points at the window being destroyed.
TfrmMain *frmMain = nullptr;

namespace
{

// The fixed client size: setFixedSize, the status bar and the layout's horizontal room all derive
// from these two numbers.
constexpr int kClientWidth = 1375;
constexpr int kClientHeight = 782;
constexpr int kHalfHeight = 378; // the sell half starts this far below the buy half
// Default row height of every grid; the total table's height is computed from it, so changing it
// changes how many rows fit there.
constexpr int kRowHeight = 22;

// Maps a row paint category to the colour the cell text is drawn in.
QColor colorOf(qv::RowPaint paint)
{
    return QColor::fromRgb(qv::rgbOf(paint));
}

// These helpers create each control with the window as its Qt parent, so the window deletes them
// with itself; an empty QRect leaves the real position to placeControls().
QPushButton *button(const QString &caption, QWidget *parent, const QRect &geometry)
{
    auto *b = new QPushButton(caption, parent);
    b->setGeometry(geometry);
    return b;
}

QLineEdit *edit(const QString &text, QWidget *parent, const QRect &geometry)
{
    // Created as qv::LineEdit but handed back as a plain QLineEdit, which is all the callers use.
    auto *e = new qv::LineEdit(text, parent);
    e->setGeometry(geometry);
    return e;
}

QDateTimeEdit *picker(QWidget *parent, const QRect &geometry)
{
    auto *p = new QDateTimeEdit(parent);
    p->setGeometry(geometry);
    return p;
}

QLabel *label(const QString &caption, QWidget *parent, const QRect &geometry)
{
    auto *l = new QLabel(caption, parent);
    l->setGeometry(geometry);
    return l;
}

qv::StringGridView *grid(int cols, QWidget *parent, const QRect &geometry)
{
    // Every grid gets kRowHeight as its default row height here, before any content or font is
    // applied.
    auto *g = new qv::StringGridView(parent, cols, 1);
    g->setGeometry(geometry);
    g->setDefaultRowHeight(kRowHeight);
    return g;
}

// A hidden memo serves only as a line buffer, so its geometry just has to be valid, not visible.
qv::MemoView *hiddenMemo(QWidget *parent)
{
    auto *m = new qv::MemoView(parent);
    m->setGeometry(0, 0, 200, 100);
    m->hide();
    return m;
}

} // namespace

// Members are created in this order for a reason: m_watch must exist before connectHandlers() and
// FormCreate() write to it, every control must exist before it is connected, and the timer starts
// last so its first tick sees the pickers and m_watch already set.
TfrmMain::TfrmMain(QWidget *parent)
    : QWidget(parent), m_watch(std::make_shared<qv::MinuteWatch>()),
      m_terminate([] { QCoreApplication::quit(); })
{
    setWindowTitle(QStringLiteral("Tavrune Corp. Data"));
    // Fixed single border: minimise, no maximise, no resizing.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    createOrderPanel();
    createControls();
    createResultMemo();
    connectHandlers();
    qv::guarded([this] { FormCreate(this); });
    Timer8->start();
}

TfrmMain::~TfrmMain()
{
    // Destroying some other instance leaves the registered window untouched.
    if (frmMain == this) {
        frmMain = nullptr;
    }
}

void TfrmMain::createControls()
{
    // Buy half, then the sell half with the same layout kHalfHeight lower;
    // placeControls() gives the controls below the heading their places.
    Panel1 = qv::captionPanel(QStringLiteral("매수"), Qt::red, this, {8, 4, 100, 36}, 16);
    edStockCode = edit(QStringLiteral("000000"), this, {120, 10, 80, 24});
    // Six characters match the six-digit stock codes; paintCodeRow compares rows against this
    // text.
    edStockCode->setMaxLength(6);
    btnSearch = button(QStringLiteral("찾기"), this, {204, 8, 60, 28});

    // Takes references to member pointers, so one body creates a whole half and stores each new
    // control straight into the named member; nothing is placed yet.
    const auto half = [this](QDateTimeEdit *&picker1, QPushButton *&set1, QDateTimeEdit *&picker2,
                             QPushButton *&set2, QLineEdit *&name1, QPushButton *&load1,
                             QLineEdit *&name2, QPushButton *&load2, qv::StringGridView *&source1,
                             qv::StringGridView *&source2, QPushButton *&compare, QLabel *&newLabel,
                             const QString &newCaption, qv::StringGridView *&newGrid,
                             QLabel *&addLabel, const QString &addCaption,
                             qv::StringGridView *&addGrid) {
        picker1 = picker(this, {});
        set1 = button(QStringLiteral("Set"), this, {});
        picker2 = picker(this, {});
        set2 = button(QStringLiteral("Set"), this, {});
        name1 = edit(QString(), this, {});
        load1 = button(QStringLiteral("소스1"), this, {});
        name2 = edit(QString(), this, {});
        load2 = button(QStringLiteral("소스2"), this, {});
        source1 = grid(4, this, {});
        source2 = grid(4, this, {});
        compare = button(QStringLiteral("비교"), this, {});
        newLabel = label(newCaption, this, {});
        newGrid = grid(3, this, {});
        addLabel = label(addCaption, this, {});
        addGrid = grid(5, this, {});
    };
    half(DateTimePicker1, Button15, DateTimePicker2, Button17, edcp1, Button4, edcp2, Button5,
         sgcp1, sgcp2, Button10, Label2, QStringLiteral("매수신규"), sgTargetB1, Label4,
         QStringLiteral("매수추가"), sgTargetB2);
    // The sell heading sits at the same spot as the buy heading, kHalfHeight lower.
    Panel2 =
        qv::captionPanel(QStringLiteral("매도"), Qt::blue, this, {8, kHalfHeight + 4, 100, 36}, 16);
    half(DateTimePicker3, Button21, DateTimePicker4, Button23, edcpM1, Button11, edcpM2, Button13,
         sgcpM1, sgcpM2, Button14, Label18, QStringLiteral("매도신규"), sgTargetS1, Label19,
         QStringLiteral("매도추가"), sgTargetS2);

    // The right column.
    rgReal = new qv::RadioGroup(QStringLiteral(" 실시간 적용여부 "),
                                {QStringLiteral("수동"), QStringLiteral("자동")}, this);
    // Both radio groups start on their first item.
    rgReal->setItemIndex(0);
    rgBS = new qv::RadioGroup(QStringLiteral("정렬"),
                              {QStringLiteral("매수"), QStringLiteral("매도")}, this);
    rgBS->setItemIndex(0);
    Button25 = button(QStringLiteral("전체리셋"), this, {});
    Button24 = button(QStringLiteral("One Real"), this, {});
    Button26 = button(QStringLiteral("Top Real"), this, {});
    Button19 = button(QStringLiteral("결과"), this, {});
    sgTotalTarget = grid(5, this, {});
    sgTotalTarget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgTotalTarget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Must run after every grid and right-column control exists, because it measures and moves all
    // of them; the status bar, timer and memos below take no part in the layout.
    placeControls();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    // Occupies the bottom 20 pixels of the fixed client area, across its full width.
    StatusBar1->setGeometry(0, kClientHeight - 20, kClientWidth, 20);

    Timer8 = new QTimer(this);
    // Timer8Timer runs every 100 ms once the constructor starts the timer.
    Timer8->setInterval(100);

    Memo1 = hiddenMemo(this);
    // The buffer starts with this one line; loadSource appends paths and messages after it.
    Memo1->lines().add(QStringLiteral("Memo1"));
    mmFile = hiddenMemo(this);
    mmCompResult = hiddenMemo(this);
    mmCompResultM = hiddenMemo(this);
    // Both comparison memos are read-only, and the window filters events of the memo and of its
    // viewport, so eventFilter sees key presses as well as the mouse presses that land on the
    // viewport.
    for (qv::MemoView *m : {mmCompResult, mmCompResultM}) {
        m->setReadOnly(true);
        m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->installEventFilter(this);
        m->viewport()->installEventFilter(this);
    }
}

void TfrmMain::placeControls()
{
    // What the grids hold: times, six-digit codes, names of up to 8 Hangul
    // syllables, counts of up to 10 digits, and their titles.
    const qv::ColumnContent code{6, {}, 0, {}, QStringLiteral("종목코드")};
    const qv::ColumnContent name{0, {}, 8, {}, QStringLiteral("종목명")};
    const auto count = [](const QString &title, const QString &prefix = QString()) {
        return qv::ColumnContent{10, prefix, 0, {}, title};
    };
    // The source grids' titles are the data file's title line.
    const QList<qv::ColumnContent> source{
        {4, {}, 0, {}, QStringLiteral("시간")}, code, name, count(QStringLiteral("건수"))};
    // A new stock's count is written after a blank.
    const QList<qv::ColumnContent> added{code, name, count(QStringLiteral("Occurrences"), " ")};
    const QList<qv::ColumnContent> increased{code, name, count(QStringLiteral("Old")),
                                             count(QStringLiteral("New")),
                                             count(QStringLiteral("증감"), "-")};
    const QList<qv::ColumnContent> total{code, name, count(QStringLiteral("총매수")),
                                         count(QStringLiteral("총매도")),
                                         count(QStringLiteral("매수합"), "-")};
    for (qv::StringGridView *g : {sgcp1, sgcp2, sgcpM1, sgcpM2, sgTargetB1, sgTargetB2, sgTargetS1,
                                  sgTargetS2, sgTotalTarget}) {
        // Polishing first lets the style resolve each grid's font before widthFor measures
        // anything.
        g->ensurePolished();
    }
    for (qv::StringGridView *g : {sgcp1, sgcp2, sgcpM1, sgcpM2}) {
        // All four source grids take the same column list, so a sell grid always has the width of
        // its buy counterpart.
        g->setColumnContents(source, 2);
    }
    for (qv::StringGridView *g : {sgTargetB1, sgTargetS1}) {
        g->setColumnContents(added, 1);
    }
    for (qv::StringGridView *g : {sgTargetB2, sgTargetS2}) {
        g->setColumnContents(increased, 1);
    }
    sgTotalTarget->setColumnContents(total, 1);

    // One row of five grids across the window: the two sources, the two
    // comparison grids and the total table. They share one font, the default
    // when it fits, else the largest smaller one that does; the room left over
    // widens the five alike.
    const std::array<qv::StringGridView *, 5> across{sgcp1, sgcp2, sgTargetB1, sgTargetB2,
                                                     sgTotalTarget};
    constexpr int kLeft = 8, kRight = 5;
    constexpr std::array<int, 4> kGaps{4, 8, 6, 8};
    // With these numbers the five grids share 1375 - 8 - 5 - (4+8+6+8) = 1336 pixels.
    const int room = kClientWidth - kLeft - kRight - std::accumulate(kGaps.begin(), kGaps.end(), 0);
    const auto needed = [&](const QFont &f) {
        int sum = 0;
        for (qv::StringGridView *g : across) {
            sum += g->widthFor(f);
        }
        return sum;
    };
    const QFont font =
        qv::largestFittingFont(sgcp1->font(), [&](const QFont &f) { return needed(f) <= room; });
    // All nine grids take the font measured on the five buy-row grids; the sell grids hold the
    // same columns, so they fit too.
    for (qv::StringGridView *g : {sgcp1, sgcp2, sgcpM1, sgcpM2, sgTargetB1, sgTargetB2, sgTargetS1,
                                  sgTargetS2, sgTotalTarget}) {
        g->setFont(font);
    }
    // If even the chosen font needs more than room, slack is 0 and no grid is narrowed below its
    // measured width.
    const int slack = std::max(0, room - needed(font));
    std::array<int, 5> x{}, w{};
    for (int i = 0, at = kLeft; i < 5; ++i) {
        // The slack is split evenly and the remainder goes one pixel at a time to the first grids:
        // with slack 13 each grid gets 2, and grids 0 to 2 get one more, 3+3+3+2+2 = 13.
        w[i] = across[i]->widthFor(font) + slack / 5 + (i < slack % 5 ? 1 : 0);
        // Each grid starts where the previous one ended plus the gap after it; x[0] is kLeft, x[1]
        // is 8 + w[0] + 4.
        x[i] = at;
        at += w[i] + (i < 4 ? kGaps[i] : 0);
    }

    const auto half = [&](int dy, QDateTimeEdit *picker1, QPushButton *set1, QDateTimeEdit *picker2,
                          QPushButton *set2, QLineEdit *name1, QPushButton *load1, QLineEdit *name2,
                          QPushButton *load2, qv::StringGridView *source1,
                          qv::StringGridView *source2, QPushButton *compare, QLabel *newLabel,
                          qv::StringGridView *newGrid, QLabel *addLabel,
                          qv::StringGridView *addGrid) {
        picker1->setGeometry(x[0], dy + 46, 150, 24);
        set1->setGeometry(x[0] + 154, dy + 44, 50, 28);
        picker2->setGeometry(x[1], dy + 46, 150, 24);
        set2->setGeometry(x[1] + 154, dy + 44, 50, 28);
        // The file-name edit is 78 narrower than its grid, so the 70-wide load button, placed at w
        // - 74, keeps a 4-pixel gap on each side and ends 4 pixels inside the grid's right edge.
        name1->setGeometry(x[0], dy + 76, w[0] - 78, 24);
        load1->setGeometry(x[0] + w[0] - 74, dy + 74, 70, 28);
        name2->setGeometry(x[1], dy + 76, w[1] - 78, 24);
        load2->setGeometry(x[1] + w[1] - 74, dy + 74, 70, 28);
        // Source grids (from dy+106, height 266) and comparison grids (from dy+98, height 274)
        // both end at dy+372, just above where the next half begins.
        source1->setGeometry(x[0], dy + 106, w[0], 266);
        source2->setGeometry(x[1], dy + 106, w[1], 266);
        compare->setGeometry(x[2], dy + 44, 70, 28);
        newLabel->setGeometry(x[2], dy + 78, 200, 20);
        newGrid->setGeometry(x[2], dy + 98, w[2], 274);
        addLabel->setGeometry(x[3], dy + 78, 200, 20);
        addGrid->setGeometry(x[3], dy + 98, w[3], 274);
    };
    half(0, DateTimePicker1, Button15, DateTimePicker2, Button17, edcp1, Button4, edcp2, Button5,
         sgcp1, sgcp2, Button10, Label2, sgTargetB1, Label4, sgTargetB2);
    half(kHalfHeight, DateTimePicker3, Button21, DateTimePicker4, Button23, edcpM1, Button11,
         edcpM2, Button13, sgcpM1, sgcpM2, Button14, Label18, sgTargetS1, Label19, sgTargetS2);

    // The right column takes the total table's width.
    const int rx = x[4], rw = w[4];
    // rgBS takes whatever rgReal leaves after the 4-pixel gap, so odd widths lose no pixel: with
    // rw 301, rgReal is 148 wide and rgBS starts 152 in, 149 wide, ending exactly at 301.
    rgReal->setGeometry(rx, 4, (rw - 4) / 2, 72);
    rgBS->setGeometry(rx + (rw - 4) / 2 + 4, 4, rw - (rw - 4) / 2 - 4, 72);
    // The third button is right-aligned and rounding goes into the gaps: with rw 301, bw is 99,
    // the buttons start at 0, 101 and 202, and the last ends at 301.
    const int bw = (rw - 4) / 3;
    Button25->setGeometry(rx, 80, bw, 28);
    Button24->setGeometry(rx + bw + 2, 80, bw, 28);
    Button26->setGeometry(rx + rw - bw, 80, bw, 28);
    Button19->setGeometry(rx, 112, rw, 28);
    // Tall enough for exactly 24 rows: the sell-mode scroll shows the last 24.
    sgTotalTarget->setGeometry(
        rx, 144, rw, qv::kTotalTableVisibleRows * kRowHeight + 2 * sgTotalTarget->frameWidth());
}

void TfrmMain::connectHandlers()
{
    // Runs each handler through connectGuarded with the window as the connection's context, and
    // passes the clicked button as Sender, as the handlers' signatures expect.
    const auto click = [this](QPushButton *b, void (TfrmMain::*handler)(QObject *)) {
        qv::connectGuarded(b, &QPushButton::clicked, this,
                           [this, b, handler] { (this->*handler)(b); });
    };
    click(Button15, &TfrmMain::Button15Click);
    click(Button17, &TfrmMain::Button17Click);
    click(Button21, &TfrmMain::Button21Click);
    click(Button23, &TfrmMain::Button23Click);
    click(Button4, &TfrmMain::Button4Click);
    click(Button5, &TfrmMain::Button5Click);
    click(Button11, &TfrmMain::Button11Click);
    click(Button13, &TfrmMain::Button13Click);
    click(Button10, &TfrmMain::Button10Click);
    click(Button14, &TfrmMain::Button14Click);
    click(Button19, &TfrmMain::Button19Click);
    click(Button24, &TfrmMain::Button24Click);
    click(Button25, &TfrmMain::Button25Click);
    click(Button26, &TfrmMain::Button26Click);

    using Draw = void (TfrmMain::*)(QPainter &, int, int, const QRect &, qv::GridDrawState);
    using Select = void (TfrmMain::*)(int, int, bool &);
    // Binds a grid's draw and select callbacks to member functions; the drawing state reaches the
    // handler unchanged.
    const auto gridHandlers = [this](qv::StringGridView *g, Draw draw, Select select) {
        g->setDrawHandler([this, draw](QPainter &p, int c, int r, const QRect &rect,
                                       qv::GridDrawState s) { (this->*draw)(p, c, r, rect, s); });
        g->setSelectHandler(
            [this, select](int c, int r, bool &can) { (this->*select)(c, r, can); });
    };
    gridHandlers(sgcp1, &TfrmMain::sgcp1DrawCell, &TfrmMain::sgcp1SelectCell);
    gridHandlers(sgcp2, &TfrmMain::sgcp2DrawCell, &TfrmMain::sgcp2SelectCell);
    gridHandlers(sgcpM1, &TfrmMain::sgcpM1DrawCell, &TfrmMain::sgcpM1SelectCell);
    gridHandlers(sgcpM2, &TfrmMain::sgcpM2DrawCell, &TfrmMain::sgcpM2SelectCell);
    gridHandlers(sgTargetB1, &TfrmMain::sgTargetB1DrawCell, &TfrmMain::sgTargetB1SelectCell);
    gridHandlers(sgTargetB2, &TfrmMain::sgTargetB2DrawCell, &TfrmMain::sgTargetB2SelectCell);
    gridHandlers(sgTargetS1, &TfrmMain::sgTargetS1DrawCell, &TfrmMain::sgTargetS1SelectCell);
    gridHandlers(sgTargetS2, &TfrmMain::sgTargetS2DrawCell, &TfrmMain::sgTargetS2SelectCell);
    gridHandlers(sgTotalTarget, &TfrmMain::sgTotalTargetDrawCell,
                 &TfrmMain::sgTotalTargetSelectCell);
    // The total table is passed as Sender, since a double-click handler takes no arguments.
    sgTotalTarget->setDoubleClickHandler([this] { sgTotalTargetDblClick(sgTotalTarget); });

    // Every timeout runs Timer8Timer through the same guard the buttons use.
    qv::connectGuarded(Timer8, &QTimer::timeout, this, [this] { Timer8Timer(Timer8); });
    // The refresh check reads this copy, never the picker itself.
    connect(DateTimePicker2, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime &t) { m_watch->setLastKey(qv::timeSlotKey(t)); });
}

void TfrmMain::FormCreate(QObject *)
{
    // All four pickers start at 09:00 on the date qv::now() reports.
    const QDateTime nine(qv::now().date(), QTime(9, 0));
    for (QDateTimeEdit *p : {DateTimePicker1, DateTimePicker2, DateTimePicker3, DateTimePicker4}) {
        p->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        p->setDateTime(nine);
    }
    // Set directly, since setDateTime emits dateTimeChanged only when the value really changes,
    // and a picker already showing 09:00 would leave m_watch without a key.
    m_watch->setLastKey(qv::timeSlotKey(DateTimePicker2->dateTime()));
    move(0, 0);
    // No row of the total table is selected yet, and the refresh counter restarts at zero.
    gReaultRow = -1;
    pgMCnt = 0;
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // The close is accepted once the guarded FormClose call has returned.
    qv::guarded([this] { FormClose(this); });
    event->accept();
}

void TfrmMain::FormClose(QObject *)
{
    // Lists the data folder into mmFile and then passes each line of mmFile to QFile::remove as a
    // path.
    LoadFilesIntoMemo(qv::dataTestFolder(), mmFile);
    for (int i = 0; i < mmFile->lines().count(); ++i) {
        QFile::remove(mmFile->lines().line(i));
    }
    // Checked because setTerminateHandler can store an empty function.
    if (m_terminate) {
        m_terminate();
    }
}

// --- "Set" and load families

void TfrmMain::setFileName(QDateTimeEdit *picker, const QString &format, QLineEdit *edit,
                           QObject *Sender)
{
    // The file name is the format's prefix (B for buy pickers, S for sell) around the picker's
    // time-slot key, plus ".dat".
    const QString key = qv::timeSlotKey(picker->dateTime());
    edit->setText(format.arg(key));
    // Only a name that is not yet a data file under the test path is requested; an existing file
    // is left as it is.
    if (!qv::isDataFile(qv::dataTestPath(edit->text()))) {
        RequestDataFile(edit->text(), Sender);
    }
}

void TfrmMain::Button15Click(QObject *Sender)
{
    setFileName(DateTimePicker1, QStringLiteral("B%1.dat"), edcp1, Sender);
}

void TfrmMain::Button17Click(QObject *Sender)
{
    setFileName(DateTimePicker2, QStringLiteral("B%1.dat"), edcp2, Sender);
}

void TfrmMain::Button21Click(QObject *Sender)
{
    setFileName(DateTimePicker3, QStringLiteral("S%1.dat"), edcpM1, Sender);
}

void TfrmMain::Button23Click(QObject *Sender)
{
    setFileName(DateTimePicker4, QStringLiteral("S%1.dat"), edcpM2, Sender);
}

void TfrmMain::loadSource(QLineEdit *edit, qv::StringGridView *grid)
{
    // Resetting to four columns first means every failure after this point leaves an empty source
    // grid.
    GridReset4(grid);
    // A name no path can hold fails here, after the reset and before any memo line.
    qv::checkPathCharacters(edit->text());
    // Loading resolves the name through dataLoadPath, while the "Set" check above looks under
    // dataTestPath.
    const QString path = qv::dataLoadPath(edit->text());
    Memo1->lines().add(path);
    if (qv::isDataFile(path)) {
        // The file is decoded into Memo1's lines, and the grid is filled from that buffer.
        LoadDatFile(path, Memo1);
        LoadStringGridFromMemo(grid, Memo1);
    } else {
        // A missing file is only noted in the hidden buffer; the grid stays reset.
        Memo1->lines().add(QStringLiteral("파일이 존재하지 않습니다: ") + path);
    }
}

void TfrmMain::Button4Click(QObject *)
{
    loadSource(edcp1, sgcp1);
}

void TfrmMain::Button5Click(QObject *)
{
    loadSource(edcp2, sgcp2);
}

void TfrmMain::Button11Click(QObject *)
{
    loadSource(edcpM1, sgcpM1);
}

void TfrmMain::Button13Click(QObject *)
{
    loadSource(edcpM2, sgcpM2);
}

void TfrmMain::Button25Click(QObject *)
{
    // Column counts match the column lists of placeControls: 4 for sources, 3 for new-stock grids,
    // 5 for increase grids and the total table.
    for (qv::StringGridView *g : {sgcp1, sgcp2, sgcpM1, sgcpM2}) {
        GridReset4(g);
    }
    GridReset3(sgTargetB1);
    GridReset5(sgTargetB2);
    GridReset3(sgTargetS1);
    GridReset5(sgTargetS2);
    GridReset5(sgTotalTarget);
}

void TfrmMain::Button24Click(QObject *)
{
    openOneStockWindow(this);
}

void TfrmMain::Button26Click(QObject *)
{
    openTopRealWindow(this);
}

// --- source grids

void TfrmMain::paintCodeRow(QPainter &Canvas, qv::StringGridView *grid, int ACol, int ARow,
                            const QRect &Rect, bool source)
{
    const qv::StringGrid &g = grid->grid();
    // The code typed into edStockCode is passed to the row paint functions as the searched code.
    const QString searched = edStockCode->text();
    // Source grids and comparison grids use different rules for choosing the colour of a row.
    const qv::RowPaint paint =
        source ? qv::sourceRowPaint(g, ARow, searched) : qv::targetRowPaint(g, ARow, searched);
    // Only the cell text is drawn, in the row's colour; the drawing state is not used.
    qv::StringGridView::drawCellText(Canvas, Rect, g.cell(ACol, ARow), colorOf(paint));
}

void TfrmMain::sgcp1DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                             qv::GridDrawState)
{
    paintCodeRow(Canvas, sgcp1, ACol, ARow, Rect, true);
}

void TfrmMain::sgcp2DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                             qv::GridDrawState)
{
    paintCodeRow(Canvas, sgcp2, ACol, ARow, Rect, true);
}

void TfrmMain::sgcpM1DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                              qv::GridDrawState)
{
    paintCodeRow(Canvas, sgcpM1, ACol, ARow, Rect, true);
}

void TfrmMain::sgcpM2DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                              qv::GridDrawState)
{
    paintCodeRow(Canvas, sgcpM2, ACol, ARow, Rect, true);
}

void TfrmMain::sgcp1SelectCell(int ACol, int ARow, bool &)
{
    // A click on the header row sorts the grid on the clicked column; CanSelect is left unchanged.
    if (ARow == 0) {
        SortHH(sgcp1, ACol);
    }
}

void TfrmMain::sgcp2SelectCell(int ACol, int ARow, bool &)
{
    if (ARow == 0) {
        SortHH(sgcp2, ACol);
    }
}

void TfrmMain::sgcpM1SelectCell(int ACol, int ARow, bool &)
{
    if (ARow == 0) {
        SortHH(sgcpM1, ACol);
    }
}

void TfrmMain::sgcpM2SelectCell(int ACol, int ARow, bool &)
{
    if (ARow == 0) {
        SortHH(sgcpM2, ACol);
    }
}

// The members below forward to qv functions, unwrapping a view into its grid or memo lines, so
// callers keep the event-handler style signatures.
void TfrmMain::LoadStringGridFromMemo(qv::StringGridView *Grid, qv::MemoView *MemoBox)
{
    qv::loadStringGridFromMemo(Grid->grid(), MemoBox->lines());
}

void TfrmMain::GridReset(qv::StringGridView *StringGrid)
{
    // The plain reset uses two columns, unlike the numbered variants below.
    qv::gridReset(StringGrid->grid(), 2);
}

void TfrmMain::GridReset3(qv::StringGridView *StringGrid)
{
    qv::gridReset(StringGrid->grid(), 3);
}

void TfrmMain::GridReset4(qv::StringGridView *StringGrid)
{
    qv::gridReset(StringGrid->grid(), 4);
}

void TfrmMain::GridReset5(qv::StringGridView *StringGrid)
{
    qv::gridReset(StringGrid->grid(), 5);
}

void TfrmMain::SortHH(qv::StringGridView *Grid, int Col)
{
    qv::sortHH(Grid->grid(), Col);
}

void TfrmMain::LoadFilesIntoMemo(const QString &DirPath, qv::MemoView *Memo)
{
    qv::loadFilesIntoMemo(DirPath, Memo->lines());
}

void TfrmMain::LoadStringGridFromFile(qv::StringGridView *Grid, const QString &FileName)
{
    qv::loadStringGridFromFile(Grid->grid(), FileName);
}

void TfrmMain::SaveStringGridToFile(qv::StringGridView *Grid, const QString &FileName)
{
    qv::saveStringGridToFile(Grid->grid(), FileName);
}

// --- minute data files

void TfrmMain::LoadDatFile(const QString &FilePath, qv::MemoLines &MemoBox)
{
    qv::loadDatFile(FilePath, MemoBox);
}

void TfrmMain::LoadDatFile(const QString &FilePath, qv::MemoView *MemoBox)
{
    qv::loadDatFile(FilePath, MemoBox->lines());
}

void TfrmMain::DecryptAndLoadFile(const QString &InputFile, QByteArray &OutputData)
{
    // Whatever the decrypted content is replaces all of OutputData.
    OutputData = qv::decryptAndLoadFile(InputFile);
}

int TfrmMain::PosEx(const QString &SubStr, const QString &S, int Offset)
{
    return qv::posEx(SubStr, S, Offset);
}

void TfrmMain::EncryptAndSaveFile(const QString &InputFile, const QString &OutputFile)
{
    qv::encryptAndSaveFile(InputFile, OutputFile);
}

void TfrmMain::ProcessCSVFiles(const QString &Directory)
{
    qv::processCSVFiles(Directory);
}

bool TfrmMain::IsFileInUse(const QString &FileName)
{
    return qv::isFileInUse(FileName);
}

void TfrmMain::DebugDecryptedData(const QByteArray &Data)
{
    qv::debugDecryptedData(Data);
}
