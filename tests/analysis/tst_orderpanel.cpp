/*
 * Checks the order panel of the main window TfrmMain through simulated keys, clicks and painting.
 * The panel's controls sit outside the visible client area, yet they keep their starting texts,
 * their place in the tab order and their handlers. init gives each test a fresh sandbox, message
 * recorder and window, and cleanup tears them down. The tests read errors from the recorder. Load
 * tests write Stock.txt into the sandbox from fixed-width lines built by record, then click
 * Button16, which fills the memo mmLoad and the hidden grids sgB and sgs.
 */
#include "analysis/mainwindow/Unit1.h"
#include "platform/memoview.h"
#include "platform/messages.h"
#include "testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTest>
#include <QThreadPool>

namespace
{

// The window's size must equal this rectangle, and every panel control must map outside it, so no
// panel control shows on a window of this size.
const QRect kClientArea(0, 0, 1375, 782);

// A "Stock.txt" record: code, previous close, row number and market flag; the
// other fields filled with fixed values.
QString record(const QString &code, const QString &close, const QString &row, QChar market = u'K')
{
    // Field widths: code 6, close 9, volume 12, value 18, base, upper and lower 9 each, standard
    // code 12, the market flag at offset 84, row 8, 17 blanks, name 40 and 16 blanks, 166
    // characters in all. leftJustified pads but does not cut, so a longer argument shifts every
    // later field. A row of "12" becomes "12" plus six blanks, which is the text the bad-row error
    // quotes.
    return code.leftJustified(6) + close.leftJustified(9) + QStringLiteral("000000001000") +
           QStringLiteral("000000000000500000") + QStringLiteral("000010000") +
           QStringLiteral("000013000") + QStringLiteral("000007000") +
           QStringLiteral("KR7000000001") + market + row.leftJustified(8) + QString(17, u' ') +
           QStringLiteral("종목").leftJustified(40) + QString(16, u' ');
}

// Lines are joined with CR LF and get no trailing line break, so the four lines of the load test
// come back as four memo lines.
void writeStockFile(const qvtest::Sandbox &box, const QStringList &lines)
{
    // Without a byte order mark the file is read in the legacy code page (CP949).
    QStringEncoder cp949("windows-949");
    qvtest::writeFile(box.filePath(QStringLiteral("Stock.txt")), cp949.encode(lines.join("\r\n")));
}

// Used to check placement, tab order and inert buttons. A control added to the panel belongs here,
// and a new push button changes the count of 36 in inertButtonsDoNothing.
QList<QWidget *> panelControls(TfrmMain &w)
{
    return {w.edCode,       w.edPrice,      w.edCnt,        w.edNum,
            w.edBSGubun,    w.BitBtn1,      w.BitBtn2,      w.BitBtn3,
            w.BitBtn4,      w.BitBtn5,      w.BitBtn8,      w.BitBtn9,
            w.BitBtn10,     w.BitBtn11,     w.Label15,      w.lbJuIn,
            w.lbPer,        w.Label8,       w.edJongCode,   w.Button9,
            w.Button7,      w.Button28,     w.btnNewSLoad,  w.Button16,
            w.Panel19,      w.sgTotalStock, w.mmLoad,       w.sgB,
            w.sgs,          w.cbBuMain,     w.edGiJun,      w.edStdCode,
            w.Label14,      w.sgMi,         w.Panel31,      w.bMiLoad,
            w.btMiChae,     w.bMiSave,      w.edJan,        w.Button12,
            w.Button29,     w.ChangGoS,     w.Button41,     w.sgDMAJango,
            w.Panel32,      w.Panel40,      w.mmSaveMi,     w.mmSaveJan,
            w.Label3,       w.Label16,      w.Label17,      w.Label1,
            w.edBlue,       w.edSang,       w.edU,          w.edViPrice,
            w.edSTValue,    w.edSecSang,    w.cbSang,       w.cbJ_S,
            w.Button22,     w.Button6,      w.Button36,     w.Panel39,
            w.rbEd,         w.rbCb,         w.cbMedoCnt,    w.Button2,
            w.Button8,      w.Button27,     w.Button31,     w.Button39,
            w.btLoad,       w.Label59,      w.edSangMinVal, w.edStaticSangGijun,
            w.edSangGiJun,  w.mmStaticList, w.mmVI,         w.edGaeJa,
            w.edGaeJaPswd,  w.ed_id,        w.ed_pswd,      w.ed_auth_pswd,
            w.Button40,     w.mmip,         w.mmrecvLogin,  w.Button1,
            w.Button30,     w.sgHo,         w.sgChae,       w.sgBSHap,
            w.sgTradeStock, w.edExperP,     w.edExperV,     w.rbBuy,
            w.rbSell,       w.rbOld,        w.Button3,      w.Button20,
            w.Button42,     w.Button43,     w.Edit1,        w.Memo2,
            w.Memo3,        w.Memo4,        w.mmMdata,      w.mmUpdate,
            w.sgDisp,       w.sgDispM,      w.lbYaaa};
}

} // namespace

class OrderPanelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void panelLiesWhollyOutsideTheClientArea();
    void controlsStartWithTheirTextsAndSettings();
    void tabReachesEdPriceAndButton16AheadOfTheScreen();
    void inertButtonsDoNothing();

    void arrowKeysStepThePrice_data();
    void arrowKeysStepThePrice();
    void printableCharactersAreTypedNotStepped_data();
    void printableCharactersAreTypedNotStepped();
    void nonIntegerPriceShowsTheConversionErrorAndKeepsTheText_data();
    void nonIntegerPriceShowsTheConversionErrorAndKeepsTheText();

    void stockMasterLoadFillsTheHiddenGrids();
    void missingStockFileShowsTheOpenErrorAndKeepsTheGrids();
    void badRowNumberShowsTheErrorAndKeepsEarlierRecords();
    void secondLoadKeepsRowsItDoesNotName();

    void quoteGridHandlersPaintOnlyWhenRun();

private:
    // init creates all three anew for each test function.
    std::unique_ptr<qvtest::Sandbox> m_box;
    std::unique_ptr<qv::MessageRecorder> m_messages;
    std::unique_ptr<TfrmMain> m_w;
};

void OrderPanelTest::init()
{
    m_box = std::make_unique<qvtest::Sandbox>(qvtest::today(10, 5, 30));
    m_messages = std::make_unique<qv::MessageRecorder>();
    m_w = std::make_unique<TfrmMain>();
    // An empty terminate handler, so a terminate call from the window does nothing during the
    // test.
    m_w->setTerminateHandler([] {});
}

void OrderPanelTest::cleanup()
{
    // The window goes first. Pooled tasks are then waited for and pending events delivered, so any
    // work the window started still finds the recorder and sandbox alive.
    m_w.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    m_messages.reset();
    m_box.reset();
}

void OrderPanelTest::panelLiesWhollyOutsideTheClientArea()
{
    TfrmMain &w = *m_w;
    // Only at exactly this size do the intersection checks below prove the panel is off screen.
    QCOMPARE(w.size(), kClientArea.size());
    for (QWidget *c : panelControls(w)) {
        QVERIFY(c);
        const QRect onWindow(c->mapTo(&w, QPoint(0, 0)), c->size());
        // Each control's rectangle, mapped to window coordinates, must not overlap the client
        // area. On failure the message names the control's class.
        QVERIFY2(!onWindow.intersects(kClientArea), qPrintable(c->metaObject()->className()));
    }
    // mmResult is not in the panel list but must also lie off screen.
    const QRect result(w.mmResult->mapTo(&w, QPoint(0, 0)), w.mmResult->size());
    QVERIFY(!result.intersects(kClientArea));
}

void OrderPanelTest::controlsStartWithTheirTextsAndSettings()
{
    TfrmMain &w = *m_w;
    QCOMPARE(w.edPrice->text(), QStringLiteral("0"));
    QCOMPARE(w.edBSGubun->text(), QStringLiteral("1"));
    QCOMPARE(w.edSecSang->text(), QStringLiteral("20000010"));
    QCOMPARE(w.Button16->text(), QStringLiteral("배치로드"));
    QCOMPARE(w.cbSang->count(), 19);
    QCOMPARE(w.cbSang->itemText(0), QStringLiteral("10 만원"));
    QCOMPARE(w.cbSang->itemText(6), QStringLiteral("1,000 만원"));
    QCOMPARE(w.cbSang->itemText(18), QStringLiteral("13,000 만원"));
    QCOMPARE(w.cbSang->currentText(), QStringLiteral("10,000 만원"));
    QCOMPARE(w.cbJ_S->currentText(), QStringLiteral("정적상따하지않기"));
    QCOMPARE(w.cbMedoCnt->currentText(), QStringLiteral("1/4수량"));
    QCOMPARE(w.cbBuMain->count(), 7);
    // The combo box has seven items, but none is selected at start.
    QCOMPARE(w.cbBuMain->currentIndex(), -1);
    QVERIFY(w.rbOld->isChecked() && w.rbEd->isChecked() && !w.rbCb->isChecked());
    for (QLineEdit *e : {w.edGaeJa, w.edGaeJaPswd, w.ed_id, w.ed_pswd, w.ed_auth_pswd}) {
        QVERIFY(e->text().isEmpty());
        QVERIFY(e->isHidden());
    }
    for (qv::StringGridView *g : {w.sgB, w.sgs}) {
        QCOMPARE(g->grid().colCount(), 100);
        QCOMPARE(g->grid().rowCount(), 10000);
        QVERIFY(g->isHidden());
    }
    QCOMPARE(w.sgHo->grid().colCount(), 4);
    QCOMPARE(w.sgHo->grid().rowCount(), 20);
    QCOMPARE(w.sgChae->grid().rowCount(), 40);
    QVERIFY(!w.Button1->isHidden() && !w.Button30->isHidden() && !w.edPrice->isHidden());
}

void OrderPanelTest::tabReachesEdPriceAndButton16AheadOfTheScreen()
{
    TfrmMain &w = *m_w;
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QList<QWidget *> panel = panelControls(w);
    QWidget *first = w.focusWidget();
    QVERIFY(first);
    QVERIFY(panel.contains(first)); // the window opens with the focus in the panel

    // Tab from the first control up to the first control on screen. On the way,
    // the focused edPrice steps with the arrow keys and Button16 takes the space
    // bar, although neither is seen.
    QList<QWidget *> reached{first};
    // Capped at 200 tab presses, so a chain that never reaches edStockCode fails the check below
    // instead of looping.
    for (int i = 0; i < 200 && reached.last() != w.edStockCode; ++i) {
        QWidget *focused = QApplication::focusWidget();
        // Up on "0" gives "1", since prices below 2000 step by 1. A second visit to edPrice would
        // show "2" and fail, so edPrice must be reached once.
        if (focused == w.edPrice) {
            QTest::keyClick(focused, Qt::Key_Up);
            QCOMPARE(w.edPrice->text(), QStringLiteral("1"));
        } else if (focused == w.Button16) {
            // Space clicks the button and starts a load. The sandbox has no Stock.txt, so one open
            // error is expected, and a second visit would make two.
            QTest::keyClick(focused, Qt::Key_Space);
            QCOMPARE(m_messages->errors().size(), 1); // no Stock.txt here
            QVERIFY(m_messages->errors().first().startsWith(QStringLiteral("Cannot open file")));
        }
        QTest::keyClick(focused, Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    QCOMPARE(reached.last(), w.edStockCode);
    reached.removeLast();
    QVERIFY(reached.contains(w.edPrice));
    QVERIFY(reached.contains(w.Button16));
    for (QWidget *f : reached) {
        // A widget whose parent is in the list also counts, since focus can rest on a child of a
        // panel control.
        QVERIFY(panel.contains(f) || panel.contains(f->parentWidget()));
        QVERIFY(!f->isHidden());
    }
}

void OrderPanelTest::inertButtonsDoNothing()
{
    TfrmMain &w = *m_w;
    int clicked = 0;
    for (QWidget *c : panelControls(w)) {
        auto *b = qobject_cast<QPushButton *>(c);
        // Button16 is skipped because it loads Stock.txt. qobject_cast leaves out the controls
        // that are not push buttons.
        if (b && b != w.Button16) {
            b->click();
            ++clicked;
        }
    }
    QCOMPARE(clicked, 36);
    // No button may log a message, fill mmLoad or change edPrice's starting "0".
    QVERIFY(m_messages->entries().isEmpty());
    QVERIFY(w.mmLoad->lines().isEmpty());
    QCOMPARE(w.edPrice->text(), QStringLiteral("0"));
}

void OrderPanelTest::arrowKeysStepThePrice_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");

    const int none = Qt::NoModifier;
    // From 2000 upward the step is 5 and below it 1, so "2000" goes up to "2005" but down to
    // "1999". Likewise "500001" goes down by 1000 to "499001".
    QTest::newRow("down 2000") << "2000" << int(Qt::Key_Down) << none << "1999";
    QTest::newRow("up 1999") << "1999" << int(Qt::Key_Up) << none << "2000";
    QTest::newRow("up 2000") << "2000" << int(Qt::Key_Up) << none << "2005";
    QTest::newRow("down 2005") << "2005" << int(Qt::Key_Down) << none << "2000";
    QTest::newRow("down 200000") << "200000" << int(Qt::Key_Down) << none << "199900";
    QTest::newRow("up 200000") << "200000" << int(Qt::Key_Up) << none << "200500";
    QTest::newRow("down 500001") << "500001" << int(Qt::Key_Down) << none << "499001";
    QTest::newRow("down 0") << "0" << int(Qt::Key_Down) << none << "-1";
    QTest::newRow("down -1") << "-1" << int(Qt::Key_Down) << none << "-2";
    QTest::newRow("up 2003") << "2003" << int(Qt::Key_Up) << none << "2008";
    // Leading blanks and a plus sign are accepted: 5000 steps down by 5 to 4995.
    QTest::newRow("leading blanks and sign") << "  +5000" << int(Qt::Key_Down) << none << "4995";
    // Shift and Control leave the step unchanged.
    QTest::newRow("shift up") << "2000" << int(Qt::Key_Up) << int(Qt::ShiftModifier) << "2005";
    QTest::newRow("ctrl down") << "5000" << int(Qt::Key_Down) << int(Qt::ControlModifier) << "4995";
    // Other keys leave the text alone, and PageDown on unparsable text logs no error, so only Up
    // and Down parse the text.
    QTest::newRow("left arrow") << "2000" << int(Qt::Key_Left) << none << "2000";
    QTest::newRow("F2") << "2000" << int(Qt::Key_F2) << none << "2000";
    QTest::newRow("other key on bad text") << "12a" << int(Qt::Key_PageDown) << none << "12a";
}

void OrderPanelTest::arrowKeysStepThePrice()
{
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    m_w->edPrice->setText(text);
    QTest::keyClick(m_w->edPrice, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_w->edPrice->text(), expected);
    // No row may log an error, including the rows that leave the text unchanged.
    QVERIFY(m_messages->entries().isEmpty());
}

void OrderPanelTest::printableCharactersAreTypedNotStepped_data()
{
    // Characters whose Qt key codes are also virtual keys of other keys: the
    // arrows (37-40), the paging and editing keys (33-36, 41-47), the Windows
    // and application keys (91-95), the keypad (96-111), F-keys (112-127) and
    // the OEM keys (0xBA-0xDF).
    QTest::addColumn<QChar>("ch");
    const QString collide = QStringLiteral("%&'(!\"#$)*+,-./[\\]^_`{|}~");
    for (QChar ch : collide) {
        QTest::addRow("%s", QString(ch).toUtf8().constData()) << ch;
    }
    for (char16_t ch :
         {u'\u00BA', u'\u00BB', u'\u00BC', u'\u00BF', u'\u00C0', u'\u00DB', u'\u00DE'}) {
        QTest::addRow("U+%04X", unsigned(ch)) << QChar(ch);
    }
}

void OrderPanelTest::printableCharactersAreTypedNotStepped()
{
    QFETCH(QChar, ch);
    // Shift goes with the characters of this set and not with the others, so each event carries
    // the modifier the character is typed with.
    const bool shifted = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?").contains(ch);
    m_w->edPrice->setText(QStringLiteral("2000"));
    // Moves the cursor to the end without selecting, so the typed character is appended.
    m_w->edPrice->end(false);
    // The key code is the character's upper-case code point, the value that overlaps a virtual
    // key. The key's text is the character itself, which edPrice must insert instead of stepping
    // the price.
    QTest::sendKeyEvent(QTest::Click, m_w->edPrice, Qt::Key(ch.toUpper().unicode()), QString(ch),
                        shifted ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(m_w->edPrice->text(), QStringLiteral("2000") + ch);
    QVERIFY(m_messages->entries().isEmpty());
}

void OrderPanelTest::nonIntegerPriceShowsTheConversionErrorAndKeepsTheText_data()
{
    QTest::addColumn<QString>("text");
    // Each of these texts fails the integer conversion.
    QTest::newRow("empty") << QString();
    QTest::newRow("12a") << QStringLiteral("12a");
    QTest::newRow("trailing blank") << QStringLiteral("12 ");
    QTest::newRow("thousands separator") << QStringLiteral("2,000");
}

void OrderPanelTest::nonIntegerPriceShowsTheConversionErrorAndKeepsTheText()
{
    QFETCH(QString, text);
    m_w->edPrice->setText(text);
    // Up and Down each log the same error and keep the text, so two identical messages are
    // expected.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
        QTest::keyClick(m_w->edPrice, key);
        QCOMPARE(m_w->edPrice->text(), text);
    }
    const QString error = QStringLiteral("'%1' is not a valid integer value").arg(text);
    QCOMPARE(m_messages->errors(), QStringList({error, error}));
}

void OrderPanelTest::stockMasterLoadFillsTheHiddenGrids()
{
    TfrmMain &w = *m_w;
    // Row 12 gets a K record in sgB and a k record in sgs. The Q record and the 50-character line
    // have no K or k at offset 84, so they are skipped and row 13 stays empty.
    writeStockFile(*m_box, {record("005930", "000012340", "00000012"),
                            record("000660", "", "00000012", u'k'),
                            record("999999", "1", "00000013", u'Q'), QString(50, u'K')});
    w.Button16->click();
    QVERIFY(m_messages->entries().isEmpty());
    // mmLoad holds every line of the file, skipped ones included.
    QCOMPARE(w.mmLoad->lines().count(), 4);
    QCOMPARE(w.sgB->grid().cell(0, 12), QStringLiteral("005930"));
    // The close "000012340" is converted to an integer, so the leading zeros go and "12340"
    // remains. In sgs the empty close becomes "0".
    QCOMPARE(w.sgB->grid().cell(1, 12), QStringLiteral("12340"));
    QCOMPARE(w.sgB->grid().cell(8, 12), QStringLiteral("종목"));
    QCOMPARE(w.sgs->grid().cell(0, 12), QStringLiteral("000660"));
    QCOMPARE(w.sgs->grid().cell(1, 12), QStringLiteral("0"));
    QCOMPARE(w.sgB->grid().cell(0, 13), QString());
    QCOMPARE(w.sgs->grid().cell(0, 13), QString());
}

void OrderPanelTest::missingStockFileShowsTheOpenErrorAndKeepsTheGrids()
{
    TfrmMain &w = *m_w;
    writeStockFile(*m_box, {record("005930", "1", "00000001")});
    w.Button16->click();
    // The second load finds no file. It logs one error naming the absolute path inside the sandbox
    // and leaves mmLoad empty, while row 1 of sgB from the first load stays.
    QVERIFY(QFile::remove(m_box->filePath(QStringLiteral("Stock.txt"))));
    w.Button16->click();
    const QString path = QDir(m_box->path()).absoluteFilePath(QStringLiteral("Stock.txt"));
    QCOMPARE(m_messages->errors(),
             QStringList(
                 QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(path)));
    QVERIFY(w.mmLoad->lines().isEmpty());
    QCOMPARE(w.sgB->grid().cell(0, 1), QStringLiteral("005930"));
}

void OrderPanelTest::badRowNumberShowsTheErrorAndKeepsEarlierRecords()
{
    TfrmMain &w = *m_w;
    writeStockFile(*m_box, {record("000001", "1", "00000001"), record("000002", "2", "12"),
                            record("000003", "3", "00000003")});
    w.Button16->click();
    // The second record's row "12" padded to eight characters is not an integer, so the load stops
    // there. Row 1 is kept, and neither row 12 nor the third record's row 3 is written, yet mmLoad
    // holds all three lines.
    QCOMPARE(m_messages->errors(),
             QStringList(QStringLiteral("'12      ' is not a valid integer value")));
    QCOMPARE(w.sgB->grid().cell(0, 1), QStringLiteral("000001"));
    QCOMPARE(w.sgB->grid().cell(0, 12), QString());
    QCOMPARE(w.sgB->grid().cell(0, 3), QString());
    QCOMPARE(w.mmLoad->lines().count(), 3);
}

void OrderPanelTest::secondLoadKeepsRowsItDoesNotName()
{
    TfrmMain &w = *m_w;
    writeStockFile(*m_box, {record("000007", "7", "00000007"), record("000008", "8", "00000008")});
    w.Button16->click();
    // The second file names row 8 only.
    writeStockFile(*m_box, {record("111118", "18", "00000008")});
    QElapsedTimer t;
    t.start();
    w.Button16->click();
    // The second load must finish within a second.
    QVERIFY(t.elapsed() < 1000);
    QVERIFY(m_messages->entries().isEmpty());
    // Row 7, not named again, keeps the first load's values, while row 8 is overwritten. mmLoad
    // holds only the second file's single line.
    QCOMPARE(w.sgB->grid().cell(0, 7), QStringLiteral("000007"));
    QCOMPARE(w.sgB->grid().cell(1, 7), QStringLiteral("7"));
    QCOMPARE(w.sgB->grid().cell(0, 8), QStringLiteral("111118"));
    QCOMPARE(w.mmLoad->lines().count(), 1);
}

void OrderPanelTest::quoteGridHandlersPaintOnlyWhenRun()
{
    TfrmMain &w = *m_w;
    // Column 10 of a row holds its flag. "-1" on row 3 gives the light blue cell with blue text
    // checked below.
    w.sgHo->grid().setCell(2, 3, QStringLiteral("12345"));
    w.sgHo->grid().setCell(10, 3, QStringLiteral("-1"));
    const QRect rect(0, 0, 120, 24);

    // Run on its grid: blue text on light blue, right-aligned.
    QImage image(rect.size(), QImage::Format_RGB32);
    {
        QPainter p(&image);
        w.sgHoDrawCell(p, 2, 3, rect, {true, true});
    }
    // (209, 234, 252) is the light blue fill. Opposite corners are checked so the whole rectangle
    // is known to be filled.
    QCOMPARE(image.pixelColor(0, 0), QColor(209, 234, 252));
    QCOMPARE(image.pixelColor(rect.right(), rect.bottom()), QColor(209, 234, 252));
    int minX = rect.width();
    int maxX = -1;
    int minY = rect.height();
    for (int y = 0; y < rect.height(); ++y) {
        for (int x = 0; x < rect.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The fill's red of 209 fails this test, so only pixels of the blue text are counted.
            if (c.blue() > 200 && c.red() < 150) { // the text's blue ink
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
            }
        }
    }
    // Right alignment: the rightmost ink falls 2 to 6 pixels inside the right edge, at 114 to 118
    // for a 120-pixel cell.
    QVERIFY2(maxX >= rect.width() - 6 && maxX <= rect.width() - 2,
             qPrintable(QString::number(maxX)));
    // The text starts in the right half and at least 4 pixels below the top.
    QVERIFY(minX > rect.width() / 2);
    QVERIFY(minY >= 4);

    // The grid itself never runs it: its own painting stays plain white.
    QImage plain(rect.size(), QImage::Format_RGB32);
    {
        QPainter p(&plain);
        // The grid's own paintCell with default options must leave the cell white.
        w.sgHo->paintCell(p, 2, 3, rect, {});
    }
    QCOMPARE(plain.pixelColor(0, 0), QColor(Qt::white));

    bool canSelect = false;
    // The select handler refuses cell (1, 1).
    w.sgHoSelectCell(1, 1, canSelect);
    QVERIFY(!canSelect);
}

QTEST_MAIN(OrderPanelTest)
#include "tst_orderpanel.moc"
