/*
 * Tests the TfrmSearch window's two parts: an ID lookup by phone or mail, whose result appears in
 * lbSerID, and a temporary-password request by ID and phone. A granted request stores the hash of
 * a fresh code as the member's password and writes the server's date into note3. It then posts the
 * code as JSON to the loopback SMS service, whose request count and last body m_fx reports. Tests
 * read the database directly with qvtest::adminSql and storedHash to see which row changed. At
 * most one request per member is granted per server day, and a send the service refused still uses
 * up that day.
 */
#include "accountfixture.h"
#include "accounts/passwordhash.h"
#include "accounts/uSearch.h"
#include "httppeer.h"
#include "platform/config.h"
#include "platform/environment.h"
#include "silentpeer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Shown in lbSerID, not in a message box, when a lookup finds nothing.
static const QString kAskAgain = QStringLiteral("전화번호나 메일주소를 정확히 입력해 주세요.");
// Shown as a message when the ID and phone do not belong to one member.
static const QString kNoMatch = QStringLiteral(
    "ID에 합당한 전화번호나 메일주소가 아닙니다. 확인 후 비밀번호를 수정해 주세요.");
// Shown when note3 already holds the server's current date.
static const QString kOncePerDay = QStringLiteral("임시 비밀번호는 하루에 한번만 전송 받을 수 있습니다.");
static const QString kSent = QStringLiteral(
    "임시 비밀번호가 전송되었습니다. 비밀번호로 로그인 하십시요. 그리고 비밀번호를 수정하세요.");

// The ID lookup and temporary password window against the shared test server
// and an HTTPS SMS service on loopback.
class SearchTest : public AccountWindowTest
{
    Q_OBJECT
public:
    SearchTest()
        : AccountWindowTest({{"srKim", "111111", "01066660001", "srkim@example.com"},
                             {"srLee", "222222", "01066660002", "srlee@example.com"}})
    {
    }

private Q_SLOTS:
    void windowHasItsControls();
    void lookupShowsIdInLabel_data();
    void lookupShowsIdInLabel();
    void lookupWithOnePhoneAndAnotherMailFindsEither();
    void temporaryPasswordReplacesPasswordAndIsSent();
    void temporaryPasswordOncePerServerDay_data();
    void temporaryPasswordOncePerServerDay();
    void wrongIdOrPhoneChangesNothing_data();
    void wrongIdOrPhoneChangesNothing();
    void smsFailureKeepsNewPasswordAndUsedDay();
    void silentSmsServiceGivesTheFailureMessage();
    void unsendableSmsChangesNothingUntilMended_data();
    void unsendableSmsChangesNothingUntilMended();
    void databaseErrorsGoToErrorBox();
    void keyFiltersWorkWithoutSignUpWindow();

private:
    static TfrmSearch *makeWindow() { return showNew(frmSearch); }
    QString note3(const QString &id);
};

// Reads note3 for one member; IFNULL turns a NULL into the text (null), so a check for an empty
// result also rules out NULL.
QString SearchTest::note3(const QString &id)
{
    return qvtest::adminSql(m_db, "SELECT IFNULL(note3,'(null)') FROM Customer WHERE user_id = :id",
                            {{"id", id}})
        .column0.value(0);
}

void SearchTest::windowHasItsControls()
{
    TfrmSearch *w = makeWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("ID,Password 찾기"));
    QCOMPARE(w->Label1->text(), QStringLiteral("아이디 찾기"));
    QCOMPARE(w->Label2->text(), QStringLiteral("임시비밀번호받기"));
    QCOMPARE(w->Label5->text(), QStringLiteral("전화 번호 , EMail 둘중 하나만 입력하시면 됩니다."));
    QCOMPARE(w->Label8->text(), QStringLiteral("ID,전화 번호 필수입니다."));
    QCOMPARE(w->Button1->text(), QStringLiteral("ID 찾기"));
    QCOMPARE(w->Button2->text(), QStringLiteral("비밀번호 받기"));
    QCOMPARE(w->lbSerID->text(), QString());
    QCOMPARE(w->edMP->maxLength(), 11);
    QCOMPARE(w->edMail->maxLength(), 40);
    QCOMPARE(w->edUpID->maxLength(), 10);
    QCOMPARE(w->edUpMP->maxLength(), 11);
    QVERIFY(w->lbSerID->font().bold());
    QCOMPARE(w->minimumSize(), w->maximumSize());
    // Tab order runs through the lookup fields and button, then the request fields and button.
    QCOMPARE(tabOrder(w->edMP, 6), (QList<QWidget *>{w->edMP, w->edMail, w->Button1, w->edUpID,
                                                      w->edUpMP, w->Button2}));
}

void SearchTest::lookupShowsIdInLabel_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("mail");
    QTest::addColumn<QString>("shown");
    const QString kim = QStringLiteral("당신의 ID는 'srKim'입니다.");
    QTest::newRow("phone only") << "01066660001" << "" << kim;
    QTest::newRow("mail only") << "" << "srkim@example.com" << kim;
    QTest::newRow("both of one member") << "01066660001" << "srkim@example.com" << kim;
    QTest::newRow("both empty") << "" << "" << kAskAgain;
    QTest::newRow("unknown phone") << "01066669999" << "" << kAskAgain;
    // A mail matches only as a whole address, not by its local part.
    QTest::newRow("mail without its domain") << "" << "srkim" << kAskAgain;
}

void SearchTest::lookupShowsIdInLabel()
{
    QFETCH(QString, phone);
    QFETCH(QString, mail);
    QFETCH(QString, shown);
    TfrmSearch *w = makeWindow();
    w->edMP->setText(phone);
    w->edMail->setText(mail);
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    QCOMPARE(w->lbSerID->text(), shown);
    QVERIFY(m_fx->messages.entries().isEmpty());
}

void SearchTest::lookupWithOnePhoneAndAnotherMailFindsEither()
{
    TfrmSearch *w = makeWindow();
    w->edMP->setText("01066660001");
    w->edMail->setText("srlee@example.com");
    // The slot is called directly. The phone belongs to srKim and the mail to srLee, and either ID
    // is accepted.
    w->Button1Click(w->Button1);
    QVERIFY2(w->lbSerID->text() == QStringLiteral("당신의 ID는 'srKim'입니다.") ||
                 w->lbSerID->text() == QStringLiteral("당신의 ID는 'srLee'입니다."),
             qPrintable(w->lbSerID->text()));
}

void SearchTest::temporaryPasswordReplacesPasswordAndIsSent()
{
    // The expected date comes from the server's clock, not the clock of the machine running the
    // test.
    const QString today = qvtest::adminSql(m_db, "SELECT CURDATE()").column0.value(0);
    TfrmSearch *w = makeWindow();
    w->edUpID->setText("srKim");
    w->edUpMP->setText("01066660001");
    QTest::mouseClick(w->Button2, Qt::LeftButton);

    QCOMPARE(m_fx->messages.messages(), QStringList{kSent});
    QCOMPARE(m_fx->smsCount(), 1);
    // codeInSms takes the code out of the last body sent; the stored hash must match that code.
    const QString code = codeInSms(m_fx->lastSmsBody());
    // The body is compared byte for byte: the recipient is the phone typed, the sender is the
    // fixed number and the type is SMS.
    QCOMPARE(m_fx->lastSmsBody(), (R"({"message":{"to":"01066660001","from":"0212345678",)"
                                   R"("text":"Your password is )" + code + R"(","type":"SMS"}})")
                                      .toUtf8());
    QCOMPARE(storedHash(m_db, "srKim"), qv::hashPassword(code));
    QCOMPARE(note3("srKim"), today);
    // The other member is untouched.
    QCOMPARE(storedHash(m_db, "srLee"), qv::hashPassword("222222"));
    // srLee's note3 is still empty, not NULL or a date.
    QCOMPARE(note3("srLee"), QString());
}

void SearchTest::temporaryPasswordOncePerServerDay_data()
{
    QTest::addColumn<QString>("note3Sql"); // the member's note3 before the request
    QTest::addColumn<bool>("allowed");
    // Empty text and NULL both mean no request yet; yesterday's date allows a new request, and
    // only today's date refuses one.
    QTest::newRow("never") << "''" << true;
    QTest::newRow("NULL") << "NULL" << true;
    QTest::newRow("yesterday") << "DATE_SUB(CURDATE(), INTERVAL 1 DAY)" << true;
    QTest::newRow("today") << "CURDATE()" << false;
}

void SearchTest::temporaryPasswordOncePerServerDay()
{
    QFETCH(QString, note3Sql);
    QFETCH(bool, allowed);
    // The expression is pasted into the statement as SQL, so CURDATE() and DATE_SUB run on the
    // server.
    QVERIFY(qvtest::adminSql(m_db, "UPDATE Customer SET note3 = " + note3Sql +
                                       " WHERE user_id = 'srLee'")
                .ok);
    TfrmSearch *w = makeWindow();
    // Called directly with ID and phone, without going through the edit fields.
    w->UpdatePasswordAndNotify("srLee", "01066660002");
    QCOMPARE(m_fx->messages.messages(), QStringList{allowed ? kSent : kOncePerDay});
    QCOMPARE(m_fx->smsCount(), allowed ? 1 : 0);

    // Whatever the first gave, a second request that day is refused.
    w->UpdatePasswordAndNotify("srLee", "01066660002");
    QCOMPARE(m_fx->messages.messages().last(), kOncePerDay);
    QCOMPARE(m_fx->smsCount(), allowed ? 1 : 0);
    // When the first request went through, the code it sent is now the password; otherwise the old
    // password stays.
    QCOMPARE(storedHash(m_db, "srLee"), allowed ? qv::hashPassword(codeInSms(m_fx->lastSmsBody()))
                                                : qv::hashPassword("222222"));
}

void SearchTest::wrongIdOrPhoneChangesNothing_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("phone");
    QTest::newRow("unknown ID") << "srNobody" << "01066660001";
    // ID and phone each exist but belong to different members, which must be refused.
    QTest::newRow("another member's phone") << "srKim" << "01066660002";
    QTest::newRow("both empty") << "" << "";
    // One digit short of srKim's number; a prefix does not match.
    QTest::newRow("short phone") << "srKim" << "0106666000";
}

void SearchTest::wrongIdOrPhoneChangesNothing()
{
    QFETCH(QString, id);
    QFETCH(QString, phone);
    TfrmSearch *w = makeWindow();
    w->edUpID->setText(id);
    w->edUpMP->setText(phone);
    w->Button2Click(w->Button2);
    QCOMPARE(m_fx->messages.messages(), QStringList{kNoMatch});
    QCOMPARE(m_fx->smsCount(), 0);
    QCOMPARE(storedHash(m_db, "srKim"), qv::hashPassword("111111"));
    QCOMPARE(note3("srKim"), QString());
}

void SearchTest::smsFailureKeepsNewPasswordAndUsedDay()
{
    const QByteArray refusal = R"({"errorCode":"ValidationError"})";
    // Makes the loopback service answer the next request with status 400 and this body.
    m_fx->sms.setReply(400, refusal);
    TfrmSearch *w = makeWindow();
    w->UpdatePasswordAndNotify("srKim", "01066660001");
    // The expected message ends with the raw reply body.
    QCOMPARE(m_fx->messages.messages(),
             QStringList{"SMS 전송 실패: SMS 전송 실패: " + QString::fromUtf8(refusal)});
    const QString code = codeInSms(m_fx->lastSmsBody());
    // The refused send still leaves the new code's hash stored.
    QCOMPARE(storedHash(m_db, "srKim"), qv::hashPassword(code));

    m_fx->sms.setReply(200, "{}");
    w->UpdatePasswordAndNotify("srKim", "01066660001");
    // The refusal used up the day: the second request is refused before sending, so the count
    // stays at one.
    QCOMPARE(m_fx->messages.messages().last(), kOncePerDay);
    QCOMPARE(m_fx->smsCount(), 1);
}

void SearchTest::silentSmsServiceGivesTheFailureMessage()
{
    qvtest::SilentPeer silent;
    // SMS requests go to this peer instead; one accepted connection shows the send was attempted
    // once.
    m_fx->redirectSms(silent.hostPort());
    TfrmSearch *w = makeWindow();
    w->UpdatePasswordAndNotify("srKim", "01066660001");
    QVERIFY2(m_fx->showedOneSmsFailure(), qPrintable(m_fx->messages.messages().join('|')));
    QCOMPARE(silent.accepted(), 1);
    // As after a refusal: the new password stays and the day counts as used.
    QVERIFY(storedHash(m_db, "srKim") != qv::hashPassword("111111"));
    QVERIFY(!note3("srKim").isEmpty());
    QVERIFY(w->isVisible());
}

void SearchTest::unsendableSmsChangesNothingUntilMended_data()
{
    // The rows come from AccountFixture and supply the broken and key columns fetched below.
    AccountFixture::addUnsendableSmsRows();
}

void SearchTest::unsendableSmsChangesNothingUntilMended()
{
    QFETCH(QString, broken);
    QFETCH(QString, key);
    m_fx->breakSms(broken);
    TfrmSearch *w = makeWindow();
    w->edUpID->setText("srKim");
    w->edUpMP->setText("01066660001");
    QTest::mouseClick(w->Button2, Qt::LeftButton);

    // No SMS, no new hash and no date: the broken setting is caught before the database is
    // touched.
    QVERIFY2(m_fx->showedOneSmsProblem(key), qPrintable(m_fx->messages.messages().join('|')));
    QCOMPARE(m_fx->smsCount(), 0);
    QCOMPARE(storedHash(m_db, "srKim"), qv::hashPassword("111111"));
    QCOMPARE(note3("srKim"), QString());

    // Mended, the same request goes out that day: the day was not used up.
    m_fx->mendSms();
    // Cleared so the next comparison sees only the retry's message.
    m_fx->messages.clear();
    QTest::mouseClick(w->Button2, Qt::LeftButton);
    QCOMPARE(m_fx->messages.messages(), QStringList{kSent});
    QCOMPARE(storedHash(m_db, "srKim"), qv::hashPassword(codeInSms(m_fx->lastSmsBody())));
}

void SearchTest::databaseErrorsGoToErrorBox()
{
    AccountFixture elsewhere(unreachableDb());
    TfrmSearch *w = makeWindow();
    w->edMP->setText("01066660001");
    w->edUpID->setText("srKim");
    w->edUpMP->setText("01066660001");
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    QTest::mouseClick(w->Button2, Qt::LeftButton);
    // Each button's database failure raises one error box and no plain message, unlike the
    // password window.
    QCOMPARE(elsewhere.messages.errors().size(), 2);
    QVERIFY(elsewhere.messages.messages().isEmpty());
    QCOMPARE(w->lbSerID->text(), QString());
    QCOMPARE(elsewhere.smsCount(), 0);
}

void SearchTest::keyFiltersWorkWithoutSignUpWindow()
{
    TfrmSearch *w = makeWindow();
    // Phone fields keep digits only, the ID field letters and digits, and the mail field also -
    // and @; blanks and Hangul are dropped in every field.
    const QList<QPair<QLineEdit *, QString>> expected{
        {w->edMP, "12"}, {w->edUpMP, "12"}, {w->edUpID, "a1Z2"}, {w->edMail, "a1-Z@"}};
    for (const auto &[field, text] : expected) {
        field->setFocus();
        QTest::keyClicks(field, "a1- Z");
        QKeyEvent hangul(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("김"));
        QApplication::sendEvent(field, &hangul);
        QTest::keyClicks(field, "2");
        // Trace for edMP: a1- Z leaves 1, the Hangul key adds nothing, 2 makes 12, Backspace gives
        // 1 and the last 2 gives 12 again.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, field == w->edMail ? "@" : "2");
        QCOMPARE(field->text(), text);
    }
    // Filtered keys show no message or error.
    QVERIFY(m_fx->messages.entries().isEmpty());
}

QTEST_MAIN(SearchTest)
#include "tst_search.moc"
