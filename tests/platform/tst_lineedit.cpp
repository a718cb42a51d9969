/*
 * Feeds a one-line edit text that holds line breaks by three paths other than paste: a drag and
 * drop near its right end, a direct insert over a selection, and an input-method commit. Each case
 * checks that only the text before the first break arrives, and that the cursor ends just after
 * the inserted part. Every edit gets a ten-character limit and a key filter that blanks characters
 * above U+00FF.
 */
#include "platform/keypressfilter.h"
#include "platform/lineedit.h"

#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>

// The ways other than a paste by which text with line breaks reaches a
// one-line edit; the account window tests paste for real.
class LineEditTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textComesInUpToItsFirstLineBreak_data();
    void textComesInUpToItsFirstLineBreak();
};

void LineEditTest::textComesInUpToItsFirstLineBreak_data()
{
    QTest::addColumn<QString>("way"); // "drop" at the end, "insert" at the cursor, "composed"
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("selStart"); // with selLen: the selection the text replaces
    QTest::addColumn<int>("selLen");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::newRow("dropped after the text") << "drop"
                                            << "ab" << 2 << 0 << "cd\r\nef"
                                            << "abcd";
    QTest::newRow("inserted over a selection") << "insert"
                                               << "abcdef" << 2 << 2 << "XYZ\nQ"
                                               << "abXYZef";
    QTest::newRow("inserted against the length limit") << "insert"
                                                       << "abcdef" << 6 << 0 << "gh\nijkl"
                                                       << "abcdefgh";
    // The key filter of the field drops Hangul first.
    QTest::newRow("composed through a key filter") << "composed"
                                                   << "ab" << 2 << 0 << "김c\rd"
                                                   << "abc";
}

void LineEditTest::textComesInUpToItsFirstLineBreak()
{
    QFETCH(QString, way);
    QFETCH(QString, before);
    QFETCH(int, selStart);
    QFETCH(int, selLen);
    QFETCH(QString, text);
    QFETCH(QString, after);
    qv::LineEdit edit(before);
    edit.setMaxLength(10);
    qv::onKeyPress(&edit, [](QObject *, QChar &k) {
        // Any character beyond Latin-1 becomes a null QChar; the composed row expects "김" to be
        // gone, leaving only "c" before the CR.
        if (k.unicode() > 0xFF) {
            k = QChar();
        }
    });
    edit.resize(300, 30);
    edit.show();
    edit.setSelection(selStart, selLen);
    if (way == "drop") {
        QMimeData mime;
        mime.setText(text);
        // Four pixels from the right edge, so the drop lands after "ab" and the row expects
        // "abcd".
        const QPoint end(edit.width() - 4, edit.height() / 2);
        // The enter event goes first and the drop second, in the order of a real drag.
        QDragEnterEvent enter(end, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &enter);
        QDropEvent drop(end, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &drop);
    } else if (way == "insert") {
        edit.insert(text);
    } else {
        QInputMethodEvent composed;
        composed.setCommitString(text);
        QApplication::sendEvent(&edit, &composed);
    }
    QCOMPARE(edit.text(), after);
    // The cursor sits after the inserted part: for the selection row 2 + 7 - 6 + 2 = 5, just after
    // "abXYZ".
    QCOMPARE(edit.cursorPosition(), selStart + after.size() - before.size() + selLen);
}

QTEST_MAIN(LineEditTest)
#include "tst_lineedit.moc"
