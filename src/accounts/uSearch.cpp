/*
 * Serves two lookups in one window. The upper half finds a member's ID from a phone number or a
 * mail address and shows the result in lbSerID. The lower half takes an ID with its phone number,
 * replaces the password with a freshly generated code, stamps note3 with the server date, and
 * texts the code. Comparing note3 with the server's CURDATE() allows one temporary password per
 * member per day. Each field has a key filter: digits for phone numbers, English letters and
 * digits for the ID, and no Korean for the mail address.
 */
#include "uSearch.h"

#include "accounts/accountchecks.h"
#include "accounts/accountwidgets.h"
#include "accounts/memberdb.h"
#include "accounts/passwordhash.h"
#include "accounts/smsrequest.h"
#include "platform/errors.h"
#include "platform/keypressfilter.h"
#include "platform/lineedit.h"
#include "platform/messages.h"
#include "platform/qtmessagesink.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TfrmSearch *frmSearch = nullptr;

TfrmSearch::TfrmSearch(QWidget *parent)
    : QWidget(parent, Qt::Window), Label1(qv::titleLabel(QStringLiteral("아이디 찾기"))),
      Label3(new QLabel(QStringLiteral("전화번호"))), edMP(new qv::LineEdit),
      Label4(new QLabel(QStringLiteral("EMail"))), edMail(new qv::LineEdit),
      Label5(qv::noteLabel(QStringLiteral("전화 번호 , EMail 둘중 하나만 입력하시면 됩니다."))),
      Button1(new QPushButton(QStringLiteral("ID 찾기"))), lbSerID(qv::titleLabel(QString())),
      Label2(qv::titleLabel(QStringLiteral("임시비밀번호받기"))),
      Label9(new QLabel(QStringLiteral("ID"))), edUpID(new qv::LineEdit),
      Label6(new QLabel(QStringLiteral("전화번호"))), edUpMP(new qv::LineEdit),
      Label8(qv::noteLabel(QStringLiteral("ID,전화 번호 필수입니다."))),
      Button2(new QPushButton(QStringLiteral("비밀번호 받기"))),
      FDQuery1(std::make_unique<qv::MemberQuery>())
{
    setWindowTitle(QStringLiteral("ID,Password 찾기"));
    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize); // fixed single border
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(edMP, 1, 1);
    grid->addWidget(Label4, 2, 0);
    grid->addWidget(edMail, 2, 1);
    grid->addWidget(Label5, 3, 0, 1, 2);
    grid->addWidget(Button1, 4, 1, Qt::AlignRight);
    grid->addWidget(lbSerID, 5, 0, 1, 2);
    grid->addWidget(Label2, 6, 0, 1, 2);
    grid->addWidget(Label9, 7, 0);
    grid->addWidget(edUpID, 7, 1);
    grid->addWidget(Label6, 8, 0);
    grid->addWidget(edUpMP, 8, 1);
    grid->addWidget(Label8, 9, 0, 1, 2);
    grid->addWidget(Button2, 10, 1, Qt::AlignRight);

    // Phone fields take at most 11 characters, and their key filters allow only digits, so numbers
    // are entered without separators.
    edMP->setMaxLength(11);
    edMP->setPlaceholderText(qv::kExamplePhone);
    edMail->setMaxLength(40);
    edMail->setPlaceholderText(qv::kExampleEmail);
    edUpID->setMaxLength(10);
    edUpMP->setMaxLength(11);
    edUpMP->setPlaceholderText(qv::kExamplePhone);
    setTabOrder(edMP, edMail);
    setTabOrder(edMail, Button1);
    setTabOrder(Button1, edUpID);
    setTabOrder(edUpID, edUpMP);
    setTabOrder(edUpMP, Button2);

    qv::onKeyPress(edMP, [this](QObject *s, QChar &k) { edMPKeyPress(s, k); });
    qv::onKeyPress(edMail, [this](QObject *s, QChar &k) { edMailKeyPress(s, k); });
    qv::onKeyPress(edUpID, [this](QObject *s, QChar &k) { edUpIDKeyPress(s, k); });
    qv::onKeyPress(edUpMP, [this](QObject *s, QChar &k) { edUpMPKeyPress(s, k); });
    qv::connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    qv::connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
}

TfrmSearch::~TfrmSearch()
{
    if (frmSearch == this) {
        frmSearch = nullptr;
    }
}

void TfrmSearch::Button1Click(QObject *)
{
    // Either field may be left empty, because the query matches on phone OR note2 and one filled
    // value is enough.
    const QString id = GetUserIDByPhoneOrMailAddr(edMP->text(), edMail->text());
    // An empty result, meaning no row matched, ends in the prompt to check the inputs instead of
    // an ID message.
    if (!qv::trimBlanks(id).isEmpty()) {
        lbSerID->setText(QStringLiteral("당신의 ID는 '") + id + QStringLiteral("'입니다."));
    } else {
        lbSerID->setText(QStringLiteral("전화번호나 메일주소를 정확히 입력해 주세요."));
    }
}

QString TfrmSearch::GetUserIDByPhoneOrMailAddr(const QString &Phone, const QString &MailAddr)
{
    QString result;
    FDQuery1->setSql(
        QStringLiteral("SELECT user_id FROM Customer WHERE phone = :Phone OR note2 = :MailAddr"));
    FDQuery1->setParam(QStringLiteral("Phone"), Phone);
    FDQuery1->setParam(QStringLiteral("MailAddr"), MailAddr);
    FDQuery1->open();
    // Only one user_id is read, so a single ID is shown even when several rows match.
    if (!FDQuery1->isEmpty()) {
        result = FDQuery1->fieldText(QStringLiteral("user_id"));
    }
    // The query is closed before returning, so the next lookup or update starts from a closed
    // query.
    FDQuery1->close();
    return result;
}

void TfrmSearch::Button2Click(QObject *)
{
    UpdatePasswordAndNotify(edUpID->text(), edUpMP->text());
}

void TfrmSearch::UpdatePasswordAndNotify(const QString &UserID, const QString &Phone)
{
    // Before anything is read or written: a password that could never be sent
    // must not replace the member's or use up the day.
    if (!qv::smsCanBeTried()) {
        return;
    }
    // The query is closed on every way out, also when a statement raises.
    struct CloseOnExit {
        qv::MemberQuery &query;
        ~CloseOnExit() { query.close(); }
    } closeOnExit{*FDQuery1};

    // CURDATE() is read from the server together with the row, so the once-a-day check compares
    // two server dates and never the client clock.
    FDQuery1->setSql(QStringLiteral("SELECT note2, note3, CURDATE() AS ServerDate FROM Customer "
                                    "WHERE user_id = :UserID AND phone = :Phone "));
    FDQuery1->setParam(QStringLiteral("UserID"), UserID);
    FDQuery1->setParam(QStringLiteral("Phone"), Phone);
    FDQuery1->open();
    // No row means the ID and the phone number do not belong to the same member; nothing is
    // changed.
    if (FDQuery1->isEmpty()) {
        qv::showMessage(QStringLiteral("ID에 합당한 전화번호나 메일주소가 아닙니다. 확인 후 "
                                       "비밀번호를 수정해 주세요."));
        return;
    }
    // note3 holds the date of the last temporary password. If it equals today's server date, one
    // was already sent today. The two are compared as text.
    if (FDQuery1->fieldText(QStringLiteral("ServerDate")) ==
        FDQuery1->fieldText(QStringLiteral("note3"))) {
        qv::showMessage(QStringLiteral("임시 비밀번호는 하루에 한번만 전송 받을 수 있습니다."));
        return;
    }
    // Only the hash is stored, the same kind of hash the login and password change windows compare
    // against; the plain code exists only for the SMS.
    const QString code = GenerateRandomCode();
    const QString hash = qv::hashPassword(code);

    // The SELECT's result is closed before the same query object is reused for the UPDATE.
    FDQuery1->close();
    // The UPDATE repeats the ID and phone match so it changes the row the SELECT found, and it
    // sets note3 in the same statement as the password.
    FDQuery1->setSql(QStringLiteral("UPDATE Customer SET password = :NewPassword, note3 = "
                                    "CURDATE() WHERE user_id = :UserID AND phone = :Phone "));
    FDQuery1->setParam(QStringLiteral("NewPassword"), hash);
    FDQuery1->setParam(QStringLiteral("UserID"), UserID);
    FDQuery1->setParam(QStringLiteral("Phone"), Phone);
    FDQuery1->execSql();

    // By this point the new password and today's note3 are already stored; a send failure only
    // shows a message and leaves both in place.
    try {
        // The number the member was found by, which is the one in edUpMP.
        SendSMS(Phone, code, QStringLiteral("Your password is "));
        qv::showMessage(QStringLiteral("임시 비밀번호가 전송되었습니다. 비밀번호로 로그인 "
                                       "하십시요. 그리고 비밀번호를 수정하세요."));
    } catch (const std::exception &e) {
        qv::showMessage(QStringLiteral("SMS 전송 실패: ") + qv::errorText(e));
    }
}

void TfrmSearch::SendSMS(const QString &PhoneNumber, const QString &VerificationCode,
                         const QString &SimpleTXT)
{
    qv::SendSMS(PhoneNumber, VerificationCode, SimpleTXT);
}

QString TfrmSearch::GenerateRandomCode()
{
    return qv::GenerateRandomCode();
}

void TfrmSearch::edMPKeyPress(QObject *, QChar &Key)
{
    qv::AllowOnlyDigits(Key);
}

void TfrmSearch::edUpMPKeyPress(QObject *, QChar &Key)
{
    qv::AllowOnlyDigits(Key);
}

// The mail field gets the Korean-only block, a looser filter than the English-and-digits one used
// for the ID.
void TfrmSearch::edMailKeyPress(QObject *, QChar &Key)
{
    qv::BlockKoreanInput(Key);
}

void TfrmSearch::edUpIDKeyPress(QObject *, QChar &Key)
{
    qv::AllowOnlyEnglishAndNumbers(Key);
}
