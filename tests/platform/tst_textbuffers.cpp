#include "platform/memolines.h"
#include "platform/stringgrid.h"

#include <QTest>

class TextBuffersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void memoSplitsWholeText_data();
    void memoSplitsWholeText();
    void memoAddAppendsAndTextJoinsWithCrLf();

    void gridKeepsAtLeastOneRowAndColumn();
    void gridKeepsCellsBeyondItsCounts();
    void gridExchangeMovesVisibleColumnsOnly();
    void gridClearVisibleLeavesHiddenCells();
};

void TextBuffersTest::memoSplitsWholeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("one line") << "A" << QStringList{"A"};
    QTest::newRow("crlf final break") << "A\r\nB\r\n" << QStringList{"A", "B"};
    QTest::newRow("one empty line kept") << "A\r\n\r\n" << QStringList{"A", ""};
    QTest::newRow("lone cr and lf") << "A\rB\nC" << QStringList{"A", "B", "C"};
    QTest::newRow("lf cr is two breaks") << "A\n\rB" << QStringList{"A", "", "B"};
    QTest::newRow("break only") << "\r\n" << QStringList{""};
    QTest::newRow("leading break") << "\nA" << QStringList{"", "A"};
}

void TextBuffersTest::memoSplitsWholeText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    qv::MemoLines memo;
    memo.add("old");
    memo.setText(text);
    QCOMPARE(memo.toStringList(), lines);
    QCOMPARE(memo.count(), lines.size());
}

void TextBuffersTest::memoAddAppendsAndTextJoinsWithCrLf()
{
    qv::MemoLines memo;
    memo.setText("a\nb");
    memo.add("c");
    QCOMPARE(memo.line(2), QStringLiteral("c"));
    QCOMPARE(memo.text(), QStringLiteral("a\r\nb\r\nc\r\n"));
    QCOMPARE(memo.indexOf(u"b"), 1);
    QCOMPARE(memo.indexOf(u"x"), -1);
}

void TextBuffersTest::gridKeepsAtLeastOneRowAndColumn()
{
    qv::StringGrid g(0, -3);
    QCOMPARE(g.colCount(), 1);
    QCOMPARE(g.rowCount(), 1);
    g.setRowCount(0);
    g.setColCount(0);
    QCOMPARE(g.colCount(), 1);
    QCOMPARE(g.rowCount(), 1);
    QCOMPARE(g.cell(7, 9), QString());
}

void TextBuffersTest::gridKeepsCellsBeyondItsCounts()
{
    qv::StringGrid g(4, 1);
    g.setCell(6, 3, "far");
    QCOMPARE(g.rowCount(), 1);
    QCOMPARE(g.cell(6, 3), QStringLiteral("far"));
    g.setColCount(2);
    g.setRowCount(1);
    g.setCell(0, 0, "x");
    g.setColCount(10);
    g.setRowCount(10);
    QCOMPARE(g.cell(6, 3), QStringLiteral("far"));
    g.clearCell(6, 3);
    QCOMPARE(g.cell(6, 3), QString());
}

void TextBuffersTest::gridExchangeMovesVisibleColumnsOnly()
{
    qv::StringGrid g(2, 3);
    g.setCell(0, 1, "a0");
    g.setCell(1, 1, "a1");
    g.setCell(2, 1, "hidden-a");
    g.setCell(0, 2, "b0");
    g.exchangeRows(1, 2);
    QCOMPARE(g.cell(0, 1), QStringLiteral("b0"));
    QCOMPARE(g.cell(1, 1), QString());
    QCOMPARE(g.cell(0, 2), QStringLiteral("a0"));
    QCOMPARE(g.cell(1, 2), QStringLiteral("a1"));
    QCOMPARE(g.cell(2, 1), QStringLiteral("hidden-a"));
    QCOMPARE(g.cell(2, 2), QString());
}

void TextBuffersTest::gridClearVisibleLeavesHiddenCells()
{
    qv::StringGrid g(2, 2);
    g.setCell(1, 1, "in");
    g.setCell(3, 1, "out");
    g.clearVisible();
    QCOMPARE(g.cell(1, 1), QString());
    QCOMPARE(g.cell(3, 1), QStringLiteral("out"));
}

QTEST_APPLESS_MAIN(TextBuffersTest)
#include "tst_textbuffers.moc"
