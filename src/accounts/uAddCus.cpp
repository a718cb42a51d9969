/*
 * A sign-up window that collects name, ID, password, mail address, three agreements and a phone
 * number, verifies the phone with an SMS code, then inserts the member. Two flags order the steps:
 * bUse, set by the ID check (Button5), must be true before a code can be requested (Button2), and
 * AuthGaBu, set when the typed code matches GeneratedCode (Button3), must be true before the
 * insert (Button1). Every statement runs on the single FDQuery1, so each helper sets its own SQL
 * and closes what it opened before the next one runs.
 */
#include "uAddCus.h"

#include "accounts/accountchecks.h"
#include "accounts/accountwidgets.h"
#include "accounts/agreementtexts.h"
#include "accounts/devicekey.h"
#include "accounts/memberdb.h"
#include "accounts/passwordhash.h"
#include "accounts/smsrequest.h"
#include "accounts/uLogin.h"
#include "accounts/uSearch.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/keypressfilter.h"
#include "platform/lineedit.h"
#include "platform/messages.h"
#include "platform/qtmessagesink.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

// Handlers close the window through this pointer; the destructor clears it only when it still
// points at that window.
TfrmAddCus *frmAddCus = nullptr;

namespace {

// 85% of the label's default point size.
QLabel *smallLabel(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

// Fixed at 90 pixels high with both scroll bars always shown, since long lines are not wrapped.
QPlainTextEdit *agreementMemo(const QString &text)
{
    auto *memo = new QPlainTextEdit(text);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setFixedHeight(90);
    return memo;
}

// A framed "동의" / "비동의" pair, "비동의" selected.
QGroupBox *agreementFrame(QRadioButton *agree, QRadioButton *disagree)
{
    auto *frame = new QGroupBox;
    auto *row = new QHBoxLayout(frame);
    row->addWidget(agree);
    row->addWidget(disagree);
    row->addStretch();
    // Each pair starts on disagree, so agreeing is always an explicit choice. Button2Click refuses
    // until all three agree buttons are checked.
    disagree->setChecked(true);
    return frame;
}

} // namespace

// Every child widget is created in the initialiser list and gets its parent when the constructor
// puts it into the grid. FDQuery1 has no connection of its own, so it uses memberConnection() each
// time a statement runs.
TfrmAddCus::TfrmAddCus(QWidget *parent)
    : QWidget(parent, Qt::Window), Label10(qv::titleLabel(QStringLiteral("회원가입"))),
      Label1(new QLabel(QStringLiteral("이름"))), edName(new qv::LineEdit),
      Label15(qv::noteLabel(QStringLiteral("* 아이디와 비밀번호는 영문과 숫자만 가능합니다."))),
      Label2(new QLabel(QStringLiteral("ID"))), edID(new qv::LineEdit),
      Button5(new QPushButton(QStringLiteral("가능확인"))),
      Label13(smallLabel(QStringLiteral("최대 10"))),
      Label3(new QLabel(QStringLiteral("PassWord"))), edPWD(new qv::LineEdit),
      Label14(smallLabel(QStringLiteral("최대  6"))),
      Label9(new QLabel(QStringLiteral("메일주소"))), edMailAddr(new qv::LineEdit),
      Label16(new QLabel(QStringLiteral("@"))), cbMailTail(new QComboBox),
      mmRule1(agreementMemo(qv::termsOfUseText())),
      rbRule1_1(new QRadioButton(QStringLiteral("동의"))),
      rbRule1_2(new QRadioButton(QStringLiteral("비동의"))),
      Memo3(agreementMemo(qv::privacyPolicyText())),
      rbRule2_1(new QRadioButton(QStringLiteral("동의"))),
      rbRule2_2(new QRadioButton(QStringLiteral("비동의"))),
      Memo4(agreementMemo(qv::commerceTermsText())),
      rbRule3_1(new QRadioButton(QStringLiteral("동의"))),
      rbRule3_2(new QRadioButton(QStringLiteral("비동의"))),
      Label4(new QLabel(QStringLiteral("전화번호"))), edMP(new qv::LineEdit),
      Button2(new QPushButton(QStringLiteral("인증"))),
      Label12(qv::noteLabel(QStringLiteral("* 인증시 5분내 인증이 가능합니다."))),
      Label11(new QLabel(QStringLiteral("인증코드"))), edAuthCode(new qv::LineEdit),
      Button3(new QPushButton(QStringLiteral("인증확인"))),
      Button1(new QPushButton(QStringLiteral("가입하기"))),
      Button4(new QPushButton(QStringLiteral("ID,Password 찾기"))),
      FDQuery1(std::make_unique<qv::MemberQuery>())
{
    setWindowTitle(QStringLiteral("회원가입"));
    // Fixed single border with a system menu and a minimise box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    frRule1 = agreementFrame(rbRule1_1, rbRule1_2);
    frRule2 = agreementFrame(rbRule2_1, rbRule2_2);
    frRule3 = agreementFrame(rbRule3_1, rbRule3_2);

    auto *grid = new QGridLayout(this);
    // The window takes the grid's size hint and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Each grid row ends at the widget placed with row++.
    int row = 0;
    grid->addWidget(Label10, row++, 0, 1, 4);
    grid->addWidget(Label1, row, 0);
    grid->addWidget(edName, row++, 1);
    grid->addWidget(Label15, row++, 0, 1, 4);
    grid->addWidget(Label2, row, 0);
    grid->addWidget(edID, row, 1);
    grid->addWidget(Button5, row, 2);
    grid->addWidget(Label13, row++, 3);
    grid->addWidget(Label3, row, 0);
    grid->addWidget(edPWD, row, 1);
    grid->addWidget(Label14, row++, 2);
    grid->addWidget(Label9, row, 0);
    grid->addWidget(edMailAddr, row, 1);
    grid->addWidget(Label16, row, 2, Qt::AlignCenter);
    grid->addWidget(cbMailTail, row++, 3);
    grid->addWidget(mmRule1, row++, 0, 1, 4);
    grid->addWidget(frRule1, row++, 0, 1, 4);
    grid->addWidget(Memo3, row++, 0, 1, 4);
    grid->addWidget(frRule2, row++, 0, 1, 4);
    grid->addWidget(Memo4, row++, 0, 1, 4);
    grid->addWidget(frRule3, row++, 0, 1, 4);
    grid->addWidget(Label4, row, 0);
    grid->addWidget(edMP, row, 1);
    grid->addWidget(Button2, row++, 2);
    grid->addWidget(Label12, row++, 0, 1, 4);
    grid->addWidget(Label11, row, 0);
    grid->addWidget(edAuthCode, row, 1);
    grid->addWidget(Button3, row++, 2);
    grid->addWidget(Button1, row, 3);
    grid->addWidget(Button4, row++, 0);
    grid->setColumnMinimumWidth(1, 220);

    // The ID and password lengths match the "최대 10" and "최대  6" labels.
    edName->setMaxLength(10);
    edID->setMaxLength(10);
    edPWD->setMaxLength(6);
    edMailAddr->setMaxLength(40);
    edMailAddr->setPlaceholderText(qv::kExampleEmail);
    cbMailTail->setEditable(false);
    // composeEmail receives both the index and the text of the selected item.
    cbMailTail->addItems({QStringLiteral("기타"), QStringLiteral("naver.com"),
                          QStringLiteral("gmail.com"), QStringLiteral("daum.net")});
    cbMailTail->setCurrentIndex(0);
    edMP->setMaxLength(11);
    edMP->setPlaceholderText(qv::kExamplePhone);
    edAuthCode->setMaxLength(6);
    edAuthCode->setPlaceholderText(QStringLiteral("123456"));
    Button4->setVisible(false);

    // Each widget is chained to the next in the list, so the tab runs through the fields and
    // buttons first and reaches the agreements after Button1.
    const QList<QWidget *> order{edName,  edID,      edPWD,     edMailAddr, cbMailTail,
                                 edMP,    Button2,   edAuthCode, Button3,   Button1,
                                 mmRule1, rbRule1_1, rbRule1_2, Memo3,      rbRule2_1,
                                 rbRule2_2, Memo4,   rbRule3_1, rbRule3_2,  Button5};
    for (qsizetype i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }

    // Each filter gets the typed character by reference from onKeyPress.
    qv::onKeyPress(edName, [this](QObject *s, QChar &k) { edNameKeyPress(s, k); });
    qv::onKeyPress(edID, [this](QObject *s, QChar &k) { edIDKeyPress(s, k); });
    qv::onKeyPress(edPWD, [this](QObject *s, QChar &k) { edPWDKeyPress(s, k); });
    qv::onKeyPress(edMailAddr, [this](QObject *s, QChar &k) { edMailAddrKeyPress(s, k); });
    qv::onKeyPress(edMP, [this](QObject *s, QChar &k) { edMPKeyPress(s, k); });
    qv::onKeyPress(edAuthCode, [this](QObject *s, QChar &k) { edAuthCodeKeyPress(s, k); });
    qv::connectGuarded(Button5, &QPushButton::clicked, this, [this] { Button5Click(Button5); });
    qv::connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
    qv::connectGuarded(Button3, &QPushButton::clicked, this, [this] { Button3Click(Button3); });
    qv::connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    qv::connectGuarded(Button4, &QPushButton::clicked, this, [this] { Button4Click(Button4); });

    // Runs last, once every widget exists.
    qv::guarded([this] { FormCreate(this); });
}

TfrmAddCus::~TfrmAddCus()
{
    if (frmAddCus == this) {
        frmAddCus = nullptr;
    }
}

// Both flags start false, so nothing can be requested or inserted before the ID check and the code
// match.
void TfrmAddCus::FormCreate(QObject *)
{
    AuthGaBu = false;
    bUse = false;
}

QString TfrmAddCus::mailAddress() const
{
    return qv::composeEmail(edMailAddr->text(), cbMailTail->currentIndex(),
                            cbMailTail->currentText());
}

// A taken ID only shows a message; bUse is set only when no row comes back. A database error
// raises out of open().
void TfrmAddCus::Button5Click(QObject *)
{
    FDQuery1->setSql(QStringLiteral("SELECT 1 FROM Customer WHERE user_id = :user_id"));
    FDQuery1->setParam(QStringLiteral("user_id"), edID->text());
    FDQuery1->open();
    if (FDQuery1->isEmpty()) {
        qv::showMessage(QStringLiteral("가입이 가능합니다.!"));
        bUse = true;
    } else {
        qv::showMessage(QStringLiteral("같은 아이디가 존재 합니다. 다른아이디를 넣으세요."));
    }
    FDQuery1->close();
}

// A refusal returns before any state changes, so the flags, the fields and the auth log stay as
// they were.
void TfrmAddCus::Button2Click(QObject *)
{
    // The checks in order; the first that fails shows its message, moves the
    // focus and ends the command.
    auto refuse = [](const QString &message, QWidget *focus) {
        qv::showMessage(message);
        if (focus) {
            focus->setFocus();
        }
    };
    if (qv::trimBlanks(edName->text()).isEmpty()) {
        return refuse(QStringLiteral("이름을 입력 하셔야 합니다.~~"), edName);
    }
    // Counts the characters left after trimming: "  abcd " has 4 and is refused.
    if (qv::trimBlanks(edID->text()).size() < 5) {
        return refuse(QStringLiteral("아이디는 5자리 이상을 입력하셔야 합니다."), edID);
    }
    if (!bUse) {
        return refuse(QStringLiteral("아이디 가능 여부를 확인 하셔야 합니다."), edID);
    }
    if (qv::trimBlanks(edPWD->text()).size() < 4) {
        return refuse(QStringLiteral("비밀번호는 4자리 이상을 입력하셔야 합니다."), edPWD);
    }
    if (!IsValidEmail(mailAddress())) {
        return refuse(QStringLiteral("E-Mail 주소는 정확해야 합니다. 정확히 입력해 주세요."),
                      edMailAddr);
    }
    if (!rbRule1_1->isChecked() || !rbRule2_1->isChecked() || !rbRule3_1->isChecked()) {
        return refuse(QStringLiteral("각 항에 동의를 하셔야 인증이 가능합니다."), nullptr);
    }
    // Exactly 11 characters; the field's maximum length and digit filter keep ordinary input
    // within that.
    if (qv::trimBlanks(edMP->text()).size() != 11) {
        return refuse(QStringLiteral("정확한 전화번호를 입력해 주세요."), edMP);
    }
    // Before the first statement: a code that could never go out must not lock
    // the fields or start the wait.
    if (!qv::smsCanBeTried()) {
        return;
    }
    // An already registered number opens the search window and closes this one through frmAddCus;
    // no code is sent.
    if (IsPhoneNumberRegistered(edMP->text())) {
        qv::showMessage(QStringLiteral("이 전화번호는 이미 등록되어 있습니다. 회원 아이디 찾기로 "
                                       "이동해 주세요."));
        frmSearch = new TfrmSearch();
        frmSearch->show();
        if (frmAddCus) {
            frmAddCus->close();
        }
        return;
    }
    // The hardware-address key from GetMACAddress: the empty text when no adapter has an address,
    // "Unknown" when the interfaces cannot be listed.
    DeviceID = qv::GetMACAddress();
    // The rate limit is looked up by the device key alone.
    if (!CanAuthenticateFromDB(edMP->text(), DeviceID)) {
        return refuse(QStringLiteral("인증 요청은 5분에 한 번만 가능합니다."), nullptr);
    }

    // Replaced before sending, so a code from an earlier request no longer matches in
    // Button3Click.
    GeneratedCode = GenerateRandomCode();
    // A send failure is shown and not raised, so the steps below still run.
    try {
        SendSMS(edMP->text(), GeneratedCode, QStringLiteral("Your verification code is "));
        qv::showMessage(QStringLiteral("인증코드가 전송 되었습니다. 확인후 인증코드를 입력하여 "
                                       "인증확인을 완료 하세요."));
    } catch (const std::exception &e) {
        qv::showMessage(QStringLiteral("SMS 전송 실패: ") + qv::errorText(e));
    }

    // Whether or not the code went out, the request counts.
    for (QLineEdit *field : {edMP, edName, edID, edPWD, edMailAddr}) {
        // Locks the identity fields, so the member inserted is the one the code was sent for.
        field->setReadOnly(true);
    }
    // Deletes the device's row, then writes a new time for it.
    DelAuthTimeToDB(DeviceID);
    SaveAuthTimeToDB(edMP->text(), DeviceID);
    edAuthCode->setFocus();
}

// An exact text compare. The empty-field case is checked first, so an empty GeneratedCode, before
// any request, never matches.
void TfrmAddCus::Button3Click(QObject *)
{
    if (edAuthCode->text().isEmpty()) {
        qv::showMessage(QStringLiteral("인증 코드를 입력하세요."));
    } else if (edAuthCode->text() == GeneratedCode) {
        qv::showMessage(QStringLiteral("인증 성공! 가입 가능합니다. "));
        AuthGaBu = true;
    } else {
        qv::showMessage(QStringLiteral("인증 코드가 일치하지 않습니다."));
    }
}

// Without a matched code nothing is written.
void TfrmAddCus::Button1Click(QObject *)
{
    if (!AuthGaBu) {
        qv::showMessage(
            QStringLiteral("인증을 하신후 가입이 가능합니다. 전화번호 인증을 해주세요."));
        return;
    }
    InsertData();
}

void TfrmAddCus::Button4Click(QObject *)
{
    frmSearch = new TfrmSearch();
    frmSearch->show();
}

// Stores the hash of the password, never the typed text. The mail address goes to note2, and note3
// and note4 get the empty text rather than NULL. On success the login window comes to the front
// and this one closes; on failure only the message is shown and the window stays open.
void TfrmAddCus::InsertData()
{
    try {
        const QString hash = qv::hashPassword(edPWD->text());
        FDQuery1->setSql(QStringLiteral(
            "INSERT INTO Customer (name, user_id, password, phone, note2, note3, note4) "
            "VALUES (:name, :user_id, :password, :phone, :note2, :note3, :note4)"));
        FDQuery1->setParam(QStringLiteral("name"), edName->text());
        FDQuery1->setParam(QStringLiteral("user_id"), edID->text());
        FDQuery1->setParam(QStringLiteral("password"), hash);
        FDQuery1->setParam(QStringLiteral("phone"), edMP->text());
        FDQuery1->setParam(QStringLiteral("note2"), mailAddress());
        FDQuery1->setParam(QStringLiteral("note3"), QString(QLatin1String("")));
        FDQuery1->setParam(QStringLiteral("note4"), QString(QLatin1String("")));
        FDQuery1->execSql();
        qv::showMessage(QStringLiteral("가입이 완료되었습니다.!!~~"));
        if (frmLogin) {
            frmLogin->show();
            frmLogin->raise();
            frmLogin->activateWindow();
        }
        if (frmAddCus) {
            frmAddCus->close();
        }
    } catch (const std::exception &e) {
        qv::showMessage(QStringLiteral("회원가입 실패:") + qv::errorText(e));
    }
}

bool TfrmAddCus::IsValidEmail(const QString &Email)
{
    return qv::IsValidEmail(Email);
}

// True when at least one customer row has this phone.
bool TfrmAddCus::IsPhoneNumberRegistered(const QString &PhoneNumber)
{
    FDQuery1->setSql(QStringLiteral("SELECT 1 FROM Customer WHERE phone = :PhoneNumber"));
    FDQuery1->setParam(QStringLiteral("PhoneNumber"), PhoneNumber);
    FDQuery1->open();
    const bool found = !FDQuery1->isEmpty();
    FDQuery1->close();
    return found;
}

// The phone argument is not used. With no row for the device the request is allowed at once;
// otherwise authIntervalPassed compares the stored time with now().
bool TfrmAddCus::CanAuthenticateFromDB(const QString &, const QString &IPAddress)
{
    FDQuery1->setSql(
        QStringLiteral("SELECT LastAuthTime FROM AuthLog WHERE IPAddress = :IPAddress"));
    FDQuery1->setParam(QStringLiteral("IPAddress"), IPAddress);
    FDQuery1->open();
    if (FDQuery1->isEmpty()) {
        FDQuery1->close();
        return true;
    }
    // Read before close(), which drops the current row.
    const QDateTime last = FDQuery1->field(QStringLiteral("LastAuthTime")).toDateTime();
    FDQuery1->close();
    return qv::authIntervalPassed(last, qv::now());
}

void TfrmAddCus::DelAuthTimeToDB(const QString &IPAddress)
{
    FDQuery1->setSql(QStringLiteral("DELETE FROM AuthLog WHERE IPAddress = :IPAddress"));
    FDQuery1->setParam(QStringLiteral("IPAddress"), IPAddress);
    FDQuery1->execSql();
}

// On a key collision only LastAuthTime is updated, so an existing row keeps its PhoneNumber.
void TfrmAddCus::SaveAuthTimeToDB(const QString &PhoneNumber, const QString &IPAddress)
{
    FDQuery1->setSql(QStringLiteral(
        "INSERT INTO AuthLog (PhoneNumber,IPAddress, LastAuthTime) VALUES "
        "(:PhoneNumber,:IPAddress, :LastAuthTime) ON DUPLICATE KEY UPDATE LastAuthTime = "
        ":LastAuthTime"));
    FDQuery1->setParam(QStringLiteral("PhoneNumber"), PhoneNumber);
    FDQuery1->setParam(QStringLiteral("IPAddress"), IPAddress);
    FDQuery1->setParam(QStringLiteral("LastAuthTime"), qv::now());
    FDQuery1->execSql();
}

// Member forwards to the qv functions, so Button2Click calls them by their short names.
void TfrmAddCus::SendSMS(const QString &PhoneNumber, const QString &VerificationCode,
                         const QString &SimpleTXT)
{
    qv::SendSMS(PhoneNumber, VerificationCode, SimpleTXT);
}

QString TfrmAddCus::GenerateRandomCode()
{
    return qv::GenerateRandomCode();
}

void TfrmAddCus::AllowOnlyEnglishAndNumbers(QChar &Key)
{
    qv::AllowOnlyEnglishAndNumbers(Key);
}

void TfrmAddCus::BlockKoreanInput(QChar &Key)
{
    qv::BlockKoreanInput(Key);
}

// Letters of Korean and English only, as the filter's name says.
void TfrmAddCus::edNameKeyPress(QObject *, QChar &Key)
{
    qv::AllowOnlyKoreanAndEnglish(Key);
}

void TfrmAddCus::edIDKeyPress(QObject *, QChar &Key)
{
    AllowOnlyEnglishAndNumbers(Key);
}

void TfrmAddCus::edPWDKeyPress(QObject *, QChar &Key)
{
    AllowOnlyEnglishAndNumbers(Key);
}

void TfrmAddCus::edMailAddrKeyPress(QObject *, QChar &Key)
{
    BlockKoreanInput(Key);
}

// Digits only, for the 11-digit phone number.
void TfrmAddCus::edMPKeyPress(QObject *, QChar &Key)
{
    qv::AllowOnlyDigits(Key);
}

// Digits only, matching the six-digit codes.
void TfrmAddCus::edAuthCodeKeyPress(QObject *, QChar &Key)
{
    qv::AllowOnlyDigits(Key);
}
