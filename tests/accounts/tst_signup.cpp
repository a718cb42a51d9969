/*
 * Drives the sign-up window, TfrmAddCus, through Qt Test against a shared database and a loopback
 * SMS service, with the fixture's clock set by each test. Each test builds a new window with
 * makeWindow, often fills it with fillForm so every check passes, then presses buttons through
 * their click handlers or simulated mouse clicks. It then compares the messages the fixture
 * captured, widget state, the SMS bodies sent and rows in Customer and AuthLog. The flow under
 * test runs availability check (Button5), code request (Button2), code check (Button3), then join
 * (Button1), with bUse and AuthGaBu gating the later steps.
 */
#include "accountfixture.h"
#include "accounts/devicekey.h"
#include "accounts/passwordhash.h"
#include "accounts/uAddCus.h"
#include "accounts/uLogin.h"
#include "accounts/uSearch.h"
#include "httppeer.h"
#include "platform/config.h"
#include "platform/environment.h"
#include "silentpeer.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Compared exactly, with no trimming, so kMatched's trailing space is part of the expected text.
// kFree and kTaken follow the availability check, kSent and kTooSoon a code request, kMatched and
// kMismatch a code check, and kJoined and kVerifyFirst the join button.
static const QString kFree = QStringLiteral("가입이 가능합니다.!");
static const QString kTaken = QStringLiteral("같은 아이디가 존재 합니다. 다른아이디를 넣으세요.");
static const QString kSent =
    QStringLiteral("인증코드가 전송 되었습니다. 확인후 인증코드를 입력하여 인증확인을 완료 하세요.");
static const QString kTooSoon = QStringLiteral("인증 요청은 5분에 한 번만 가능합니다.");
static const QString kMatched = QStringLiteral("인증 성공! 가입 가능합니다. ");
static const QString kMismatch = QStringLiteral("인증 코드가 일치하지 않습니다.");
static const QString kJoined = QStringLiteral("가입이 완료되었습니다.!!~~");
static const QString kVerifyFirst =
    QStringLiteral("인증을 하신후 가입이 가능합니다. 전화번호 인증을 해주세요.");

// The sign-up window against the shared test server and an HTTPS SMS service
// on loopback, with the clock under the test's control.
class SignUpTest : public AccountWindowTest
{
    Q_OBJECT
public:
    // Seeds one member, suKim with phone 01055550001; the taken-ID rows and the registered-phone
    // test depend on it. m_device is the key that AuthLog rows are stored under and that the
    // window copies into DeviceID.
    SignUpTest()
        : AccountWindowTest({{"suKim", "1111", "01055550001", "sukim@example.com"}}),
          m_device(qv::GetMACAddress())
    {
    }

private Q_SLOTS:
    void windowHasItsControlsAndStartState();
    // Each _data function adds named rows, and Qt Test runs the paired test once per row with the
    // QFETCH values of that row.
    void availabilityCheck_data();
    void availabilityCheck();
    void codeRequestChecksFieldsInOrder_data();
    void codeRequestChecksFieldsInOrder();
    void codeRequestSendsCodeLocksFieldsAndRecordsDevice();
    void codeRequestsLimitedToOnePerFiveMinutes_data();
    void codeRequestsLimitedToOnePerFiveMinutes();
    void codeCheckMatchesOnlyNewestCodeWithoutExpiry();
    void smsFailureStillLocksFieldsAndStartsTheWait();
    void silentSmsServiceGivesTheFailureMessage();
    void unsendableSmsChangesNothingUntilMended_data();
    void unsendableSmsChangesNothingUntilMended();
    void registeredPhoneOpensLookupAndClosesSignUp();
    void joinBeforeVerificationWritesNothing();
    void joinWritesMemberShowsLoginAndCloses();
    void failedJoinKeepsWindowAndCanBeRetried();
    void databaseErrorsGoToErrorBox();
    void keyFiltersOfTheFields();
    void pastedMailIsTakenUpToItsLineBreak_data();
    void pastedMailIsTakenUpToItsLineBreak();

private:
    // Also the members the tests join and the device's code requests.
    void removeRows() override;
    // Deletes frmLogin before the base teardown, because joinWritesMemberShowsLoginAndCloses
    // creates a login window with new; deleting a null pointer does nothing, so other tests are
    // unaffected.
    void stopFixture() override;
    // Each call gives a separate shown window; registeredPhoneOpensLookupAndClosesSignUp keeps two
    // alive at once.
    static TfrmAddCus *makeWindow() { return showNew(frmAddCus); }
    // A form that passes every check, with bUse set by the availability check.
    void fillForm(TfrmAddCus *w, const QString &id, const QString &phone);
    // Values of one AuthLog column for this device, joined with '|'; an empty string means the
    // device has no row.
    QString authLog(const QString &column);
    // BINARY makes the ID match case-sensitive, and IFNULL turns NULL into "(null)", so an empty
    // result means no such member while "" means an empty stored value.
    QString memberColumn(const QString &id, const QString &column);

    // Set once from qv::GetMACAddress, so all requests in one run share the same AuthLog key.
    const QString m_device;
};

void SignUpTest::removeRows()
{
    // The 'su' prefix covers the seeded suKim and every ID the tests join: suNew*, suJoin9, suRace
    // and suPaste.
    QVERIFY(qvtest::adminSql(m_db, "DELETE FROM Customer WHERE user_id LIKE 'su%'").ok);
    // Rows go by device or by the 0105555 phone prefix, which covers every number used here,
    // 01055550001 through 01055550013.
    QVERIFY(qvtest::adminSql(m_db, "DELETE FROM AuthLog WHERE IPAddress = :d OR PhoneNumber "
                                   "LIKE '0105555%'",
                             {{"d", m_device}})
                .ok);
}

void SignUpTest::stopFixture()
{
    delete frmLogin;
    AccountWindowTest::stopFixture();
}

void SignUpTest::fillForm(TfrmAddCus *w, const QString &id, const QString &phone)
{
    w->edName->setText(QStringLiteral("김철수"));
    w->edID->setText(id);
    // Runs the real availability check, so bUse is set only because the ID is free and not by
    // assignment.
    w->Button5Click(w->Button5);
    // Four characters, the minimum the code request accepts; codeRequestChecksFieldsInOrder breaks
    // it with three.
    w->edPWD->setText("pw12");
    w->edMailAddr->setText("chulsoo@example.com");
    w->rbRule1_1->setChecked(true);
    w->rbRule2_1->setChecked(true);
    w->rbRule3_1->setChecked(true);
    w->edMP->setText(phone);
    // Clears the availability message so each test sees only the messages its own steps produce.
    m_fx->messages.clear();
}

QString SignUpTest::authLog(const QString &column)
{
    return qvtest::adminSql(m_db, "SELECT " + column + " FROM AuthLog WHERE IPAddress = :d",
                            {{"d", m_device}})
        .column0.join('|');
}

QString SignUpTest::memberColumn(const QString &id, const QString &column)
{
    return qvtest::adminSql(m_db, "SELECT IFNULL(" + column +
                                      ",'(null)') FROM Customer WHERE BINARY user_id = :id",
                            {{"id", id}})
        .column0.join('|');
}

// Pins the static layout: fixed size, no maximize button, all three terms set to disagree, the
// heading-marker counts (12, 7 and 8) of the read-only terms texts, the field length limits, and
// the clear-text password echo.
void SignUpTest::windowHasItsControlsAndStartState()
{
    TfrmAddCus *w = makeWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("회원가입"));
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(!w->bUse && !w->AuthGaBu);
    QVERIFY(w->GeneratedCode.isEmpty());
    for (QRadioButton *agree : {w->rbRule1_1, w->rbRule2_1, w->rbRule3_1}) {
        QCOMPARE(agree->text(), QStringLiteral("동의"));
        QVERIFY(!agree->isChecked());
    }
    for (QRadioButton *disagree : {w->rbRule1_2, w->rbRule2_2, w->rbRule3_2}) {
        QCOMPARE(disagree->text(), QStringLiteral("비동의"));
        QVERIFY(disagree->isChecked());
    }
    QCOMPARE(w->cbMailTail->count(), 4);
    QCOMPARE(w->cbMailTail->currentText(), QStringLiteral("기타"));
    QVERIFY(!w->cbMailTail->isEditable());
    QCOMPARE(w->mmRule1->toPlainText().section('\n', 0, 0), QStringLiteral("타브룬 소프트 주식회사 이용약관"));
    QCOMPARE(w->mmRule1->toPlainText().count(QStringLiteral("조 (")), 12);
    QCOMPARE(w->Memo3->toPlainText().section('\n', 0, 0),
             QStringLiteral("타브룬 소프트 주식회사 개인정보처리방침"));
    QCOMPARE(w->Memo3->toPlainText().count(QStringLiteral("조 (")), 7);
    QCOMPARE(w->Memo4->toPlainText().section('\n', 0, 0),
             QStringLiteral("타브룬 소프트 주식회사 전자상거래 이용약관 (B2C 표준형)"));
    QCOMPARE(w->Memo4->toPlainText().count(QStringLiteral("조 (")), 8);
    QVERIFY(w->mmRule1->isReadOnly() && w->Memo3->isReadOnly() && w->Memo4->isReadOnly());
    QCOMPARE(w->Label14->text(), QStringLiteral("최대  6"));
    QCOMPARE(w->Label12->text(), QStringLiteral("* 인증시 5분내 인증이 가능합니다."));
    QCOMPARE(w->edName->maxLength(), 10);
    QCOMPARE(w->edID->maxLength(), 10);
    QCOMPARE(w->edPWD->maxLength(), 6);
    QCOMPARE(w->edPWD->echoMode(), QLineEdit::Normal);
    QCOMPARE(w->edMailAddr->maxLength(), 40);
    QCOMPARE(w->edMP->maxLength(), 11);
    QCOMPARE(w->edAuthCode->maxLength(), 6);
    QCOMPARE(w->edAuthCode->placeholderText(), QStringLiteral("123456"));
    QVERIFY(w->Button4->isHidden());
    // Walking 21 steps from edName passes 20 distinct widgets and returns to edName, so the tab
    // chain is a closed loop.
    QCOMPARE(tabOrder(w->edName, 21),
             (QList<QWidget *>{w->edName, w->edID, w->edPWD, w->edMailAddr, w->cbMailTail,
                               w->edMP, w->Button2, w->edAuthCode, w->Button3, w->Button1,
                               w->mmRule1, w->rbRule1_1, w->rbRule1_2, w->Memo3, w->rbRule2_1,
                               w->rbRule2_2, w->Memo4, w->rbRule3_1, w->rbRule3_2, w->Button5,
                               w->edName}));
    // The hidden button opens a lookup window.
    w->Button4Click(w->Button4);
    // Button4 is hidden but its handler still works when called directly.
    QVERIFY(frmSearch && frmSearch->isVisible());
}

void SignUpTest::availabilityCheck_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("free");
    QTest::newRow("free ID") << "suNew1" << kFree << true;
    QTest::newRow("taken ID") << "suKim" << kTaken << false;
    // Lookup ignores case here, unlike memberColumn's BINARY match: SUKIM collides with suKim.
    QTest::newRow("taken ID in other case") << "SUKIM" << kTaken << false;
    // An empty ID is reported free and sets bUse; only the code request's length rule rejects it
    // later.
    QTest::newRow("empty ID") << "" << kFree << true;
}

void SignUpTest::availabilityCheck()
{
    QFETCH(QString, id);
    QFETCH(QString, message);
    QFETCH(bool, free);
    TfrmAddCus *w = makeWindow();
    w->edID->setText(id);
    QTest::mouseClick(w->Button5, Qt::LeftButton);
    QCOMPARE(m_fx->messages.messages(), QStringList{message});
    QCOMPARE(w->bUse, free);

    // A later check of a taken ID does not clear an earlier finding.
    w->edID->setText("suKim");
    // A taken result never resets bUse, so rows that found a free ID keep true.
    w->Button5Click(w->Button5);
    QCOMPARE(w->bUse, free);
}

// Each row breaks one field of an otherwise valid form. Only the first failing check speaks, so
// the rows follow the order of the checks. An empty focus means focus stays on Button3, where the
// test puts it.
void SignUpTest::codeRequestChecksFieldsInOrder_data()
{
    QTest::addColumn<QString>("breaks");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus"); // "" : unchanged
    QTest::newRow("blank name") << "name" << "이름을 입력 하셔야 합니다.~~" << "edName";
    QTest::newRow("ID of four") << "id4" << "아이디는 5자리 이상을 입력하셔야 합니다." << "edID";
    // "  suNe  " is eight characters yet is rejected, so the length is counted after trimming
    // blanks.
    QTest::newRow("ID of four within blanks")
        << "id4blanks" << "아이디는 5자리 이상을 입력하셔야 합니다." << "edID";
    QTest::newRow("ID not checked") << "bUse" << "아이디 가능 여부를 확인 하셔야 합니다." << "edID";
    QTest::newRow("password of three")
        << "pwd3" << "비밀번호는 4자리 이상을 입력하셔야 합니다." << "edPWD";
    QTest::newRow("bad e-mail")
        << "mail" << "E-Mail 주소는 정확해야 합니다. 정확히 입력해 주세요." << "edMailAddr";
    // Index 2 picks a domain, and then a field that already holds an '@' address is rejected.
    QTest::newRow("whole address with a domain chosen")
        << "domain" << "E-Mail 주소는 정확해야 합니다. 정확히 입력해 주세요." << "edMailAddr";
    // This check moves no focus, so the expected widget is Button3.
    QTest::newRow("one text not agreed") << "agree" << "각 항에 동의를 하셔야 인증이 가능합니다." << "";
    QTest::newRow("phone of ten") << "phone10" << "정확한 전화번호를 입력해 주세요." << "edMP";
}

void SignUpTest::codeRequestChecksFieldsInOrder()
{
    QFETCH(QString, breaks);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TfrmAddCus *w = makeWindow();
    fillForm(w, "suNew2", "01055550002");
    if (breaks == "name") {
        w->edName->setText("  ");
    } else if (breaks == "id4") {
        w->edID->setText("suNe");
    } else if (breaks == "id4blanks") {
        w->edID->setText("  suNe  ");
    } else if (breaks == "bUse") {
        w->bUse = false;
    } else if (breaks == "pwd3") {
        w->edPWD->setText("abc");
    } else if (breaks == "mail") {
        w->edMailAddr->setText("chulsoo@example");
    } else if (breaks == "domain") {
        w->cbMailTail->setCurrentIndex(2);
    } else if (breaks == "agree") {
        w->rbRule2_2->setChecked(true);
    } else if (breaks == "phone10") {
        w->edMP->setText("0105555000");
    }
    // Focus is placed on a neutral button first so that a check which moves no focus can be told
    // apart.
    w->Button3->setFocus();
    w->Button2Click(w->Button2);

    QCOMPARE(m_fx->messages.messages(), QStringList{message});
    QWidget *expected = focus.isEmpty()    ? static_cast<QWidget *>(w->Button3)
                        : focus == "edName" ? w->edName
                        : focus == "edID"   ? w->edID
                        : focus == "edPWD"  ? w->edPWD
                        : focus == "edMP"   ? w->edMP
                                            : w->edMailAddr;
    QCOMPARE(w->focusWidget(), expected);
    // A rejected request sends nothing, locks no field and writes no AuthLog row.
    QCOMPARE(m_fx->smsCount(), 0);
    QVERIFY(!w->edMP->isReadOnly() && !w->edID->isReadOnly());
    QCOMPARE(authLog("PhoneNumber"), QString());
}

// A good request gives a six-digit code from 100000 to 999999 and the exact JSON SMS body. It
// locks the five entry fields read-only and leaves the code field editable and focused. It also
// records the device and writes an AuthLog row stamped with the fixture clock to the second.
void SignUpTest::codeRequestSendsCodeLocksFieldsAndRecordsDevice()
{
    TfrmAddCus *w = makeWindow();
    fillForm(w, "suNew3", "01055550003");
    QTest::mouseClick(w->Button2, Qt::LeftButton);

    QCOMPARE(m_fx->messages.messages(), QStringList{kSent});
    QVERIFY(QRegularExpression("^[1-9][0-9]{5}$").match(w->GeneratedCode).hasMatch());
    QCOMPARE(m_fx->lastSmsBody(),
             (R"({"message":{"to":"01055550003","from":"0212345678",)"
              R"("text":"Your verification code is )" + w->GeneratedCode + R"(","type":"SMS"}})")
                 .toUtf8());
    for (QLineEdit *f : {w->edMP, w->edName, w->edID, w->edPWD, w->edMailAddr}) {
        QVERIFY(f->isReadOnly());
    }
    QVERIFY(!w->edAuthCode->isReadOnly());
    QCOMPARE(w->focusWidget(), w->edAuthCode);
    QCOMPARE(w->DeviceID, m_device);
    QCOMPARE(authLog("PhoneNumber"), QStringLiteral("01055550003"));
    QCOMPARE(authLog("DATE_FORMAT(LastAuthTime, '%Y-%m-%d %H:%i:%s')"),
             m_fx->sandbox.clock().now().toString("yyyy-MM-dd HH:mm:ss"));
}

// 299000 ms is 4:59 and refused, while 300000 ms is exactly 5:00 and allowed, so the five-minute
// boundary itself passes. A clock set back gives negative elapsed time, which is refused.
void SignUpTest::codeRequestsLimitedToOnePerFiveMinutes_data()
{
    QTest::addColumn<qint64>("laterMs");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("4:59 later") << qint64(299000) << false;
    QTest::newRow("5:00 later") << qint64(300000) << true;
    QTest::newRow("clock set back 3 minutes") << qint64(-180000) << false;
    QTest::newRow("an hour later") << qint64(3600000) << true;
}

void SignUpTest::codeRequestsLimitedToOnePerFiveMinutes()
{
    QFETCH(qint64, laterMs);
    QFETCH(bool, allowed);
    TfrmAddCus *w = makeWindow();
    fillForm(w, "suNew4", "01055550004");
    w->Button2Click(w->Button2);
    const QString firstTime = authLog("LastAuthTime");

    // A negative value moves the fixture clock backwards.
    m_fx->sandbox.clock().advanceMs(laterMs);
    w->Button2Click(w->Button2);
    QCOMPARE(m_fx->messages.messages(), (QStringList{kSent, allowed ? kSent : kTooSoon}));
    QCOMPARE(m_fx->smsCount(), allowed ? 2 : 1);
    // After a refusal no SMS goes out and GeneratedCode still equals the code in the last SMS
    // sent.
    QCOMPARE(codeInSms(m_fx->lastSmsBody()), w->GeneratedCode);
    // One row per device, holding the last request's time.
    QCOMPARE(qvtest::adminSql(m_db, "SELECT COUNT(*) FROM AuthLog WHERE IPAddress = :d",
                              {{"d", m_device}})
                 .column0,
             QStringList{"1"});
    // The single row's time changes only when the second request went out.
    QCOMPARE(authLog("LastAuthTime") != firstTime, allowed);
}

void SignUpTest::codeCheckMatchesOnlyNewestCodeWithoutExpiry()
{
    TfrmAddCus *w = makeWindow();
    // With an empty code field, the check only asks for a code.
    w->Button3Click(w->Button3);
    QCOMPARE(m_fx->messages.messages(), QStringList{"인증 코드를 입력하세요."});

    fillForm(w, "suNew5", "01055550005");
    w->Button2Click(w->Button2);
    const QString first = w->GeneratedCode;
    // Both candidates are valid six-digit codes; whichever differs from the real one is picked.
    const QString wrong = first == "999999" ? "100000" : "999999";
    m_fx->messages.clear();
    for (int i = 0; i < 2; ++i) {
        w->edAuthCode->setText(wrong);
        w->Button3Click(w->Button3);
    }
    QCOMPARE(m_fx->messages.messages(), (QStringList{kMismatch, kMismatch}));
    QVERIFY(!w->AuthGaBu);

    // A new request replaces the code; only the newest matches.
    m_fx->sandbox.clock().advanceMs(300000);
    // Codes are random, so a new one may repeat the old. Requests repeat in five-minute steps,
    // each far enough apart to pass the limit, until GeneratedCode differs from first.
    do {
        w->Button2Click(w->Button2);
        m_fx->sandbox.clock().advanceMs(300000);
    } while (w->GeneratedCode == first);
    m_fx->messages.clear();
    w->edAuthCode->setText(first);
    w->Button3Click(w->Button3);
    QCOMPARE(m_fx->messages.messages(), QStringList{kMismatch});

    // Ten minutes after the request the newest code still matches, so no expiry is applied,
    // whatever Label12 says. The earlier kMismatch stays in the list ahead of kMatched.
    m_fx->sandbox.clock().advanceMs(600000);
    w->edAuthCode->setText(w->GeneratedCode);
    QTest::mouseClick(w->Button3, Qt::LeftButton);
    QCOMPARE(m_fx->messages.messages(), (QStringList{kMismatch, kMatched}));
    QVERIFY(w->AuthGaBu);
    // Set once, it stays.
    w->edAuthCode->setText(wrong);
    w->Button3Click(w->Button3);
    QVERIFY(w->AuthGaBu);
}

// A 400 reply is treated as a sent request: fields lock, the AuthLog row is written and the code
// is kept. The message prefix appears twice before the reply body, and a retry right away is
// refused even though the service now answers 200.
void SignUpTest::smsFailureStillLocksFieldsAndStartsTheWait()
{
    const QByteArray refusal = R"({"errorCode":"InvalidPhone"})";
    m_fx->sms.setReply(400, refusal);
    TfrmAddCus *w = makeWindow();
    fillForm(w, "suNew6", "01055550006");
    w->Button2Click(w->Button2);
    QCOMPARE(m_fx->messages.messages(),
             QStringList{"SMS 전송 실패: SMS 전송 실패: " + QString::fromUtf8(refusal)});
    QVERIFY(w->edMP->isReadOnly() && w->edMailAddr->isReadOnly());
    QCOMPARE(authLog("PhoneNumber"), QStringLiteral("01055550006"));
    QCOMPARE(codeInSms(m_fx->lastSmsBody()), w->GeneratedCode);

    m_fx->sms.setReply(200, "{}");
    w->Button2Click(w->Button2);
    QCOMPARE(m_fx->messages.messages().last(), kTooSoon);
}

void SignUpTest::silentSmsServiceGivesTheFailureMessage()
{
    // The window is pointed at this peer's address; accepted() shows it took exactly one
    // connection.
    qvtest::SilentPeer silent;
    m_fx->redirectSms(silent.hostPort());
    TfrmAddCus *w = makeWindow();
    fillForm(w, "suNew8", "01055550008");
    w->Button2Click(w->Button2);
    QVERIFY2(m_fx->showedOneSmsFailure(), qPrintable(m_fx->messages.messages().join('|')));
    QCOMPARE(silent.accepted(), 1);
    // As after a refusal: the fields stay locked and the wait has started.
    QVERIFY(w->edMP->isReadOnly() && w->edMailAddr->isReadOnly());
    QCOMPARE(authLog("PhoneNumber"), QStringLiteral("01055550008"));
    w->Button2Click(w->Button2);
    QCOMPARE(m_fx->messages.messages().last(), kTooSoon);
}

void SignUpTest::unsendableSmsChangesNothingUntilMended_data()
{
    // The rows and their broken and key columns come from the fixture.
    AccountFixture::addUnsendableSmsRows();
}

// When the SMS setup is broken, nothing changes: no SMS, no lock, no code and no AuthLog row.
// After mendSms the same click succeeds at once, which shows that no wait had been recorded.
void SignUpTest::unsendableSmsChangesNothingUntilMended()
{
    QFETCH(QString, broken);
    QFETCH(QString, key);
    m_fx->breakSms(broken);
    TfrmAddCus *w = makeWindow();
    fillForm(w, "suNew9", "01055550009");
    QTest::mouseClick(w->Button2, Qt::LeftButton);

    QVERIFY2(m_fx->showedOneSmsProblem(key), qPrintable(m_fx->messages.messages().join('|')));
    QCOMPARE(m_fx->smsCount(), 0);
    for (QLineEdit *f : {w->edMP, w->edName, w->edID, w->edPWD, w->edMailAddr}) {
        QVERIFY(!f->isReadOnly());
    }
    QVERIFY(w->GeneratedCode.isEmpty());
    QCOMPARE(authLog("PhoneNumber"), QString());

    // Mended, the same request goes out at once: no wait was started.
    m_fx->mendSms();
    m_fx->messages.clear();
    QTest::mouseClick(w->Button2, Qt::LeftButton);
    QCOMPARE(m_fx->messages.messages(), QStringList{kSent});
    QCOMPARE(codeInSms(m_fx->lastSmsBody()), w->GeneratedCode);
    QVERIFY(w->edMP->isReadOnly());
    QCOMPARE(authLog("PhoneNumber"), QStringLiteral("01055550009"));
}

// 01055550001 is the seeded suKim's phone. The request opens the lookup window and hides only the
// window that asked, leaving the older one visible, with nothing sent, logged or locked.
void SignUpTest::registeredPhoneOpensLookupAndClosesSignUp()
{
    TfrmAddCus *older = makeWindow();
    TfrmAddCus *w = makeWindow();
    fillForm(w, "suNew7", "01055550001");
    w->Button2Click(w->Button2);
    QCOMPARE(m_fx->messages.messages(),
             QStringList{"이 전화번호는 이미 등록되어 있습니다. 회원 아이디 찾기로 이동해 주세요."});
    QVERIFY(frmSearch && frmSearch->isVisible());
    QVERIFY(w->isHidden());
    QVERIFY(older->isVisible());
    QCOMPARE(m_fx->smsCount(), 0);
    QCOMPARE(authLog("PhoneNumber"), QString());
    QVERIFY(!w->edMP->isReadOnly());
}

void SignUpTest::joinBeforeVerificationWritesNothing()
{
    TfrmAddCus *w = makeWindow();
    fillForm(w, "suNew8", "01055550008");
    // Without AuthGaBu the join only shows kVerifyFirst; memberColumn's empty result shows that no
    // row exists.
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    QCOMPARE(m_fx->messages.messages(), QStringList{kVerifyFirst});
    QCOMPARE(memberColumn("suNew8", "name"), QString());
    QVERIFY(w->isVisible());
}

// Uses real key and mouse events, so the key filters shape what is stored. "pw 9x!" becomes pw9x
// and is stored as its hash, and "010-5555-0009" becomes 01055550009. Joining shows the login
// window again and makes exactly one notice request to the local peer.
void SignUpTest::joinWritesMemberShowsLoginAndCloses()
{
    // The login window, hidden as after a login; its notice check finds none.
    qvtest::HttpPeer notice(200, "NONE");
    qv::Config c = qv::config();
    c.noticeHost = notice.hostPort();
    qv::setConfig(c);
    // frmLogin is read right after this and deleted by stopFixture.
    new TfrmLogin();
    QVERIFY(!frmLogin->isVisible());

    TfrmAddCus *w = makeWindow();
    w->edName->setFocus();
    QTest::keyClicks(w->edName, "Kim");
    w->edID->setFocus();
    QTest::keyClicks(w->edID, "suJoin9");
    QTest::mouseClick(w->Button5, Qt::LeftButton);
    w->edPWD->setFocus();
    QTest::keyClicks(w->edPWD, "pw 9x!");
    w->edMailAddr->setFocus();
    QTest::keyClicks(w->edMailAddr, "chul.soo");
    w->cbMailTail->setCurrentIndex(1);
    for (QRadioButton *agree : {w->rbRule1_1, w->rbRule2_1, w->rbRule3_1}) {
        QTest::mouseClick(agree, Qt::LeftButton);
    }
    w->edMP->setFocus();
    QTest::keyClicks(w->edMP, "010-5555-0009");
    QTest::mouseClick(w->Button2, Qt::LeftButton);
    w->edAuthCode->setFocus();
    QTest::keyClicks(w->edAuthCode, codeInSms(m_fx->lastSmsBody()));
    QTest::mouseClick(w->Button3, Qt::LeftButton);
    // The domain list stays changeable; the join takes it as it is now.
    w->cbMailTail->setCurrentIndex(2);
    QTest::mouseClick(w->Button1, Qt::LeftButton);

    QCOMPARE(m_fx->messages.messages(), (QStringList{kFree, kSent, kMatched, kJoined}));
    QVERIFY(m_fx->messages.errors().isEmpty());
    QCOMPARE(memberColumn("suJoin9", "name"), QStringLiteral("Kim"));
    QCOMPARE(memberColumn("suJoin9", "password"), qv::hashPassword("pw9x"));
    QCOMPARE(memberColumn("suJoin9", "phone"), QStringLiteral("01055550009"));
    QCOMPARE(memberColumn("suJoin9", "note2"), QStringLiteral("chul.soo@gmail.com"));
    // Empty strings, not NULL: IFNULL would give "(null)", and the SQL equality check below
    // confirms it.
    QCOMPARE(memberColumn("suJoin9", "note3"), QString(""));
    QCOMPARE(memberColumn("suJoin9", "note4"), QString(""));
    QCOMPARE(qvtest::adminSql(m_db, "SELECT COUNT(*) FROM Customer WHERE user_id='suJoin9' AND "
                                    "note3 = '' AND note4 = ''")
                 .column0,
             QStringList{"1"});
    QVERIFY(frmLogin->isVisible());
    QVERIFY(w->isHidden());
    QCOMPARE(notice.requests().size(), 1);
}

// An insert refused as a duplicate shows a single "회원가입 실패:" message carrying the database text.
// The window stays open with AuthGaBu kept, so once the other row is gone a second press joins
// without verifying again.
void SignUpTest::failedJoinKeepsWindowAndCanBeRetried()
{
    TfrmAddCus *w = makeWindow();
    fillForm(w, "suRace", "01055550010");
    w->Button2Click(w->Button2);
    w->edAuthCode->setText(w->GeneratedCode);
    w->Button3Click(w->Button3);
    // Someone else takes the ID meanwhile; the table refuses a second row.
    QVERIFY(insertMember(m_db, "suRace", "zzzz", "01055550011", "other@example.com"));
    m_fx->messages.clear();
    w->Button1Click(w->Button1);
    QCOMPARE(m_fx->messages.messages().size(), 1);
    QVERIFY2(m_fx->messages.messages()[0].startsWith("회원가입 실패:") &&
                 m_fx->messages.messages()[0].contains("Duplicate"),
             qPrintable(m_fx->messages.messages()[0]));
    QVERIFY(w->isVisible());
    QVERIFY(w->AuthGaBu);

    QVERIFY(qvtest::adminSql(m_db, "DELETE FROM Customer WHERE user_id = 'suRace'").ok);
    w->Button1Click(w->Button1);
    QCOMPARE(m_fx->messages.messages().last(), kJoined);
    QCOMPARE(memberColumn("suRace", "phone"), QStringLiteral("01055550010"));
    QVERIFY(w->isHidden());
}

// The window runs against a fixture whose database cannot be reached, so counts are read from
// elsewhere and not from m_fx. Lookup failures go to errors() and leave bUse false, and the phone
// check fails the same way. A failed insert, however, is reported through messages().
void SignUpTest::databaseErrorsGoToErrorBox()
{
    AccountFixture elsewhere(unreachableDb());
    TfrmAddCus *w = makeWindow();
    w->edID->setText("suNew12");
    QTest::mouseClick(w->Button5, Qt::LeftButton);
    QCOMPARE(elsewhere.messages.errors().size(), 1);
    QVERIFY(elsewhere.messages.messages().isEmpty());
    QVERIFY(!w->bUse);

    // The phone test fails the same way: nothing is sent or locked.
    w->bUse = true;
    w->edName->setText("Kim");
    w->edPWD->setText("pw12");
    w->edMailAddr->setText("a@b.c");
    w->rbRule1_1->setChecked(true);
    w->rbRule2_1->setChecked(true);
    w->rbRule3_1->setChecked(true);
    w->edMP->setText("01055550012");
    QTest::mouseClick(w->Button2, Qt::LeftButton);
    QCOMPARE(elsewhere.messages.errors().size(), 2);
    QCOMPARE(elsewhere.smsCount(), 0);
    QVERIFY(!w->edMP->isReadOnly());

    // A failed insert is the window's own message.
    w->AuthGaBu = true;
    w->Button1Click(w->Button1);
    QCOMPARE(elsewhere.messages.messages().size(), 1);
    QVERIFY(elsewhere.messages.messages()[0].startsWith("회원가입 실패:"));
}

// Each character is sent as a bare KeyPress carrying only its text, then Ctrl+V pastes "x@y". The
// results show that the name keeps Hangul syllables and letters but drops digits, spaces, jamo and
// dots. ID and password keep ASCII letters and digits, the mail field also keeps dots and accepts
// the paste, and the phone and code fields keep digits only.
void SignUpTest::keyFiltersOfTheFields()
{
    TfrmAddCus *w = makeWindow();
    QApplication::clipboard()->setText(QStringLiteral("x@y"));
    auto type = [](QLineEdit *field, const QString &text) {
        field->setFocus();
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &press);
        }
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
    type(w->edName, QStringLiteral("김A1 ㄱ."));
    type(w->edID, QStringLiteral("a김 1."));
    type(w->edPWD, QStringLiteral("a김 1."));
    type(w->edMailAddr, QStringLiteral("a김 1."));
    type(w->edMP, QStringLiteral("0a1-"));
    type(w->edAuthCode, QStringLiteral("9 8x"));
    QCOMPARE(w->edName->text(), QStringLiteral("김A"));
    QCOMPARE(w->edID->text(), QStringLiteral("a1"));
    QCOMPARE(w->edPWD->text(), QStringLiteral("a1"));
    QCOMPARE(w->edMailAddr->text(), QStringLiteral("a1.x@y")); // Ctrl+V reaches this field
    QCOMPARE(w->edMP->text(), QStringLiteral("01"));
    QCOMPARE(w->edAuthCode->text(), QStringLiteral("98"));
    // The filters reject keys silently; no message or error is shown.
    QVERIFY(m_fx->messages.entries().isEmpty());
}

// Each row pastes text with a line break by keys or by context menu. The field must hold only the
// text before the first LF, CR LF or CR, and the stored address is built from that text.
void SignUpTest::pastedMailIsTakenUpToItsLineBreak_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<PasteBy>("by");
    QTest::addColumn<int>("domain"); // the domain list's item
    QTest::addColumn<QString>("field");
    QTest::newRow("LF, Ctrl+V") << "chulsoo@example.com\nX" << PasteBy::Keys << 0
                                << "chulsoo@example.com";
    QTest::newRow("CR LF, context menu")
        << "chulsoo@example.com\r\nX" << PasteBy::Menu << 0 << "chulsoo@example.com";
    QTest::newRow("CR, with a domain chosen") << "chulsoo\rX" << PasteBy::Keys << 2 << "chulsoo";
}

// The address checked and stored is the field's text as it shows.
void SignUpTest::pastedMailIsTakenUpToItsLineBreak()
{
    QFETCH(QString, clip);
    QFETCH(PasteBy, by);
    QFETCH(int, domain);
    QFETCH(QString, field);
    TfrmAddCus *w = makeWindow();
    fillForm(w, "suPaste", "01055550013");
    w->edMailAddr->clear();
    // The paste goes through the field's own paste path, keys or menu, so any line-break handling
    // in the field applies.
    paste(w->edMailAddr, clip, by);
    QCOMPARE(w->edMailAddr->text(), field);
    w->cbMailTail->setCurrentIndex(domain);

    w->Button2Click(w->Button2);
    w->edAuthCode->setText(w->GeneratedCode);
    w->Button3Click(w->Button3);
    w->Button1Click(w->Button1);
    QCOMPARE(m_fx->messages.messages(), (QStringList{kSent, kMatched, kJoined}));
    // With item 0 the field is stored as it is; with another item, "@" and that item's text are
    // appended. The CR row, for example, stores "chulsoo@" followed by item 2's text.
    QCOMPARE(memberColumn("suPaste", "note2"),
             domain == 0 ? field : field + "@" + w->cbMailTail->itemText(domain));
}

// Creates the application object that the widgets need and runs every private slot, and each _data
// row, in declaration order.
QTEST_MAIN(SignUpTest)
#include "tst_signup.moc"
