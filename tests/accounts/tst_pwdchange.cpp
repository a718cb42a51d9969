/*
 * Drives the TfrmPWDChange window through AccountWindowTest, using the two members listed in the
 * constructor. The tests read back those members' stored hashes with storedHash and compare them
 * with qv::hashPassword. Each test opens a window with makeWindow and submits ID, old and new
 * password through applyPasswordChange. It then checks the texts recorded in m_fx->messages, the
 * stored hashes and whether the window was hidden. Messages collect across submissions, so later
 * checks see every earlier entry.
 */
#include "accountfixture.h"
#include "accounts/passwordhash.h"
#include "accounts/uPwdChange.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Expected message texts: kInvalid for any refused ID and password pair, kUpdated on success.
static const QString kInvalid = QStringLiteral("Invalid ID or Password.");
static const QString kUpdated = QStringLiteral("Password updated successfully!");

// The password change window against the shared test server.
class PwdChangeTest : public AccountWindowTest
{
    Q_OBJECT
public:
    PwdChangeTest()
        : AccountWindowTest({{"pwKim", "123456", "01077770001", "pwkim@example.com"},
                             {"pwLee", "abcd", "01077770002", "pwlee@example.com"}})
    {
    }

private Q_SLOTS:
    void windowHasItsControls();
    void changeStoresNewHashAndClosesWindow_data();
    void changeStoresNewHashAndClosesWindow();
    void wrongIdOrPasswordIsRefused_data();
    void wrongIdOrPasswordIsRefused();
    void successInOlderWindowClosesTheNewest();
    void unreachableDatabaseShowsErrorAndKeepsFields();
    void fieldsTakeOnlyLatinLettersAndDigits();

private:
    // The tests expect frmPWDChange to equal the window returned last, which the success checks
    // rely on.
    static TfrmPWDChange *makeWindow() { return showNew(frmPWDChange); }
};

void PwdChangeTest::windowHasItsControls()
{
    TfrmPWDChange *w = makeWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("비밀번호 변경"));
    QCOMPARE(w->Label1->text(), QStringLiteral("ID"));
    QCOMPARE(w->Label2->text(), QStringLiteral("임시 PassWord"));
    QCOMPARE(w->Label3->text(), QStringLiteral("New PassWord"));
    QCOMPARE(w->Button1->text(), QStringLiteral("적용"));
    QCOMPARE(w->edID->maxLength(), 10);
    QCOMPARE(w->edPrePwd->maxLength(), 6);
    QCOMPARE(w->edNowPwd->maxLength(), 6);
    QCOMPARE(w->edPrePwd->echoMode(), QLineEdit::Normal);
    QCOMPARE(w->edNowPwd->echoMode(), QLineEdit::Normal);
    // Equal minimum and maximum sizes mean a fixed-size window.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    // The first four stops in tab order from edID must be the three fields, then the button.
    QCOMPARE(tabOrder(w->edID, 4),
             (QList<QWidget *>{w->edID, w->edPrePwd, w->edNowPwd, w->Button1}));
}

void PwdChangeTest::changeStoresNewHashAndClosesWindow_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("oldPwd");
    QTest::addColumn<QString>("newPwd");
    QTest::newRow("new password") << "pwKim" << "123456" << "x9Y8z7";
    // An empty new password is accepted and stored as the hash of an empty string.
    QTest::newRow("empty new password") << "pwKim" << "123456" << "";
    QTest::newRow("same as the old one") << "pwKim" << "123456" << "123456";
    // IDs match without regard to letter case; pwKim's hash is the one that changes either way.
    QTest::newRow("ID in other letter case") << "PWKIM" << "123456" << "abc";
    // The column's collation pads with blanks.
    QTest::newRow("ID with a trailing blank") << "pwKim " << "123456" << "abc";
}

void PwdChangeTest::changeStoresNewHashAndClosesWindow()
{
    QFETCH(QString, id);
    QFETCH(QString, oldPwd);
    QFETCH(QString, newPwd);
    // The first statement opens the connection by itself.
    QVERIFY(!m_fx->connection->connected());
    TfrmPWDChange *w = makeWindow();
    applyPasswordChange(w, id, oldPwd, newPwd);
    QCOMPARE(m_fx->messages.messages(), QStringList{kUpdated});
    QVERIFY(m_fx->messages.errors().isEmpty());
    // pwKim's hash is checked whatever ID spelling the row used, and pwLee's must stay as listed
    // in the constructor.
    QCOMPARE(storedHash(m_db, "pwKim"), qv::hashPassword(newPwd));
    QCOMPARE(storedHash(m_db, "pwLee"), qv::hashPassword("abcd"));
    QVERIFY(w->isHidden());
    QCOMPARE(frmPWDChange, w); // only hidden
}

void PwdChangeTest::wrongIdOrPasswordIsRefused_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("oldPwd");
    QTest::newRow("wrong password") << "pwKim" << "123457";
    QTest::newRow("another member's password") << "pwKim" << "abcd";
    QTest::newRow("unknown ID") << "pwNobody" << "123456";
    // Empty fields get the same refusal as wrong data, not a separate prompt.
    QTest::newRow("empty fields") << "" << "";
}

void PwdChangeTest::wrongIdOrPasswordIsRefused()
{
    QFETCH(QString, id);
    QFETCH(QString, oldPwd);
    TfrmPWDChange *w = makeWindow();
    applyPasswordChange(w, id, oldPwd, "new1");
    QCOMPARE(m_fx->messages.messages(), QStringList{kInvalid});
    QCOMPARE(storedHash(m_db, "pwKim"), qv::hashPassword("123456"));
    QVERIFY(w->isVisible());
    // After a refusal the window stays open with all three fields as typed, ready for another try.
    QCOMPARE(w->edID->text(), id);
    QCOMPARE(w->edPrePwd->text(), oldPwd);
    QCOMPARE(w->edNowPwd->text(), QStringLiteral("new1"));

    // No limit on tries.
    applyPasswordChange(w, "pwKim", "123456", "new1");
    QCOMPARE(m_fx->messages.messages(), (QStringList{kInvalid, kUpdated}));
}

void PwdChangeTest::successInOlderWindowClosesTheNewest()
{
    TfrmPWDChange *older = makeWindow();
    TfrmPWDChange *newer = makeWindow();
    applyPasswordChange(older, "pwLee", "abcd", "efgh");
    QCOMPARE(m_fx->messages.messages(), QStringList{kUpdated});
    QVERIFY(older->isVisible());
    // A success hides frmPWDChange, the newest window, not necessarily the one whose button was
    // used; older stays visible.
    QVERIFY(newer->isHidden());
    QCOMPARE(storedHash(m_db, "pwLee"), qv::hashPassword("efgh"));
}

void PwdChangeTest::unreachableDatabaseShowsErrorAndKeepsFields()
{
    // While elsewhere exists, the window's messages are read from it rather than from m_fx, and
    // its database cannot be reached.
    AccountFixture elsewhere(unreachableDb());
    TfrmPWDChange *w = makeWindow();
    applyPasswordChange(w, "pwKim", "123456", "zzz");
    const QStringList shown = elsewhere.messages.messages();
    QCOMPARE(shown.size(), 1);
    // The message must carry some error text after the fixed prefix, not just the prefix.
    QVERIFY2(shown[0].startsWith("Error updating password: ") &&
                 shown[0].size() > QStringLiteral("Error updating password: ").size(),
             qPrintable(shown[0]));
    // This failure goes to the plain message list, not to the error list.
    QVERIFY(elsewhere.messages.errors().isEmpty());
    QVERIFY(w->isVisible());
    QCOMPARE(w->edNowPwd->text(), QStringLiteral("zzz"));
    QCOMPARE(storedHash(m_db, "pwKim"), qv::hashPassword("123456"));
}

void PwdChangeTest::fieldsTakeOnlyLatinLettersAndDigits()
{
    TfrmPWDChange *w = makeWindow();
    // Ctrl+V below would insert this text if pasting were allowed; the expected result shows it is
    // not.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    for (QLineEdit *field : {w->edID, w->edPrePwd, w->edNowPwd}) {
        field->setFocus();
        // Trace: a 1! leaves a1, the Hangul key and the paste add nothing, Z9 makes a1Z9,
        // Backspace gives a1Z and Return changes nothing.
        QTest::keyClicks(field, "a 1!");
        QKeyEvent hangul(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("가"));
        QApplication::sendEvent(field, &hangul);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(field, "Z9");
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QStringLiteral("a1Z"));
    }
    // Rejected keys raise no message or error box.
    QVERIFY(m_fx->messages.entries().isEmpty());
}

QTEST_MAIN(PwdChangeTest)
#include "tst_pwdchange.moc"
