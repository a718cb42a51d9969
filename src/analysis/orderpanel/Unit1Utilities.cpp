// Text utilities of the analysis window over the comparison report's line
// formats. Public members of the window that no control or routine calls.

#include "analysis/mainwindow/Unit1.h"
#include "analysis/orderpanel/reporttext.h"
#include "platform/memoview.h"

namespace
{

// Where mmResult lies: below the client area, left of the order panel.
constexpr QRect kResultMemoGeometry(0, 800, 400, 200);

} // namespace

void TfrmMain::createResultMemo()
{
    mmResult = new qv::MemoView(this);
    mmResult->setGeometry(kResultMemoGeometry);
    mmResult->setTabChangesFocus(true); // Tab moves on, as in the panel's other controls
}

void TfrmMain::SaveMemoDataToGrid(qv::MemoView *Memo, qv::StringGridView *Grid)
{
    qv::saveMemoDataToGrid(Memo->lines(), Grid->grid());
}

void TfrmMain::CompareMemoBoxes()
{
    qv::compareMemoBoxes(mmCompResult->lines(), mmCompResultM->lines(), mmResult->lines());
}

void TfrmMain::PopulateGridFromMemo(qv::MemoView *Memo, qv::StringGridView *StringGrid)
{
    qv::populateGridFromMemo(Memo->lines(), StringGrid->grid());
}

void TfrmMain::SortMemoByNumber(qv::MemoView *Memo)
{
    qv::sortMemoByNumber(Memo->lines());
}

void TfrmMain::SplitCodeAndName(const QString &Line, QString &Name, QString &Code)
{
    qv::splitCodeAndName(Line, Name, Code);
}

int TfrmMain::ExtractCount(const QString &Line)
{
    return qv::extractCount(Line);
}

int CompareByNumberDesc(qv::NumberedLines &List, int Index1, int Index2)
{
    return qv::compareByNumberDesc(List, Index1, Index2);
}
