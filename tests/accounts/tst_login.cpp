/*
 * Tests the login window end to end against the shared test database. Members kim01 with password
 * 1234 and lee02 with " 12 " are added once for the whole run, and each test function gets a fresh
 * LoginFixture with its own folder, configuration, notice server and recorders. Tests build the
 * window through makeWindow and drive it by setting fields, clicking, and sending key, paste and
 * input method events. They then check the global window pointers, the recorded messages and
 * errors, the opened addresses and the settings.ini the window writes. The remembered ID, the
 * notice check on showing, bad connection lines, menu commands and key filters each get their own
 * checks.
 */
#include "accounts/memberdb.h"
#include "accounts/passwordhash.h"
#include "accounts/uAddCus.h"
#include "accounts/uManual.h"
#include "accounts/uPwdChange.h"
#include "accounts/uSearch.h"
#include "loginfixture.h"
#include "platform/memoview.h"
#include "platform/privateprofile.h"
#include "silentpeer.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <memory>

// Tests compare whole message lists against this text, so it must match the window's failure
// message character for character.
static const QString kFailed = QStringLiteral("로그인 실패: 아이디 또는 비밀번호가 올바르지 않습니다.");

// The login window against the shared test server.
class LoginWindowTest : public MemberDbTest
{
    Q_OBJECT
public:
    // false means the members are added only once, before the first test function. A test that
    // changes a stored password must therefore put it back itself.
    LoginWindowTest() : MemberDbTest({{"kim01", "1234"}, {"lee02", " 12 "}}, false) {}

private Q_SLOTS:
    void windowHasItsControlsAndMenu();
    void loginOpensWorkingWindowsInOrderAndHidesItself_data();
    void loginOpensWorkingWindowsInOrderAndHidesItself();
    void loginFailsWithExactMessage_data();
    void loginFailsWithExactMessage();

    void tickedBoxStoresIdAsTypedEvenWhenLoginFails_data();
    void tickedBoxStoresIdAsTypedEvenWhenLoginFails();
    void untickedBoxRemovesOnlyTheId();
    void emptyStoredIdCountsAsNoneAndBoxStaysTicked();
    void rememberedIdIsFilledInWhole();
    void unwritableFolderIsReportedAndLoginNotRun();

    void noticeExistsOpensPageEachTimeWindowBecomesVisible();
    void otherNoticeBodyOpensNothing();
    void failingNoticeServerGoesToErrorBoxAndWindowShows_data();
    void failingNoticeServerGoesToErrorBoxAndWindowShows();
    void pastedIdIsTakenUpToItsLineBreak_data();
    void pastedIdIsTakenUpToItsLineBreak();
    void badConnectionLineIsNamedAtStartAndAtLogin_data();
    void badConnectionLineIsNamedAtStartAndAtLogin();

    void menuCommandsOpenANewWindowEachTime_data();
    void menuCommandsOpenANewWindowEachTime();
    void accountWindowsRunOnTheLoginConnection();

    void keyFiltersDropAboveLatin1_data();
    void keyFiltersDropAboveLatin1();
    void typedAndComposedHangulNeverReachesFields();

private:
    // A new LoginFixture for each test function. Its destructor deletes every window the test made
    // and resets the configuration.
    void startFixture() override { m_fx = std::make_unique<LoginFixture>(m_db); }
    void stopFixture() override { m_fx.reset(); }
    TfrmLogin *makeWindow();

    std::unique_ptr<LoginFixture> m_fx;
};

// Creating a TfrmLogin must point the global frmLogin at it. The check sits in a lambda because
// QCOMPARE returns on failure, and this function has a pointer to return.
TfrmLogin *LoginWindowTest::makeWindow()
{
    auto *w = new TfrmLogin();
    [&] { QCOMPARE(frmLogin, w); }();
    return w;
}

void LoginWindowTest::windowHasItsControlsAndMenu()
{
    TfrmLogin *w = makeWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("Tavrune Corp."));
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(w->edID->maxLength(), 10);
    QCOMPARE(w->edPWD->maxLength(), 6);
    QCOMPARE(w->edPWD->echoMode(), QLineEdit::Password);
    QCOMPARE(w->ckbID->text(), QStringLiteral("아이디 저장하기"));
    QVERIFY(w->ckbID->isChecked());
    QCOMPARE(w->Button1->text(), QStringLiteral("로그인"));
    QVERIFY(!w->Button1->isDefault() && !w->Button1->autoDefault());
    // Memo1 holds the configured connection lines exactly as given.
    QCOMPARE(w->Memo1->lines().toStringList(), m_db.connectionLines());

    w->show();
    // Button2 and Memo1 exist but stay hidden once the window is shown. Button2 still answers
    // click(), as the menu command test uses.
    QVERIFY(w->Button2->isHidden());
    QVERIFY(w->Memo1->isHidden());
    // Tab goes from the ID to the password, then to the remember box, then to the login button.
    QCOMPARE(tabOrder(w->edID, 4), (QList<QWidget *>{w->edID, w->edPWD, w->ckbID, w->Button1}));

    QCOMPARE(w->N1->title(), QStringLiteral("설정"));
    // The menu bar holds the 설정 submenu and then N6 directly, with no other items.
    QCOMPARE(w->MainMenu1->actions(), (QList<QAction *>{w->N1->menuAction(), w->N6}));
    QCOMPARE(w->N1->actions(), (QList<QAction *>{w->N2, w->N3, w->N4}));
    QCOMPARE(w->N2->text(), QStringLiteral("회원가입"));
    QCOMPARE(w->N3->text(), QStringLiteral("ID,비밀번호 찾기"));
    QCOMPARE(w->N4->text(), QStringLiteral("비밀번호 변경"));
    QCOMPARE(w->N6->text(), QStringLiteral("설명서"));

    // Connected at creation, with nothing reported.
    QVERIFY(w->FDConnection1->connected());
    // Member queries run on the login window's own connection, which is opened at creation.
    QCOMPARE(qv::memberConnection(), w->FDConnection1.get());
    QVERIFY(m_fx->messages.entries().isEmpty());
}

void LoginWindowTest::loginOpensWorkingWindowsInOrderAndHidesItself_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enterKey");
    QTest::newRow("click") << "kim01" << "1234" << false;
    QTest::newRow("enter in the password field") << "kim01" << "1234" << true;
    // Blanks are part of a password: lee02's " 12 " is sent as typed and must match.
    QTest::newRow("password with blanks as typed") << "lee02" << " 12 " << false;
}

void LoginWindowTest::loginOpensWorkingWindowsInOrderAndHidesItself()
{
    QFETCH(QString, id);
    QFETCH(QString, password);
    QFETCH(bool, enterKey);
    TfrmLogin *w = makeWindow();
    w->show();
    // Installed after the login window exists and before the click, so it records only the windows
    // the login creates.
    CreationOrder order;

    w->edID->setText(id);
    w->edPWD->setText(password);
    if (enterKey) {
        // Return in the password field runs the login, even though Button1 is neither default nor
        // autoDefault.
        QTest::keyClick(w->edPWD, Qt::Key_Return);
    } else {
        QTest::mouseClick(w->Button1, Qt::LeftButton);
    }

    // A successful login shows no message at all.
    QVERIFY(m_fx->messages.messages().isEmpty());
    QVERIFY(frmMain && frmReceive && frmFileManager);
    QVERIFY(frmMain->isVisible());
    QVERIFY(!w->isVisible());
    QVERIFY(!frmReceive->isVisible());
    QVERIFY(!frmFileManager->isVisible());
    // QTRY_COMPARE lets the event loop deliver the posted polish requests, which carry the
    // creation order.
    QTRY_COMPARE(order.classes,
                 (QStringList{"TfrmMain", "TfrmReceive", "TfrmFileManager"}));
}

// Every row expects the same message. The ID must match in letter case and without blanks, and
// blanks belong to the password, so "12" fails for lee02.
void LoginWindowTest::loginFailsWithExactMessage_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("password");
    QTest::newRow("wrong password") << "kim01" << "1235";
    QTest::newRow("unknown id") << "nobody" << "1234";
    QTest::newRow("empty id") << "" << "1234";
    QTest::newRow("empty password") << "kim01" << "";
    QTest::newRow("both empty") << "" << "";
    QTest::newRow("id in other letter case") << "KIM01" << "1234";
    QTest::newRow("id with trailing blank") << "kim01 " << "1234";
    QTest::newRow("password without its blanks") << "lee02" << "12";
}

void LoginWindowTest::loginFailsWithExactMessage()
{
    QFETCH(QString, id);
    QFETCH(QString, password);
    TfrmLogin *w = makeWindow();
    w->show();
    clickLogin(id, password);
    // A failure is reported as a message, not an error box, and it leaves both fields as typed.
    QCOMPARE(m_fx->messages.messages(), QStringList{kFailed});
    QVERIFY(m_fx->messages.errors().isEmpty());
    QVERIFY(noWorkingWindows());
    QVERIFY(w->isVisible());
    QCOMPARE(w->edID->text(), id);
    QCOMPARE(w->edPWD->text(), password);

    // A second click runs the whole command again.
    clickLogin(id, password);
    QCOMPARE(m_fx->messages.messages(), (QStringList{kFailed, kFailed}));
}

void LoginWindowTest::tickedBoxStoresIdAsTypedEvenWhenLoginFails_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("portable: beside the program") << false;
    // No marker: in the user's data folder, made at the first write.
    QTest::newRow("installed: the user's data folder") << true;
}

void LoginWindowTest::tickedBoxStoresIdAsTypedEvenWhenLoginFails()
{
    QFETCH(bool, installed);
    // Portable case: settings.ini lies directly in the sandbox. Installed case: it lies in the
    // user's folder after installProgram.
    QString settings = m_fx->settingsPath();
    if (installed) {
        m_fx->sandbox.installProgram();
        settings = m_fx->sandbox.userDir() + "settings.ini";
    }
    TfrmLogin *w = makeWindow();
    // The ID is stored by the click even though the password "bad" fails the login.
    clickLogin("kim01", "bad");
    QCOMPARE(qv::readProfileString(settings, "UserSettings", "UserID"), QStringLiteral("kim01"));
    if (installed) {
        // When installed, neither settings.ini at the portable path nor the sandbox's binDir
        // appears.
        QVERIFY(!QFileInfo::exists(m_fx->settingsPath()));
        QVERIFY(!QFileInfo::exists(m_fx->sandbox.binDir()));
    }
    delete w;

    // A new window reads the stored ID back into the field, with the box ticked.
    TfrmLogin *again = makeWindow();
    QCOMPARE(again->edID->text(), QStringLiteral("kim01"));
    QVERIFY(again->ckbID->isChecked());
}

void LoginWindowTest::untickedBoxRemovesOnlyTheId()
{
    // The file has CRLF line ends, another key in the same section, and a second section.
    qvtest::writeFile(m_fx->settingsPath(),
                      "[UserSettings]\r\nUserID=kim01\r\nTheme=dark\r\n[Other]\r\nA=1\r\n");
    TfrmLogin *w = makeWindow();
    QCOMPARE(w->edID->text(), QStringLiteral("kim01"));
    w->ckbID->setChecked(false);
    clickLogin("kim01", "bad");
    QCOMPARE(m_fx->messages.messages(), QStringList{kFailed});
    // Only the UserID line goes; the other lines keep their order and CRLF ends.
    QCOMPARE(qvtest::readFile(m_fx->settingsPath()),
             QByteArray("[UserSettings]\r\nTheme=dark\r\n[Other]\r\nA=1\r\n"));
}

void LoginWindowTest::emptyStoredIdCountsAsNoneAndBoxStaysTicked()
{
    TfrmLogin *w = makeWindow();
    clickLogin("", "");
    // An empty ID is still written, as an empty value, with LF line ends in a file the window
    // creates.
    QCOMPARE(qvtest::readFile(m_fx->settingsPath()), QByteArray("[UserSettings]\nUserID=\n"));
    delete w;

    TfrmLogin *again = makeWindow();
    // The stored empty value reads back as an empty field, with the box still ticked.
    QCOMPARE(again->edID->text(), QString());
    QVERIFY(again->ckbID->isChecked());
}

void LoginWindowTest::rememberedIdIsFilledInWhole()
{
    // Twelve characters, two more than edID's limit of 10.
    qvtest::writeFile(m_fx->settingsPath(), "[UserSettings]\nUserID=abcdefghijkl\n");
    TfrmLogin *w = makeWindow();
    // The stored ID is shown whole, even though it is longer than typing into edID allows.
    QCOMPARE(w->edID->text(), QStringLiteral("abcdefghijkl"));

    // Typing still stops at the field's limit once the text is back within it.
    w->edID->setFocus();
    w->edID->end(false);
    QTest::keyClick(w->edID, Qt::Key_Backspace);
    QTest::keyClick(w->edID, Qt::Key_Backspace);
    QTest::keyClick(w->edID, Qt::Key_Backspace);
    QTest::keyClicks(w->edID, "xyz");
    // Three Backspaces leave "abcdefghi", nine characters, so 'x' fills the tenth place and 'y'
    // and 'z' are refused.
    QCOMPARE(w->edID->text(), QStringLiteral("abcdefghix"));
}

void LoginWindowTest::unwritableFolderIsReportedAndLoginNotRun()
{
    // A folder that cannot take the file, even for root: its place holds a file.
    qvtest::writeFile(m_fx->sandbox.filePath("blocked"), "x");
    // A path under a regular file, so no folder can be made there whatever the permissions.
    const QString dir = m_fx->sandbox.filePath("blocked/");
    TfrmLogin *w = makeWindow();
    // Set after the window is created, so startup runs normally and only the write at login meets
    // the blocked folder.
    qv::setProgramDir(dir);
    clickLogin("kim01", "1234");
    // The failed write goes to the error box, naming the full path, and the login does not run.
    QCOMPARE(m_fx->messages.errors(), QStringList{"Unable to write to " + dir + "settings.ini"});
    QVERIFY(m_fx->messages.messages().isEmpty());
    QVERIFY(!frmMain);

    // Not ticked: a key that cannot be removed is not reported, and the login runs.
    w->ckbID->setChecked(false);
    clickLogin("kim01", "1234");
    // Still exactly one such error: failing to remove the key from the unwritable file is not
    // reported.
    QCOMPARE(m_fx->messages.errors().filter("Unable to write").size(), 1);
    QVERIFY(m_fx->messages.messages().isEmpty());
    QVERIFY(frmMain);
}

void LoginWindowTest::noticeExistsOpensPageEachTimeWindowBecomesVisible()
{
    // Only the exact body EXISTS opens the notice page.
    m_fx->notice.setReply(200, "EXISTS");
    TfrmLogin *w = makeWindow();
    // Creating the window checks nothing; the check runs when the window becomes visible.
    QVERIFY(m_fx->urls.urls().isEmpty());
    w->show();
    // The page is on the same host as the check, opened over https.
    const QUrl page("https://" + m_fx->notice.hostPort() + "/community/notice.asp");
    QCOMPARE(m_fx->urls.urls(), QList<QUrl>{page});
    QCOMPARE(m_fx->notice.requests(), QStringList{"GET /community/notice_check.asp HTTP/1.1"});

    w->show(); // already visible: no new check
    QCOMPARE(m_fx->urls.urls().size(), 1);
    w->hide();
    w->show();
    // Hiding and showing again repeats the check and opens the page a second time.
    QCOMPARE(m_fx->urls.urls(), (QList<QUrl>{page, page}));
    QVERIFY(m_fx->messages.entries().isEmpty());
}

void LoginWindowTest::otherNoticeBodyOpensNothing()
{
    // The trailing newline makes the body differ from EXISTS, so nothing opens, although the check
    // still ran once.
    m_fx->notice.setReply(200, "EXISTS\n");
    TfrmLogin *w = makeWindow();
    w->show();
    QCOMPARE(m_fx->notice.requests().size(), 1);
    QVERIFY(m_fx->urls.urls().isEmpty());
    QVERIFY(m_fx->messages.entries().isEmpty());
}

void LoginWindowTest::failingNoticeServerGoesToErrorBoxAndWindowShows_data()
{
    QTest::addColumn<bool>("listening");
    QTest::newRow("nothing listens") << false;
    QTest::newRow("accepts and never answers") << true;
}

void LoginWindowTest::failingNoticeServerGoesToErrorBoxAndWindowShows()
{
    QFETCH(bool, listening);
    // SilentPeer accepts connections and never answers. When listening is false it goes unused,
    // and the notice host is a closed port instead.
    qvtest::SilentPeer silent;
    qv::Config c = qv::config();
    c.noticeHost = listening ? silent.hostPort()
                             : QStringLiteral("127.0.0.1:%1").arg(qvtest::HttpPeer::closedPort());
    // A short request timeout keeps the silent case brief.
    c.noticeRequestTimeoutMs = 500;
    qv::setConfig(c);
    TfrmLogin *w = makeWindow();
    w->show();
    QVERIFY(w->isVisible());
    // Either kind of failure gives exactly one non-empty error, and the window still shows.
    QCOMPARE(m_fx->messages.errors().size(), 1);
    QVERIFY(!m_fx->messages.errors().first().isEmpty());
    QVERIFY(m_fx->messages.messages().isEmpty());
    QVERIFY(m_fx->urls.urls().isEmpty());
    // The silent peer saw one connection only when it was the notice host.
    QCOMPARE(silent.accepted(), listening ? 1 : 0);

    // The window goes on as after any failure: a login still works.
    clickLogin("kim01", "1234");
    QVERIFY(frmMain && frmMain->isVisible());
}

void LoginWindowTest::pastedIdIsTakenUpToItsLineBreak_data()
{
    QTest::addColumn<QString>("before"); // the paste goes in after its second character
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("field");
    QTest::addColumn<PasteBy>("by");
    // In the middle case, before is "ki01" with the cursor after "ki". The part of the clip up to
    // its first break, "m", goes in to give "kim01", and the settings-like lines after the break
    // are dropped.
    const struct {
        const char *name;
        QString before, clip, field;
    } cases[] = {
        {"LF", "", "kim01\nX", "kim01"},
        {"CR", "", "kim01\rX", "kim01"},
        {"CR LF", "", "kim01\r\nX", "kim01"},
        {"break first", "", "\nkim01", ""},
        {"into the middle", "ki01", "m\n[UserSettings]\nUserID=zz", "kim01"},
    };
    // Each case runs twice, once through Ctrl+V and once through the context menu.
    for (const auto &c : cases) {
        for (PasteBy by : {PasteBy::Keys, PasteBy::Menu}) {
            QTest::addRow("%s, %s", c.name, by == PasteBy::Keys ? "Ctrl+V" : "context menu")
                << c.before << c.clip << c.field << by;
        }
    }
}

// What the field shows is what the login checks and what settings.ini keeps.
void LoginWindowTest::pastedIdIsTakenUpToItsLineBreak()
{
    QFETCH(QString, before);
    QFETCH(QString, clip);
    QFETCH(QString, field);
    QFETCH(PasteBy, by);
    TfrmLogin *w = makeWindow();
    w->show();
    w->edID->setText(before);
    // The cursor goes after the second character, or to the end when before is shorter than that.
    w->edID->setCursorPosition(qMin(2, int(before.size())));
    paste(w->edID, clip, by);
    QCOMPARE(w->edID->text(), field);

    w->edPWD->setText("1234");
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    // Only a field holding exactly kim01 logs in; an empty field, left by a leading break, gets
    // the failure message.
    const bool loggedIn = field == "kim01";
    QCOMPARE(m_fx->messages.messages(), loggedIn ? QStringList() : QStringList{kFailed});
    QCOMPARE(frmMain != nullptr, loggedIn);
    // The stored ID is the field's text, with nothing from the clip after its break.
    QCOMPARE(qvtest::readFile(m_fx->settingsPath()),
             "[UserSettings]\nUserID=" + field.toUtf8() + "\n");
}

void LoginWindowTest::badConnectionLineIsNamedAtStartAndAtLogin_data()
{
    QTest::addColumn<int>("line");            // 1-based
    QTest::addColumn<QString>("replacement"); // "-": the line is left out
    QTest::addColumn<QString>("start");
    QTest::newRow("not base64 of Key=Value")
        << 1 << "not base64!"
        << "Database connection line 1 does not decode to Server=";
    QTest::newRow("password line in the user name's place")
        << 3 << QString::fromLatin1(QByteArray("Password=x").toBase64())
        << "Database connection line 3 does not decode to User_Name=";
    QTest::newRow("empty line") << 5 << ""
                                << "Database connection line 5 does not decode to Port=";
    QTest::newRow("missing line") << 7 << "-"
                                  << "Database connection line 7 is missing";
}

void LoginWindowTest::badConnectionLineIsNamedAtStartAndAtLogin()
{
    QFETCH(int, line);
    QFETCH(QString, replacement);
    QFETCH(QString, start);
    qv::Config c = qv::config();
    if (replacement == "-") {
        c.dbConnectionLines = c.dbConnectionLines.mid(0, line - 1);
    } else {
        c.dbConnectionLines[line - 1] = replacement;
    }
    qv::setConfig(c);

    TfrmLogin *w = makeWindow();
    // The bad line is reported once, when the window is created, and the connection stays closed.
    QCOMPARE(m_fx->messages.errors().size(), 1);
    QVERIFY2(m_fx->messages.errors().first().startsWith(start),
             qPrintable(m_fx->messages.errors().first()));
    QVERIFY(!w->FDConnection1->connected());

    w->show();
    clickLogin("kim01", "1234");
    // At login the same text comes back as a message after the 오류 발생 prefix, and no working window
    // opens.
    QCOMPARE(m_fx->messages.messages(),
             QStringList{QStringLiteral("오류 발생: ") + m_fx->messages.errors().first()});
    QVERIFY(!frmMain);
}

void LoginWindowTest::menuCommandsOpenANewWindowEachTime_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("windowClass");
    QTest::newRow("N2 sign-up") << "N2" << "TfrmAddCus";
    // Button2 is hidden, but clicking it opens the same sign-up window as N2.
    QTest::newRow("hidden sign-up button") << "Button2" << "TfrmAddCus";
    QTest::newRow("N3 ID lookup") << "N3" << "TfrmSearch";
    QTest::newRow("N4 password change") << "N4" << "TfrmPWDChange";
    QTest::newRow("N6 manual") << "N6" << "TfrmManual";
}

void LoginWindowTest::menuCommandsOpenANewWindowEachTime()
{
    QFETCH(QString, command);
    QFETCH(QString, windowClass);
    TfrmLogin *w = makeWindow();
    w->show();
    auto run = [&] {
        if (command == "Button2") {
            w->Button2->click();
        } else {
            // Any command other than N2, N3 or N4 falls through to N6.
            QAction *item = command == "N2"   ? w->N2
                            : command == "N3" ? w->N3
                            : command == "N4" ? w->N4
                                              : w->N6;
            item->trigger();
        }
    };
    // Reads the global pointer that names the newest window of the row's class.
    auto newest = [&]() -> QWidget * {
        if (windowClass == "TfrmAddCus") {
            return frmAddCus;
        }
        if (windowClass == "TfrmSearch") {
            return frmSearch;
        }
        if (windowClass == "TfrmPWDChange") {
            return frmPWDChange;
        }
        return frmManual;
    };

    // No window of that class exists before the first command.
    QVERIFY(!newest());
    run();
    // A QPointer turns null if the window is deleted, so the later checks can show that the first
    // window survives the second command.
    QPointer<QWidget> first = newest();
    QVERIFY(first);
    QCOMPARE(QString::fromLatin1(first->metaObject()->className()), windowClass);
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    QVERIFY(w->isVisible());

    run();
    QPointer<QWidget> second = newest();
    // A second command makes a new window and repoints the global at it, leaving the first one
    // open.
    QVERIFY(second && second != first);
    QVERIFY(first && first->isVisible() && second->isVisible());

    // Closing only hides.
    second->close();
    QVERIFY(second && second->isHidden());
    // The global still names the hidden window.
    QCOMPARE(newest(), second.data());
    QVERIFY(m_fx->messages.entries().isEmpty());
}

void LoginWindowTest::accountWindowsRunOnTheLoginConnection()
{
    TfrmLogin *w = makeWindow();
    // The password change window from the menu works on the login window's connection. The change
    // is therefore seen by the next login, which succeeds with 5678.
    w->N4->trigger();
    QCOMPARE(qv::memberConnection(), w->FDConnection1.get());
    applyPasswordChange(frmPWDChange, "kim01", "1234", "5678");
    QCOMPARE(m_fx->messages.messages(), QStringList{"Password updated successfully!"});
    clickLogin("kim01", "5678");
    QVERIFY(frmMain);
    // Puts back the hash of 1234 for kim01, since members are added only once for the whole run
    // and later tests log in with 1234.
    QVERIFY(qvtest::adminSql(m_db, "UPDATE Customer SET password = :pw WHERE user_id = 'kim01'",
                             {{"pw", qv::hashPassword("1234")}})
                .ok);
}

void LoginWindowTest::keyFiltersDropAboveLatin1_data()
{
    QTest::addColumn<QChar>("key");
    QTest::addColumn<bool>("passes");
    // Both handlers are expected to drop everything above U+00FF, Hangul included. They keep
    // Latin-1, blanks, punctuation and control characters such as backspace and the paste key.
    QTest::newRow("hangul syllable") << QChar(0xAC00) << false;
    QTest::newRow("last hangul syllable") << QChar(0xD7A3) << false;
    QTest::newRow("hangul jamo") << QChar(0x3131) << false;
    QTest::newRow("first above latin-1") << QChar(0x0100) << false;
    QTest::newRow("latin letter") << QChar('A') << true;
    QTest::newRow("digit") << QChar('7') << true;
    QTest::newRow("blank") << QChar(' ') << true;
    QTest::newRow("punctuation") << QChar('!') << true;
    QTest::newRow("latin-1 letter") << QChar(0x00E9) << true;
    QTest::newRow("last latin-1") << QChar(0x00FF) << true;
    QTest::newRow("backspace") << QChar(8) << true;
    QTest::newRow("paste key") << QChar(0x16) << true;
}

void LoginWindowTest::keyFiltersDropAboveLatin1()
{
    QFETCH(QChar, key);
    QFETCH(bool, passes);
    TfrmLogin *w = makeWindow();
    // Calls each handler directly through a member pointer, with edID as the sender for both.
    for (auto handler : {&TfrmLogin::edIDKeyPress, &TfrmLogin::edPWDKeyPress}) {
        QChar k = key;
        (w->*handler)(w->edID, k);
        QCOMPARE(k, passes ? key : QChar());
    }
    QVERIFY(m_fx->messages.entries().isEmpty());
}

void LoginWindowTest::typedAndComposedHangulNeverReachesFields()
{
    TfrmLogin *w = makeWindow();
    w->show();
    for (QLineEdit *field : {w->edID, w->edPWD}) {
        for (const QString &typed : {QStringLiteral("가"), QStringLiteral("é"), QStringLiteral("1")}) {
            // Key events carrying text through Key_unknown, followed by an input method commit,
            // are sent to each field.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
            QApplication::sendEvent(field, &press);
        }
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("한a글"));
        QApplication::sendEvent(field, &composed);
        // Of 가, é, 1 and the commit 한a글, only é, 1 and a reach the field, in that order.
        QCOMPARE(field->text(), QStringLiteral("é1a"));
    }
    // Enter in the ID field does nothing.
    QTest::keyClick(w->edID, Qt::Key_Return);
    QVERIFY(m_fx->messages.entries().isEmpty());
    // Return in edID neither logs in nor shows any message.
    QVERIFY(!frmMain);
}

QTEST_MAIN(LoginWindowTest)
#include "tst_login.moc"
