/*
 * Drives a QLineEdit through qv::onKeyPress to check how each typed character reaches a handler
 * that may keep, replace or drop it. init makes a fresh, shown field for every test function. Its
 * handler records each character it is given in m_seen and then applies m_rule, which each test
 * sets for itself, and cleanup deletes the field. The tests send key clicks, raw key events
 * carrying text, clipboard shortcuts and input method commits. They then compare what the handler
 * saw with what the field ends up holding.
 */
#include "platform/errors.h"
#include "platform/keypressfilter.h"
#include "platform/messages.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

// The typed-character layer that the account windows' key filters sit on.
class KeyPressFilterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void droppedCharactersNeverReachTheField();
    void replacedCharacterIsInserted();
    void typedCharactersArriveAsThemselves_data();
    void typedCharactersArriveAsThemselves();
    void clipboardKeysArriveAsControlCharacters();
    void navigationKeysBypassTheHandler();
    void composedTextIsFilteredCharacterByCharacter();
    void handlerErrorGoesToErrorBoxAndDropsTheCharacter();

private:
    // Made anew for each test function, so text and cursor never carry over from one test to the
    // next.
    QLineEdit *m_field = nullptr;
    // Every character the handler was given, in order, including the ones the rule then dropped.
    QString m_seen;
    // The per-test rule: it may change its argument to replace the character, or set it to the
    // null QChar to drop it.
    std::function<void(QChar &)> m_rule;
};

void KeyPressFilterTest::init()
{
    m_field = new QLineEdit;
    m_seen.clear();
    // A rule that does nothing, so a test that sets no rule sees every character inserted
    // unchanged.
    m_rule = [](QChar &) {};
    qv::onKeyPress(m_field, [this](QObject *sender, QChar &key) {
        // On failure, QCOMPARE returns only from this lambda, but the failure is still recorded
        // for the running test.
        QCOMPARE(sender, m_field);
        m_seen += key;
        m_rule(key);
    });
    m_field->show();
}

void KeyPressFilterTest::cleanup()
{
    delete m_field;
}

void KeyPressFilterTest::droppedCharactersNeverReachTheField()
{
    m_rule = [](QChar &k) {
        // Drops 'x' and anything above U+00FF. Of "axbx" and the key event carrying 가, only 'a'
        // and 'b' reach the field, while m_seen shows that all five characters went through the
        // handler.
        if (k == QLatin1Char('x') || k.unicode() > 0xFF) {
            k = QChar();
        }
    };
    QTest::keyClicks(m_field, "axbx");
    // A character with no key code of its own, sent as Key_unknown with text, still goes through
    // the handler.
    QKeyEvent hangul(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("가"));
    QApplication::sendEvent(m_field, &hangul);
    QCOMPARE(m_field->text(), QStringLiteral("ab"));
    QCOMPARE(m_seen, QStringLiteral("axbx가"));
}

void KeyPressFilterTest::replacedCharacterIsInserted()
{
    // The field inserts the rewritten character, and '1' is unchanged by toUpper, giving "AB1".
    m_rule = [](QChar &k) { k = k.toUpper(); };
    QTest::keyClicks(m_field, "ab1");
    QCOMPARE(m_field->text(), QStringLiteral("AB1"));
}

void KeyPressFilterTest::typedCharactersArriveAsThemselves_data()
{
    // Characters whose Qt key codes are also virtual keys of other keys (the
    // arrows, paging, editing, keypad, F- and OEM keys): the handler sees the
    // character, never the key that shares its code.
    QTest::addColumn<QChar>("ch");
    for (QChar ch : QStringLiteral("%&'(!\"#$)*+,-./[\\]^_`{|}~@")) {
        // Each row is named after its character, UTF-8 encoded, so a failing row shows which
        // character failed.
        QTest::addRow("%s", QString(ch).toUtf8().constData()) << ch;
    }
    for (char16_t ch : {u'\u00BA', u'\u00BB', u'\u00C0', u'\u00DE', u'\u00E9'}) {
        QTest::addRow("U+%04X", unsigned(ch)) << QChar(ch);
    }
}

void KeyPressFilterTest::typedCharactersArriveAsThemselves()
{
    QFETCH(QChar, ch);
    // Characters in this set carry ShiftModifier, so the event looks like typing them with Shift.
    // The key code is the upper-case code point of the character, so 'é' is sent as key 0xC9 with
    // text "é".
    const bool shifted = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?").contains(ch);
    QTest::sendKeyEvent(QTest::Click, m_field, Qt::Key(ch.toUpper().unicode()), QString(ch),
                        shifted ? Qt::ShiftModifier : Qt::NoModifier);
    // The handler must see the text exactly once, and never a character derived from the key code.
    QCOMPARE(m_seen, QString(ch));
    QCOMPARE(m_field->text(), QString(ch));
}

void KeyPressFilterTest::clipboardKeysArriveAsControlCharacters()
{
    // Ctrl+V reaches the handler as U+0016, and leaving that character in place lets the field's
    // own paste run.
    QApplication::clipboard()->setText(QStringLiteral("PASTED"));
    QTest::keyClick(m_field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_seen, QString(QChar(0x16)));
    QCOMPARE(m_field->text(), QStringLiteral("PASTED"));

    m_field->clear();
    // A rule that drops control characters drops U+0016, and with it the whole paste.
    m_rule = [](QChar &k) {
        if (k.unicode() < 0x20) {
            k = QChar();
        }
    };
    QTest::keyClick(m_field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_field->text(), QString());
}

void KeyPressFilterTest::navigationKeysBypassTheHandler()
{
    m_field->setText("abc");
    // None of these keys reaches the handler. From "abc" with the cursor at the end, Left moves
    // before 'c', Delete removes it, and Home and Tab leave the text alone.
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Delete, Qt::Key_Home, Qt::Key_Tab}) {
        QTest::keyClick(m_field, key);
    }
    QCOMPARE(m_seen, QString());
    QCOMPARE(m_field->text(), QStringLiteral("ab"));

    // Backspace and Return, in contrast, reach the handler as the control characters 0x08 and
    // 0x0D.
    QTest::keyClick(m_field, Qt::Key_Backspace);
    QTest::keyClick(m_field, Qt::Key_Return);
    QCOMPARE(m_seen, QStringLiteral("\b\r"));
}

void KeyPressFilterTest::composedTextIsFilteredCharacterByCharacter()
{
    m_rule = [](QChar &k) {
        if (k.unicode() > 0xFF) {
            k = QChar();
        }
    };
    // A commit of several characters is split so that the handler sees each one. Here the two
    // Hangul syllables are dropped, and 'a' and 'é' are kept in order.
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("한a글é"));
    QApplication::sendEvent(m_field, &composed);
    QCOMPARE(m_field->text(), QStringLiteral("aé"));
    QCOMPARE(m_seen, QStringLiteral("한a글é"));
}

void KeyPressFilterTest::handlerErrorGoesToErrorBoxAndDropsTheCharacter()
{
    // rec collects what the error path reports while this test runs.
    qv::MessageRecorder rec;
    m_rule = [](QChar &k) {
        if (k == QLatin1Char('!')) {
            // Raising inside the handler must report the text once and drop only this character,
            // so 'b' still arrives afterwards.
            qv::raise("no bangs");
        }
    };
    QTest::keyClicks(m_field, "a!b");
    QCOMPARE(m_field->text(), QStringLiteral("ab"));
    QCOMPARE(rec.errors(), QStringList{"no bangs"});
}

// Widgets and the clipboard need a full QApplication, which QTEST_MAIN makes.
QTEST_MAIN(KeyPressFilterTest)
#include "tst_keypressfilter.moc"
