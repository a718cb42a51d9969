#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/stringgridview.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

class GridViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void viewFollowsGridChangesInOneRefresh();
    void everyPaintedCellGoesThroughTheDrawHandler();
    void selectHandlerCanRefuseTheSelection();
    void handlerErrorsReachTheErrorBox();
};

void GridViewTest::viewFollowsGridChangesInOneRefresh()
{
    qv::StringGridView view(nullptr, 4, 1);
    auto &g = view.grid();
    g.setRowCount(300);
    for (int r = 0; r < 300; ++r) {
        g.setCell(1, r, QString::number(r));
    }
    QCOMPARE(view.model()->rowCount(), 1); // not yet refreshed
    QTRY_COMPARE(view.model()->rowCount(), 300);
    QCOMPARE(view.model()->index(299, 1).data().toString(), QStringLiteral("299"));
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
    view.setDrawHandler([&](QPainter &p, int c, int r, const QRect &rect, qv::GridDrawState) {
        drawn.insert({c, r});
        qv::StringGridView::drawCellText(p, rect, view.grid().cell(c, r), Qt::red);
    });
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.viewport()->repaint();
    QTRY_COMPARE(drawn.size(), 6);
}

void GridViewTest::selectHandlerCanRefuseTheSelection()
{
    qv::StringGridView view(nullptr, 3, 3);
    QList<QPair<int, int>> asked;
    view.setSelectHandler([&](int c, int r, bool &can) {
        asked.append({c, r});
        can = r != 2;
    });
    view.setCurrentCell(1, 1);
    QCOMPARE(view.currentRow(), 1);
    view.setCurrentCell(0, 2);
    QCOMPARE(view.currentRow(), 1);
    QCOMPARE(view.currentCol(), 1);
    QCOMPARE(asked, (QList<QPair<int, int>>{{1, 1}, {0, 2}}));
}

void GridViewTest::handlerErrorsReachTheErrorBox()
{
    qv::MessageRecorder rec;
    qv::StringGridView view(nullptr, 2, 2);
    view.setSelectHandler([](int, int, bool &) { throw qv::Error("boom"); });
    view.setCurrentCell(1, 1);
    QCOMPARE(rec.errors(), QStringList{"boom"});
}

QTEST_MAIN(GridViewTest)
#include "tst_gridview.moc"
