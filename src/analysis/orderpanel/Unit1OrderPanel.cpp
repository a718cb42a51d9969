// The analysis window's order panel: order entry, stock list, holdings,
// upper-limit settings, account and quote controls, all placed beyond the right
// and bottom edges of the client area. Only the price stepping of edPrice and
// the stock master load of Button16 are bound; every other control holds its
// caption and settings and nothing reads it.

#include "analysis/mainwindow/Unit1.h"
#include "analysis/orderpanel/pricetick.h"
#include "analysis/orderpanel/quotecolors.h"
#include "analysis/orderpanel/stockmaster.h"
#include "platform/inttext.h"
#include "platform/lineedit.h"
#include "platform/memoview.h"
#include "platform/messages.h"
#include "platform/qtmessagesink.h"
#include "platform/virtualkey.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

namespace
{

// The panel's top-left corner: right of and below the 1375 x 782 client area.
constexpr int kPanelLeft = 1400;
// Every control built through PanelBuilder::place is shifted by these two values, so a control at
// offset (60, 28) lands at (1460, 828) in the window. A radio from radio() skips the shift until
// place is called on it.
constexpr int kPanelTop = 800;

// Runs a key-down handler for every key press of the field it watches; the key
// goes on to the field unless the handler cleared it. An error the handler
// raises goes to the error box.
class KeyDownFilter : public QObject
{
public:
    using Handler = std::function<void(QObject *, quint16 &, Qt::KeyboardModifiers)>;

    // The filter is a child of the watched field, so it is deleted with that field. Presses start
    // reaching the handler as soon as the constructor has installed it.
    KeyDownFilter(QWidget *field, Handler handler) : QObject(field), m_handler(std::move(handler))
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Key releases and all other events pass through untouched.
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto *key = static_cast<QKeyEvent *>(event);
        // The Qt key and modifiers are converted to the virtual-key code the handler tests. The
        // handler may overwrite this local copy, and only its final value decides the outcome.
        quint16 code = qv::virtualKey(key->key(), key->modifiers());
        bool consumed = false;
        qv::guarded([&] {
            m_handler(watched, code, key->modifiers());
            // If the handler throws, this assignment is skipped, so consumed stays false and the
            // key still reaches the field.
            consumed = code == 0;
        });
        // Returning true stops the event, so the field never sees a key the handler set to 0.
        return consumed;
    }

private:
    Handler m_handler;
};

// Places the panel's controls at offsets from the panel's corner.
class PanelBuilder
{
public:
    explicit PanelBuilder(QWidget *parent) : m_parent(parent) {}

    // x and y are offsets from the panel corner. A hidden control is hidden here, and a visible
    // one is left as created, to show with its parent.
    template<typename W> W *place(W *w, int x, int y, int width, int height, bool visible)
    {
        w->setGeometry(kPanelLeft + x, kPanelTop + y, width, height);
        if (!visible) {
            w->hide();
        }
        return w;
    }

    // Edits are 24 pixels high and 80 wide unless a width is given.
    QLineEdit *edit(const QString &text, int x, int y, bool visible = true, int width = 80)
    {
        return place(new qv::LineEdit(text, m_parent), x, y, width, 24, visible);
    }
    // Buttons are 28 pixels high and 100 wide unless a width is given.
    QPushButton *button(const QString &caption, int x, int y, bool visible = true, int width = 100)
    {
        return place(new QPushButton(caption, m_parent), x, y, width, 28, visible);
    }
    // Labels are 20 pixels high and 100 wide unless a width is given.
    QLabel *label(const QString &caption, int x, int y, bool visible = true, int width = 100)
    {
        return place(new QLabel(caption, m_parent), x, y, width, 20, visible);
    }
    // A raised panel carrying a caption (the title rows over the grids).
    QLabel *titlePanel(const QString &caption, int x, int y, int width, bool visible = true)
    {
        QLabel *l = label(caption, x, y, visible, width);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Raised);
        return l;
    }
    qv::StringGridView *grid(int cols, int rows, int x, int y, bool visible, int width = 300,
                             int height = 120)
    {
        return place(new qv::StringGridView(m_parent, cols, rows), x, y, width, height, visible);
    }
    // Memos are 150 by 80 and start hidden.
    qv::MemoView *memo(int x, int y)
    {
        return place(new qv::MemoView(m_parent), x, y, 150, 80, false);
    }
    QComboBox *list(const QStringList &items, int selected, int x, int y, bool visible = true,
                    int width = 120)
    {
        auto *c = new QComboBox(m_parent);
        c->addItems(items);
        // The index is set after the items are added; -1 leaves no item chosen.
        c->setCurrentIndex(selected);
        return place(c, x, y, width, 24, visible);
    }
    // Unlike the other builders, radio positions in parent's own coordinates with no panel offset.
    // Radios on one parent form one exclusive group by Qt's default, which is why the panel's
    // radios are split between Panel39 and the window.
    QRadioButton *radio(const QString &caption, QWidget *parent, int x, int y, bool checked,
                        bool visible)
    {
        auto *r = new QRadioButton(caption, parent);
        r->setChecked(checked);
        r->setGeometry(x, y, 120, 20);
        if (!visible) {
            r->hide();
        }
        return r;
    }

private:
    QWidget *m_parent;
};

// The text is always made bold, and a pointSize of 0 keeps the current size. Both WindowText and
// ButtonText are set, so one call colours a label or a button.
void styleText(QWidget *w, const QColor &color, int pointSize = 0)
{
    QFont f = w->font();
    f.setBold(true);
    if (pointSize > 0) {
        f.setPointSize(pointSize);
    }
    w->setFont(f);
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::ButtonText, color);
    w->setPalette(pal);
}

// Titles of the grid columns, separated by runs of blanks as one caption.
QString titleRow(const QStringList &titles)
{
    return titles.join(QStringLiteral("     "));
}

// 10, 50, 100, 200, 300, 500, then 1,000 to 13,000 by 1,000, in units of 10,000 won.
QStringList upperLimitAmounts()
{
    // The list holds six small amounts plus thirteen thousands, 19 items in all. Index 15 is 1,000
    // + (15 - 6) × 1,000 = 10,000.
    QList<int> amounts{10, 50, 100, 200, 300, 500};
    for (int a = 1000; a <= 13000; a += 1000) {
        amounts << a;
    }
    // The English locale is used so thousands get commas, for example 13000 becomes "13,000",
    // whatever the system locale is.
    const QLocale english(QLocale::English);
    QStringList items;
    for (int a : amounts) {
        items << english.toString(a) + QStringLiteral(" 만원");
    }
    return items;
}

// value is 0xRRGGBB. QColor::fromRgb ignores the alpha byte, so a value with zero top bits still
// gives an opaque colour.
QColor rgb(quint32 value)
{
    return QColor::fromRgb(value);
}

// The quote grids' scheme: fill the cell, then draw its text with the right end
// one pixel left of the cell's right edge and the top 4 pixels below its top;
// a wider text is cut off at the left.
void drawRightAligned(QPainter &painter, const QRect &rect, const QString &text,
                      const QColor &background, const QColor &foreground)
{
    painter.fillRect(rect, background);
    // The clip is what cuts off the left part of text wider than the cell. It stays set on the
    // painter after the call returns.
    painter.setClipRect(rect);
    painter.setPen(foreground);
    const QFontMetrics fm = painter.fontMetrics();
    // For a cell at x = 100 that is 60 wide, with text 30 wide: x = 100 + 60 - 30 - 1 = 129, so
    // the text ends at 159, one pixel left of the cell's right edge at 160.
    const int x = rect.x() + rect.width() - fm.horizontalAdvance(text) - 1;
    // drawText takes a baseline, so adding the ascent puts the top of the glyphs 4 pixels below
    // the top of the cell.
    painter.drawText(QPoint(x, rect.y() + 4 + fm.ascent()), text);
}

} // namespace

void TfrmMain::createOrderPanel()
{
    // Every control is created as a child of the window and placed beyond its client area.
    PanelBuilder b(this);

    // Order entry.
    b.label(QStringLiteral("코드"), 0, 0, true, 60);
    edCode = b.edit(QString(), 60, 0);
    b.label(QStringLiteral("단가"), 0, 28, true, 60);
    edPrice = b.edit(QStringLiteral("0"), 60, 28);
    b.label(QStringLiteral("수량"), 0, 56, true, 60);
    edCnt = b.edit(QStringLiteral("0"), 60, 56);
    b.label(QStringLiteral("주문번호"), 0, 84, true, 60);
    edNum = b.edit(QString(), 60, 84);
    b.label(QStringLiteral("매수:2,매도:1"), 0, 112, true, 100);
    edBSGubun = b.edit(QStringLiteral("1"), 100, 112, true, 40);
    BitBtn1 = b.button(QStringLiteral("Buy"), 150, 0, true, 80);
    // Buy is drawn in red and Sell in blue, matching the text colours the fill grid uses for buys
    // and sells.
    styleText(BitBtn1, Qt::red);
    BitBtn2 = b.button(QStringLiteral("Sell"), 150, 30, true, 80);
    styleText(BitBtn2, Qt::blue);
    BitBtn3 = b.button(QStringLiteral("Cancel"), 150, 60, true, 80);
    BitBtn4 = b.button(QStringLiteral("매도일괄취소"), 150, 90);
    BitBtn5 = b.button(QStringLiteral("매수일괄취소"), 150, 120);
    BitBtn8 = b.button(QStringLiteral("하자"), 250, 0, true, 60);
    BitBtn9 = b.button(QStringLiteral("안해"), 250, 30, true, 60);
    BitBtn10 = b.button(QStringLiteral("내리기"), 250, 60, true, 60);
    BitBtn11 = b.button(QStringLiteral("올리기"), 250, 90, true, 60);
    Label15 = b.label(QStringLiteral("잔고"), 0, 140, true, 40);
    lbJuIn = b.label(QString(), 40, 140, true, 200);
    styleText(lbJuIn, Qt::red, 16);
    lbPer = b.label(QStringLiteral("lbPer"), 250, 140, false, 60);
    // edPriceKeyDown never clears the key, so each arrow press also reaches edPrice after its text
    // has been replaced.
    new KeyDownFilter(edPrice, [this](QObject *s, quint16 &key, Qt::KeyboardModifiers shift) {
        edPriceKeyDown(s, key, shift);
    });

    // Stock list.
    Label8 = b.label(QStringLiteral("종목코드"), 0, 180, true, 60);
    edJongCode = b.edit(QString(), 60, 180);
    Button9 = b.button(QStringLiteral("추가"), 150, 178, true, 60);
    Button7 = b.button(QStringLiteral("삭제"), 215, 178, true, 60);
    Button28 = b.button(QStringLiteral("종목추가 및 수정"), 280, 178, true, 120);
    btnNewSLoad = b.button(QStringLiteral("종목로드"), 405, 178, true, 80);
    Button16 = b.button(QStringLiteral("배치로드"), 490, 178, true, 80);
    // Button16 is the only button given a click handler. Errors raised while loading go through
    // connectGuarded, and the button itself is passed as the sender.
    qv::connectGuarded(Button16, &QPushButton::clicked, this, [this] { Button16Click(Button16); });
    Panel19 = b.titlePanel(
        titleRow({QStringLiteral("종목코드"), QStringLiteral("전종"), QStringLiteral("전일거래량"),
                  QStringLiteral("전일거대금"), QStringLiteral("기준가"), QStringLiteral("상한가"),
                  QStringLiteral("하한가"), QStringLiteral("7표준코드"),
                  QStringLiteral("8.한글명")}),
        0, 212, 640);
    // This one-row, ten-column grid sits just under the title row Panel19 at y 212.
    sgTotalStock = b.grid(10, 1, 0, 232, true, 640);
    // mmLoad is the hidden staging memo that Button16Click fills from Stock.txt before parsing.
    mmLoad = b.memo(650, 212);
    // sgB and sgs are sized by the stock master constants and stay hidden. loadStockMaster writes
    // into them.
    sgB = b.grid(qv::kStockMasterGridColumns, qv::kStockMasterGridRows, 650, 300, false);
    sgs = b.grid(qv::kStockMasterGridColumns, qv::kStockMasterGridRows, 650, 430, false);
    // Placeholder names: the list is shown but nothing reads it.
    cbBuMain = b.list({QStringLiteral("홍길동"), QStringLiteral("김철수"), QStringLiteral("이영희"),
                       QStringLiteral("박민수"), QStringLiteral("최지현"), QStringLiteral("정하늘"),
                       QStringLiteral("강바다")},
                      -1, 0, 360);
    edGiJun = b.edit(QString(), 130, 360, false);
    edStdCode = b.edit(QString(), 215, 360, false);

    // Unfilled orders and holdings.
    Label14 = b.label(QStringLiteral("미체결"), 0, 400, true, 60);
    Panel31 = b.titlePanel(
        titleRow({QStringLiteral("0.원주문번호"), QStringLiteral("1.표준코드"),
                  QStringLiteral("2.수량"), QStringLiteral("3.BS구분"), QStringLiteral("4.가격"),
                  QStringLiteral("5.단축코드"), QStringLiteral("6.BS한글")}),
        0, 420, 640);
    // The grid has seven columns, one for each title in Panel31 above it.
    sgMi = b.grid(7, 1, 0, 440, true, 640);
    bMiLoad = b.button(QStringLiteral("미체결가져오기"), 0, 564, true, 120);
    btMiChae = b.button(QStringLiteral("미체결정리"), 125, 564);
    bMiSave = b.button(QStringLiteral("미체결저장"), 230, 564);
    edJan = b.edit(QStringLiteral("0"), 0, 600);
    Button12 = b.button(QStringLiteral("잔고추가"), 85, 598, true, 80);
    Button29 = b.button(QStringLiteral("잔고로드"), 170, 598, true, 80);
    ChangGoS = b.button(QStringLiteral("창고저장"), 255, 598, true, 80);
    Button41 = b.button(QStringLiteral("수정"), 340, 598, true, 60);
    Panel32 = b.titlePanel(titleRow({QStringLiteral("0종목코드"), QStringLiteral("1수량"),
                                     QStringLiteral("2.오늘하한가"), QStringLiteral("3표준코드"),
                                     QStringLiteral("4종목명")}),
                           0, 632, 640);
    // The grid has five columns, matching the five titles of Panel32.
    sgDMAJango = b.grid(5, 1, 0, 652, true, 640);
    Panel40 =
        b.titlePanel(titleRow({QStringLiteral("0.주문체크"), QStringLiteral("1.코드"),
                               QStringLiteral("2.종목명"), QStringLiteral("3.잔고"),
                               QStringLiteral("4.청산셋팅"), QStringLiteral("5.청산수량"),
                               QStringLiteral("6.총매수금액"), QStringLiteral("7.총매수수량"),
                               QStringLiteral("8.매수가격"), QStringLiteral("9.불Sell"),
                               QStringLiteral("10.정적상따"), QStringLiteral("12.최소상따수량")}),
                     0, 776, 900);
    mmSaveMi = b.memo(650, 560);
    mmSaveJan = b.memo(810, 560);

    // Upper-limit buying settings.
    const int sx = 700;
    Label3 = b.label(QStringLiteral("기본상따주문금액"), sx, 0, true, 120);
    edBlue = b.edit(QStringLiteral("50000"), sx + 125, 0);
    Label16 = b.label(QStringLiteral("우선주상금액"), sx, 28, true, 120);
    edSang = b.edit(QStringLiteral("10"), sx + 125, 28);
    Label17 = b.label(QStringLiteral("기본정적상금액"), sx, 56, true, 120);
    edU = b.edit(QStringLiteral("10"), sx + 125, 56);
    Label1 = b.label(QStringLiteral("수량"), sx, 84, true, 120);
    styleText(Label1, QColor(0, 255, 0), 16);
    edViPrice = b.edit(QStringLiteral("0"), sx + 125, 84);
    edSTValue = b.edit(QStringLiteral("1000"), sx + 125, 112);
    edSecSang = b.edit(QStringLiteral("20000010"), sx + 125, 140);
    // Index 15 preselects the 10,000 entry, per the count in upperLimitAmounts.
    cbSang = b.list(upperLimitAmounts(), 15, sx + 210, 0);
    // Index 1 preselects the second of the three entries.
    cbJ_S = b.list({QStringLiteral("정적상따하기"), QStringLiteral("정적상따하지않기"),
                    QStringLiteral("무조건상따")},
                   1, sx + 210, 28);
    Button22 = b.button(QStringLiteral("기본상따,정적매매금액 적용"), sx, 170, true, 200);
    Button6 = b.button(QStringLiteral("2.청산적용"), sx + 205, 170);
    Button36 = b.button(QStringLiteral("상적용"), sx + 310, 170, true, 60);
    // The frame gets the panel offset (2100, 1000), and rbEd and rbCb are placed inside it at (4,
    // 4) and (130, 4). Having their own parent keeps them a group apart from the window's radios.
    Panel39 = b.place(new QFrame(this), sx, 200, 260, 30, true);
    Panel39->setFrameShape(QFrame::Panel);
    rbEd = b.radio(QStringLiteral("rbEd"), Panel39, 4, 4, true, true);
    rbCb = b.radio(QStringLiteral("rbCb"), Panel39, 130, 4, false, false);
    cbMedoCnt =
        b.list({QStringLiteral("1/3수량"), QStringLiteral("1/4수량"), QStringLiteral("1/5수량"),
                QStringLiteral("1/6수량"), QStringLiteral("1/7수량")},
               1, sx, 236, false);
    Button2 = b.button(QStringLiteral("1.청산셋팅교체"), sx, 264, false);
    Button8 = b.button(QStringLiteral("상따금액적용"), sx + 105, 264, false);
    Button27 = b.button(QStringLiteral("정적상따금액적용"), sx + 210, 264, false);
    Button31 = b.button(QStringLiteral("적용"), sx, 296, false);
    Button39 = b.button(QStringLiteral("정적10 셋팅"), sx + 105, 296, false);
    btLoad = b.button(QStringLiteral("Load"), sx + 210, 296, false);
    Label59 = b.label(QStringLiteral("상한가 최소수량"), sx, 328, false);
    edSangMinVal = b.edit(QStringLiteral("10"), sx + 105, 328, false);
    edStaticSangGijun = b.edit(QStringLiteral("90000000"), sx + 190, 328, false);
    edSangGiJun = b.edit(QStringLiteral("60000000"), sx + 275, 328, false);
    mmStaticList = b.memo(sx, 356);
    mmVI = b.memo(sx + 155, 356);

    // Brokerage account, all hidden. The account edits are left empty: nothing
    // reads them, and account numbers and passwords have no place in a program.
    const int ax = 1000;
    b.titlePanel(QStringLiteral("계좌번호"), ax, 0, 80, false);
    edGaeJa = b.edit(QString(), ax + 85, 0, false, 120);
    b.titlePanel(QStringLiteral("비밀번호"), ax, 28, 80, false);
    edGaeJaPswd = b.edit(QString(), ax + 85, 28, false, 120);
    b.label(QStringLiteral("아이디"), ax, 56, false, 80);
    ed_id = b.edit(QString(), ax + 85, 56, false, 120);
    b.label(QStringLiteral("비밀번호"), ax, 84, false, 80);
    ed_pswd = b.edit(QString(), ax + 85, 84, false, 120);
    b.label(QStringLiteral("인증비밀"), ax, 112, false, 80);
    ed_auth_pswd = b.edit(QString(), ax + 85, 112, false, 120);
    // Echo mode Password masks what is typed into these three fields.
    for (QLineEdit *e : {edGaeJaPswd, ed_pswd, ed_auth_pswd}) {
        e->setEchoMode(QLineEdit::Password);
    }
    Button40 = b.button(QStringLiteral("주문저장"), ax, 140, false);
    mmip = b.memo(ax, 172);
    mmrecvLogin = b.memo(ax + 155, 172);
    Button1 = b.button(QStringLiteral("1.로그인"), ax, 260);
    Button30 = b.button(QStringLiteral("비밀"), ax + 105, 260);

    // Quotes and fills.
    const int qx = 1350;
    // The quote grid has 4 columns and 20 rows. hoCellPaint shades rows 0-9 and rows 10 and up
    // differently.
    sgHo = b.grid(4, 20, qx, 0, false, 300, 480);
    sgChae = b.grid(3, 40, qx + 310, 0, false, 240, 480);
    sgBSHap = b.grid(2, 1, qx, 490, false, 140, 30);
    // With both scroll bars off, the 140 × 30 single-row grid shows only its cells.
    sgBSHap->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgBSHap->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgTradeStock = b.grid(24, 1, qx, 530, false, 600);
    b.label(QStringLiteral("예상체결가"), qx, 660, true, 90);
    edExperP = b.edit(QStringLiteral("0"), qx + 95, 660, false);
    b.label(QStringLiteral("예상체결수량"), qx, 688, true, 90);
    edExperV = b.edit(QStringLiteral("0"), qx + 95, 688, false);
    // These three share the window as parent, so they form one exclusive group in which rbOld
    // starts checked. They are made at (0, 0) and moved into the panel by place below.
    rbBuy = b.radio(QStringLiteral("매수"), this, 0, 0, false, false);
    rbSell = b.radio(QStringLiteral("매도"), this, 0, 0, false, false);
    rbOld = b.radio(QStringLiteral("매수매도 예전적용"), this, 0, 0, true, false);
    // place is called here because radio() adds no panel offset.
    b.place(rbBuy, qx, 720, 120, 20, false);
    b.place(rbSell, qx + 125, 720, 120, 20, false);
    b.place(rbOld, qx + 250, 720, 160, 20, false);

    // Other controls.
    const int ox = 1000;
    Button3 = b.button(QStringLiteral("Button3"), ox, 300);
    Button20 = b.button(QStringLiteral("소팅"), ox + 105, 300, false);
    Button42 = b.button(QStringLiteral("넣기"), ox, 332, false);
    Button43 = b.button(QStringLiteral("Button43"), ox + 105, 332, false);
    Edit1 = b.edit(QStringLiteral("Edit1"), ox, 364, false);
    Memo2 = b.memo(ox, 392);
    Memo3 = b.memo(ox + 155, 392);
    Memo4 = b.memo(ox, 476);
    mmMdata = b.memo(ox + 155, 476);
    mmUpdate = b.memo(ox, 560);
    sgDisp = b.grid(5, 3, ox, 644, false, 300, 90);
    sgDispM = b.grid(5, 3, ox + 310, 644, false, 300, 90);
    lbYaaa = b.label(QStringLiteral("lbYaaa"), ox, 740, false);
}

void TfrmMain::edPriceKeyDown(QObject *, quint16 &Key, Qt::KeyboardModifiers)
{
    // 38 and 40 are the Windows virtual-key codes for the Up and Down arrows. Every other key
    // returns at once.
    constexpr quint16 kUp = 38;
    constexpr quint16 kDown = 40;
    if (Key != kUp && Key != kDown) {
        return;
    }
    const qint64 price = qv::strToInt64(edPrice->text());
    const qv::PriceStep step = Key == kUp ? qv::PriceStep::Up : qv::PriceStep::Down;
    // For example, "2000" becomes "2005" on Up and "1999" on Down, because the Down tick at a band
    // boundary comes from the band below.
    edPrice->setText(QString::number(qv::steppedPrice(price, step)));
}

void TfrmMain::Button16Click(QObject *)
{
    // The memo is emptied first, then filled with the whole of Stock.txt from the process's
    // current directory rather than the program's own folder.
    mmLoad->lines().clear();
    mmLoad->lines().setText(
        qv::readTextFile(QDir::current().absoluteFilePath(QStringLiteral("Stock.txt"))));
    // loadStockMaster parses the memo's lines into sgB and sgs, so the read above must come first.
    qv::loadStockMaster(mmLoad->lines(), sgB->grid(), sgs->grid());
}

void TfrmMain::sgHoDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                            qv::GridDrawState)
{
    // The colours depend on the row's flags, and the draw state is ignored, so a selected cell
    // looks like any other.
    const qv::CellPaint paint = qv::hoCellPaint(sgHo->grid(), ACol, ARow);
    drawRightAligned(Canvas, Rect, sgHo->grid().cell(ACol, ARow), rgb(paint.background),
                     rgb(paint.text));
}

// The handler leaves the can-select flag as given, so every cell stays selectable.
void TfrmMain::sgHoSelectCell(int, int, bool &) {}

void TfrmMain::sgChaeDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                              qv::GridDrawState)
{
    // The text colour follows the row's column-3 value.
    const qv::CellPaint paint = qv::chaeCellPaint(sgChae->grid(), ACol, ARow);
    drawRightAligned(Canvas, Rect, sgChae->grid().cell(ACol, ARow), rgb(paint.background),
                     rgb(paint.text));
}

void TfrmMain::sgBSHapDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                               qv::GridDrawState State)
{
    // These defaults follow the grid palette's selection colours and apply only to columns that
    // bsHapCellPaint leaves alone.
    QColor background = State.selected ? sgBSHap->palette().highlight().color() : QColor(Qt::white);
    QColor text = State.selected ? sgBSHap->palette().highlightedText().color() : QColor(Qt::black);
    // Columns 0 and 1 get fixed colours even when selected.
    if (const std::optional<qv::CellPaint> paint = qv::bsHapCellPaint(ACol)) {
        background = rgb(paint->background);
        text = rgb(paint->text);
    }
    drawRightAligned(Canvas, Rect, sgBSHap->grid().cell(ACol, ARow), background, text);
}
