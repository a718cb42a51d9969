// The analysis window's snapshot comparison: the "비교" buttons, the report
// memos and the target grids.
#include "Unit1.h"
#include "analysis/mainwindow/gridsort.h"
#include "platform/memoview.h"
#include "platform/messages.h"
#include "platform/virtualkey.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCursor>

// Buy-side comparison: the report in mmCompResult is rebuilt from sgcp1 against sgcp2, then parsed
// back into sgTargetB1 (new codes) and sgTargetB2 (raised counts).
void TfrmMain::Button10Click(QObject *)
{
    GridReset3(sgTargetB1);
    GridReset5(sgTargetB2);
    // PopulateGrids reads its rows from mmCompResult, so the report must be rebuilt first; in the
    // other order the grids would show the previous comparison.
    ProcessStringGrids();
    PopulateGrids(mmCompResult, sgTargetB1, sgTargetB2);
}

// Sell-side twin of Button10Click: sgcpM1 against sgcpM2, report in mmCompResultM, rows in
// sgTargetS1 and sgTargetS2.
void TfrmMain::Button14Click(QObject *)
{
    GridReset3(sgTargetS1);
    GridReset5(sgTargetS2);
    ProcessStringGridsM();
    PopulateGrids(mmCompResultM, sgTargetS1, sgTargetS2);
}

void TfrmMain::processSide(qv::StringGridView *source1, qv::StringGridView *source2, bool buySide)
{
    // The dictionaries live for this one comparison, whatever way it ends.
    struct Release {
        TfrmMain *w;
        ~Release()
        {
            w->DataMap1.reset();
            w->DataMap2.reset();
        }
    } release{this};
    // Both maps start empty for each run, and Release resets them even when loading or comparing
    // throws. CompareStockData and CompareStockDataM write a report only while both maps are
    // engaged, which happens only inside processSide.
    DataMap1.emplace();
    DataMap2.emplace();
    // source1 fills the map treated as the old snapshot and source2 the new one: the report lists
    // codes found only in the second and counts that grew from the first to the second.
    LoadStringGridDataToMap(source1, *DataMap1);
    LoadStringGridDataToMap(source2, *DataMap2);
    if (buySide) {
        CompareStockData();
    } else {
        CompareStockDataM();
    }
}

void TfrmMain::ProcessStringGrids()
{
    processSide(sgcp1, sgcp2, true);
}

void TfrmMain::ProcessStringGridsM()
{
    processSide(sgcpM1, sgcpM2, false);
}

void TfrmMain::LoadStringGridDataToMap(qv::StringGridView *aa, qv::StockMap &DataMap)
{
    qv::loadStringGridDataToMap(aa->grid(), DataMap);
}

void TfrmMain::CompareStockData()
{
    // Called outside processSide, both maps are empty optionals, so nothing is written and the
    // memo keeps its lines.
    if (DataMap1 && DataMap2) {
        qv::compareStockData(*DataMap1, *DataMap2, mmCompResult->lines());
    }
}

void TfrmMain::CompareStockDataM()
{
    if (DataMap1 && DataMap2) {
        qv::compareStockData(*DataMap1, *DataMap2, mmCompResultM->lines());
    }
}

void TfrmMain::PopulateGrids(qv::MemoView *Memo, qv::StringGridView *sgTarget1,
                             qv::StringGridView *sgTarget2)
{
    qv::populateGrids(Memo->lines(), sgTarget1->grid(), sgTarget2->grid());
}

// All four target grids paint through paintCodeRow with the flag false; the draw state is ignored.
void TfrmMain::sgTargetB1DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                                  qv::GridDrawState)
{
    paintCodeRow(Canvas, sgTargetB1, ACol, ARow, Rect, false);
}

void TfrmMain::sgTargetB2DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                                  qv::GridDrawState)
{
    paintCodeRow(Canvas, sgTargetB2, ACol, ARow, Rect, false);
}

void TfrmMain::sgTargetS1DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                                  qv::GridDrawState)
{
    paintCodeRow(Canvas, sgTargetS1, ACol, ARow, Rect, false);
}

void TfrmMain::sgTargetS2DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                                  qv::GridDrawState)
{
    paintCodeRow(Canvas, sgTargetS2, ACol, ARow, Rect, false);
}

void TfrmMain::sgTargetB1SelectCell(int ACol, int ARow, bool &)
{
    // Only a click on the title row (row 0) acts, sorting that grid by the clicked column; clicks
    // on data rows do nothing here.
    if (ARow == 0) {
        SortHH(sgTargetB1, ACol);
    }
}

void TfrmMain::sgTargetB2SelectCell(int ACol, int ARow, bool &)
{
    if (ARow == 0) {
        SortHH(sgTargetB2, ACol);
    }
}

void TfrmMain::sgTargetS1SelectCell(int ACol, int ARow, bool &)
{
    if (ARow == 0) {
        SortHH(sgTargetS1, ACol);
    }
}

void TfrmMain::sgTargetS2SelectCell(int ACol, int ARow, bool &)
{
    if (ARow == 0) {
        SortHH(sgTargetS2, ACol);
    }
}

// --- the report memos: nothing is copied out of them

void TfrmMain::collapseSelection(QObject *memo)
{
    if (auto *m = qobject_cast<qv::MemoView *>(memo)) {
        // Moving the cursor to the selection start with no anchor empties the selection, so
        // nothing stays selected to copy; a sender that is not a MemoView is ignored.
        QTextCursor c = m->textCursor();
        c.setPosition(c.selectionStart());
        m->setTextCursor(c);
    }
}

void TfrmMain::mmCompResultKeyDown(QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift)
{
    // The modifiers must equal Control alone, so Control with Shift or Alt does not match. On a
    // match the selection is collapsed and Key is set to 0, which eventFilter reads as a consumed
    // key.
    if (Shift == Qt::ControlModifier && Key == 67) {
        collapseSelection(Sender);
        Key = 0;
    }
}

void TfrmMain::mmCompResultMKeyDown(QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift)
{
    mmCompResultKeyDown(Sender, Key, Shift);
}

void TfrmMain::mmCompResultMouseDown(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers,
                                     int, int)
{
    // Any right-button press collapses the selection before the memo receives the press.
    if (Button == Qt::RightButton) {
        collapseSelection(Sender);
    }
}

void TfrmMain::mmCompResultMMouseDown(QObject *Sender, Qt::MouseButton Button,
                                      Qt::KeyboardModifiers Shift, int X, int Y)
{
    mmCompResultMouseDown(Sender, Button, Shift, X, Y);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Catches key and mouse presses for the two report memos and routes each to that memo's
    // handler. Other watched objects fall straight through to the base filter.
    qv::MemoView *memo = nullptr;
    for (qv::MemoView *m : {mmCompResult, mmCompResultM}) {
        // Both the memo and its viewport are matched, because a scroll area's mouse presses are
        // delivered to its viewport widget.
        if (watched == m || watched == m->viewport()) {
            memo = m;
        }
    }
    if (!memo) {
        return QWidget::eventFilter(watched, event);
    }
    const bool buy = memo == mmCompResult;
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        quint16 code = qv::virtualKey(key->key(), key->modifiers());
        bool consumed = false;
        qv::guarded([&] {
            if (buy) {
                mmCompResultKeyDown(memo, code, key->modifiers());
            } else {
                mmCompResultMKeyDown(memo, code, key->modifiers());
            }
            // A handler that zeroed the code has taken the key; returning true then keeps it from
            // reaching the memo.
            consumed = code == 0;
        });
        return consumed;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint p = mouse->position().toPoint();
        qv::guarded([&] {
            if (buy) {
                mmCompResultMouseDown(memo, mouse->button(), mouse->modifiers(), p.x(), p.y());
            } else {
                mmCompResultMMouseDown(memo, mouse->button(), mouse->modifiers(), p.x(), p.y());
            }
        });
    }
    // Mouse presses are never consumed: after the handler runs, the memo still receives the press.
    return QWidget::eventFilter(watched, event);
}
