/*
 * Checks two text containers. MemoLines keeps a text as lines, splitting on CR, LF or CR LF with
 * no empty line after a final break, and joins them back with CR LF. Its text can also be
 * rewritten through a callback that may hand over the line ends itself, it allows edits line by
 * line, and it calls a hook on each change. StringGrid addresses cells by column, then row. It
 * keeps at least one row and one column, and it stores cells outside its counts. Its exchange and
 * clearing operations touch only cells within the counts, and it rewrites a cell's text or number
 * in place.
 */
#include "platform/memolines.h"
#include "platform/stringgrid.h"

#include <QRandomGenerator>
#include <QTest>

class TextBuffersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void memoSplitsWholeText_data();
    void memoSplitsWholeText();
    void memoAddAppendsAndTextJoinsWithCrLf();
    void memoSplitsLongTextsLikeLineByLineReading();
    void memoEditsLinesOfALoadedText();
    void memoReportsEveryChange();

    void gridKeepsAtLeastOneRowAndColumn();
    void gridKeepsCellsBeyondItsCounts();
    void gridExchangeMovesVisibleColumnsOnly();
    void gridExchangeWithARowNeverWritten();
    void gridClearVisibleLeavesHiddenCells();
    void gridCellTextRewritesACell_data();
    void gridCellTextRewritesACell();
    void gridCellTextFromTheCellItself();
    void gridCellNumber_data();
    void gridCellNumber();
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
    // Only a CR followed by an LF is one break; LF then CR are two, with an empty line between.
    QTest::newRow("lf cr is two breaks") << "A\n\rB" << QStringList{"A", "", "B"};
    QTest::newRow("break only") << "\r\n" << QStringList{""};
    QTest::newRow("leading break") << "\nA" << QStringList{"", "A"};
    // A trailing break closes the last line rather than opening an empty one.
    QTest::newRow("lone cr at the end") << "A\r" << QStringList{"A"};
    QTest::newRow("cr cr lf") << "A\r\r\nB" << QStringList{"A", "", "B"};
    // LF, LF, CR and CR LF are four breaks, so four empty lines and no fifth.
    QTest::newRow("breaks only") << "\n\n\r\r\n" << QStringList{"", "", "", ""};
}

void TextBuffersTest::memoSplitsWholeText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    qv::MemoLines memo;
    // The memo starts non-empty, so setText must replace its lines rather than append to them.
    memo.add("old");
    memo.setText(text);
    QCOMPARE(memo.toStringList(), lines);
    QCOMPARE(memo.count(), lines.size());

    // Rewritten by a writer that scans nothing: the memo scans.
    qv::MemoLines rewritten;
    rewritten.add("old");
    // The writer leaves the bounds untouched, so the memo has to find the breaks on its own.
    rewritten.rewriteText([&](QString &t, qv::LineBounds &) { t = text; });
    QCOMPARE(rewritten.toStringList(), lines);
    // By one that hands in where lines end (each CR, each LF not after a CR;
    // a CR with an LF after it marked).
    rewritten.rewriteText([&](QString &t, qv::LineBounds &bounds) {
        t = text;
        // Room for one end per character, the most breaks a text can hold.
        std::int32_t *ends = qv::LineBounds::ends(t.size());
        qsizetype count = 0;
        for (qsizetype k = 0; k < t.size(); ++k) {
            // A CR always ends a line, while an LF ends one only when no CR comes just before it.
            // For "A\r\nB" the single end is at 1, and the LF at 2 is skipped.
            if (t[k] == u'\r' || (t[k] == u'\n' && (k == 0 || t[k - 1] != u'\r'))) {
                const bool crLf = t[k] == u'\r' && k + 1 < t.size() && t[k + 1] == u'\n';
                // The end's position and the CR LF flag share one 32-bit value.
                ends[count++] = std::int32_t(k) | (crLf ? qv::LineBounds::kCrLf : 0);
            }
        }
        bounds.finish(t.size(), ends, count);
    });
    QCOMPARE(rewritten.toStringList(), lines);
    // Both ways of filling the memo must give the same joined text.
    QCOMPARE(rewritten.text(), memo.text());
}

void TextBuffersTest::memoAddAppendsAndTextJoinsWithCrLf()
{
    qv::MemoLines memo;
    memo.setText("a\nb");
    memo.add("c");
    QCOMPARE(memo.line(2), QStringLiteral("c"));
    // Every line, the last included, ends in CR LF, and the LF read in by setText comes back as CR
    // LF.
    QCOMPARE(memo.text(), QStringLiteral("a\r\nb\r\nc\r\n"));
    QCOMPARE(memo.indexOf(u"b"), 1);
    QCOMPARE(memo.indexOf(u"x"), -1);
}

void TextBuffersTest::memoSplitsLongTextsLikeLineByLineReading()
{
    // Long texts cross the buffer's 64-character scanning blocks, also with a
    // CR LF split between two blocks; each is checked against a plain reading.
    auto reference = [](const QString &text) {
        QStringList lines;
        QString cur;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r' || text[i] == u'\n') {
                lines << cur;
                cur.clear();
                if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                    ++i;
                }
            } else {
                cur += text[i];
            }
        }
        if (!cur.isEmpty()) {
            lines << cur;
        }
        return lines;
    };
    const QStringList pieces{"a", "가나", ",", "\r\n", "\r", "\n", "\n\r", "0123456789"};
    // A fixed seed makes every run build the same 3000 texts.
    QRandomGenerator rng(64);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int n = int(rng.bounded(120));
        for (int k = 0; k < n; ++k) {
            text += pieces.at(rng.bounded(pieces.size()));
        }
        qv::MemoLines memo;
        memo.setText(text);
        QCOMPARE(memo.toStringList(), reference(text));
    }
    // The CR sits at index 63, the last of the first block, and its LF at 64, the first of the
    // next. Then the y's fill 65 to 126, and the CR at 127 ends the second block followed by a CR,
    // not an LF, so it must stand alone.
    QString crlfAcrossBlocks = QString(63, u'x') + "\r\n" + QString(62, u'y') + "\r\r\nz";
    qv::MemoLines memo;
    memo.setText(std::move(crlfAcrossBlocks));
    QCOMPARE(memo.toStringList(), (QStringList{QString(63, u'x'), QString(62, u'y'), "", "z"}));
}

void TextBuffersTest::memoEditsLinesOfALoadedText()
{
    qv::MemoLines memo;
    memo.setText("t\r\nr1\r\nr2\r\n");
    memo.add("r3");
    memo.setLine(1, "R1");
    memo.insert(0, "top");
    // After the steps before this line the lines are top, t, R1, r2, r3, and removing index 3
    // drops r2.
    memo.remove(3);
    QCOMPARE(memo.toStringList(), (QStringList{"top", "t", "R1", "r3"}));
    QCOMPARE(memo.lineView(2), u"R1");
    QCOMPARE(memo.indexOf(u"r3"), 3);
    QCOMPARE(memo.text(), QStringLiteral("top\r\nt\r\nR1\r\nr3\r\n"));

    // Many replacements of one line keep every line right.
    for (int i = 0; i < 20000; ++i) {
        // 20000 rewrites of one line, after which the other lines must still read as before.
        memo.setLine(1, QString::number(i));
    }
    QCOMPARE(memo.toStringList(), (QStringList{"top", "19999", "R1", "r3"}));

    // A line added or set may hold a line break; it stays one line.
    memo.add("a\r\nb");
    // The added text counts as one line even though it holds a CR LF.
    QCOMPARE(memo.count(), 5);
    QCOMPARE(memo.line(4), QStringLiteral("a\r\nb"));

    memo.clear();
    QVERIFY(memo.isEmpty());
    memo.insert(0, "only");
    QCOMPARE(memo.toStringList(), QStringList{"only"});
}

void TextBuffersTest::memoReportsEveryChange()
{
    qv::MemoLines memo;
    int changes = 0;
    memo.setChangeHook([&] { ++changes; });
    memo.setText("a\nb");
    memo.add("c");
    memo.setLine(0, "A");
    memo.insert(1, "x");
    memo.remove(1);
    memo.clear();
    // Six edits, one call each: setText, add, setLine, insert, remove and clear.
    QCOMPARE(changes, 6);
}

void TextBuffersTest::gridKeepsAtLeastOneRowAndColumn()
{
    // Zero and negative counts both become 1, and a cell far outside the counts reads as an empty
    // string.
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
    // The write is kept although column 6 and row 3 lie outside the grid, and the row count stays
    // 1.
    g.setCell(6, 3, "far");
    QCOMPARE(g.rowCount(), 1);
    QCOMPARE(g.cell(6, 3), QStringLiteral("far"));
    g.setColCount(2);
    g.setRowCount(1);
    g.setCell(0, 0, "x");
    // Shrinking and then growing the counts must not lose the far cell.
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
    // Only columns 0 and 1 move with their rows. Column 2 lies outside the count, so "hidden-a"
    // stays in row 1 and row 2's column 2 stays empty.
    g.exchangeRows(1, 2);
    QCOMPARE(g.cell(0, 1), QStringLiteral("b0"));
    QCOMPARE(g.cell(1, 1), QString());
    QCOMPARE(g.cell(0, 2), QStringLiteral("a0"));
    QCOMPARE(g.cell(1, 2), QStringLiteral("a1"));
    QCOMPARE(g.cell(2, 1), QStringLiteral("hidden-a"));
    QCOMPARE(g.cell(2, 2), QString());
}

void TextBuffersTest::gridExchangeWithARowNeverWritten()
{
    // Sorting exchanges a row with a later one that may not be stored yet.
    qv::StringGrid g(2, 10);
    g.setCell(0, 1, "a0");
    g.setCell(1, 1, "a1");
    // Row 8 was never written, so after the exchange row 1 reads empty.
    g.exchangeRows(1, 8);
    QCOMPARE(g.cell(0, 1), QString());
    QCOMPARE(g.cell(1, 1), QString());
    QCOMPARE(g.cell(0, 8), QStringLiteral("a0"));
    QCOMPARE(g.cell(1, 8), QStringLiteral("a1"));
}

void TextBuffersTest::gridClearVisibleLeavesHiddenCells()
{
    qv::StringGrid g(2, 2);
    g.setCell(1, 1, "in");
    g.setCell(3, 1, "out");
    // Only the 2 by 2 cells within the counts are cleared, and (3, 1) keeps "out".
    g.clearVisible();
    QCOMPARE(g.cell(1, 1), QString());
    QCOMPARE(g.cell(3, 1), QStringLiteral("out"));
}

void TextBuffersTest::gridCellTextRewritesACell_data()
{
    QTest::addColumn<bool>("keepCopies");
    QTest::addColumn<bool>("clearBetween");
    QTest::newRow("own storage") << false << false;
    QTest::newRow("own storage, cleared between") << false << true;
    QTest::newRow("shared with copies") << true << false;
    QTest::newRow("shared with copies, cleared between") << true << true;
}

void TextBuffersTest::gridCellTextRewritesACell()
{
    // Longer and shorter texts in turn: a cell's storage is reused, grown and
    // shortened; a copy taken of the cell keeps what it was given.
    QFETCH(bool, keepCopies);
    QFETCH(bool, clearBetween);
    const QStringList writes{"ab", "abcdefghijklmnopqrstuvwxyz", "x", "", "종목명", "0123456789"};
    qv::StringGrid g(2, 2);
    g.setCell(3, 1, "hidden");
    QStringList copies, expected;
    for (const QString &text : writes) {
        if (clearBetween) {
            g.clearVisible();
            QCOMPARE(g.cell(1, 1), QString());
        }
        if (keepCopies) {
            // The copy is taken before the cell is overwritten.
            copies << g.cell(1, 1);
            // The expected copy is built from the raw characters, a separate string. If
            // setCellText wrote into storage it shares with a copy, the copies would stop
            // matching.
            expected << QString(g.cell(1, 1).constData(), g.cell(1, 1).size());
        }
        g.setCellText(1, 1, text);
        QCOMPARE(g.cell(1, 1), text);
    }
    QCOMPARE(copies, expected);
    QCOMPARE(g.cell(3, 1), QStringLiteral("hidden"));
}

void TextBuffersTest::gridCellTextFromTheCellItself()
{
    qv::StringGrid g(1, 1);
    g.setCellText(0, 0, u"prefix-text");
    // The source view points into the cell's own text, so the new text must be read before the
    // cell is overwritten. "prefix-" is 7 characters, so sliced(7) is "text".
    g.setCellText(0, 0, QStringView(g.cell(0, 0)).sliced(7));
    QCOMPARE(g.cell(0, 0), QStringLiteral("text"));
}

void TextBuffersTest::gridCellNumber_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("one digit") << qint64(7) << "7";
    QTest::newRow("negative") << qint64(-305) << "-305";
    // The 32-bit minimum has no positive counterpart in 32 bits, so it needs the 64-bit path.
    QTest::newRow("32-bit minimum") << qint64(INT32_MIN) << "-2147483648";
    QTest::newRow("64-bit maximum") << qint64(INT64_MAX) << "9223372036854775807";
    // The 64-bit minimum has no positive qint64, so its digits cannot come from negating the value
    // first.
    QTest::newRow("64-bit minimum") << qint64(INT64_MIN) << "-9223372036854775808";
}

void TextBuffersTest::gridCellNumber()
{
    QFETCH(qint64, value);
    QFETCH(QString, text);
    qv::StringGrid g(1, 1);
    // A long text first, so writing the number must shorten the cell as well.
    g.setCellText(0, 0, u"a longer text than any number");
    g.setCellNumber(0, 0, value);
    QCOMPARE(g.cell(0, 0), text);
}

QTEST_APPLESS_MAIN(TextBuffersTest)
#include "tst_textbuffers.moc"
