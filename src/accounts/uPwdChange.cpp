/*
 * Lets a member replace a password. Button1Click hands the three fields to UpdatePassword, which
 * hashes both passwords, counts Customer rows that have the ID with the old hash, and writes the
 * new hash only when that count is not zero. Key filters hold all three fields to English letters
 * and digits, and every success or failure reaches the user as a message box.
 */
#include "uPwdChange.h"

#include "accounts/accountchecks.h"
#include "accounts/memberdb.h"
#include "accounts/passwordhash.h"
#include "platform/errors.h"
#include "platform/keypressfilter.h"
#include "platform/lineedit.h"
#include "platform/messages.h"
#include "platform/qtmessagesink.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TfrmPWDChange *frmPWDChange = nullptr;

TfrmPWDChange::TfrmPWDChange(QWidget *parent)
    : QWidget(parent, Qt::Window), Label1(new QLabel(QStringLiteral("ID"))),
      Label2(new QLabel(QStringLiteral("임시 PassWord"))),
      Label3(new QLabel(QStringLiteral("New PassWord"))), edID(new qv::LineEdit),
      edPrePwd(new qv::LineEdit), edNowPwd(new qv::LineEdit),
      Button1(new QPushButton(QStringLiteral("적용"))),
      FDQuery1(std::make_unique<qv::MemberQuery>())
{
    setWindowTitle(QStringLiteral("비밀번호 변경"));
    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize); // fixed single border
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(edID, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(edPrePwd, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(edNowPwd, 2, 1);
    grid->addWidget(Button1, 3, 1, Qt::AlignRight);

    // These are the same limits the login window uses: ten characters for an ID and six for a
    // password.
    edID->setMaxLength(10);
    edPrePwd->setMaxLength(6);
    edNowPwd->setMaxLength(6);
    setTabOrder(edID, edPrePwd);
    setTabOrder(edPrePwd, edNowPwd);
    setTabOrder(edNowPwd, Button1);

    qv::onKeyPress(edID, [this](QObject *s, QChar &k) { edIDKeyPress(s, k); });
    qv::onKeyPress(edPrePwd, [this](QObject *s, QChar &k) { edPrePwdKeyPress(s, k); });
    qv::onKeyPress(edNowPwd, [this](QObject *s, QChar &k) { edNowPwdKeyPress(s, k); });
    qv::connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
}

// The global is cleared only while it still points here; a newer password change window may
// already have replaced it.
TfrmPWDChange::~TfrmPWDChange()
{
    if (frmPWDChange == this) {
        frmPWDChange = nullptr;
    }
}

void TfrmPWDChange::Button1Click(QObject *)
{
    UpdatePassword(*FDQuery1, edID->text(), edPrePwd->text(), edNowPwd->text());
}

void TfrmPWDChange::UpdatePassword(qv::MemberQuery &AQuery, const QString &AUserID,
                                   const QString &AOldPassword, const QString &ANewPassword)
{
    try {
        // Both hashes are made before the first query, so an error while hashing ends in the catch
        // below with nothing written.
        const QString oldHash = qv::hashPassword(AOldPassword);
        const QString newHash = qv::hashPassword(ANewPassword);
        AQuery.setSql(QStringLiteral(
            "SELECT COUNT(*) FROM Customer WHERE user_id = :user_id AND password = :password"));
        AQuery.setParam(QStringLiteral("user_id"), AUserID);
        AQuery.setParam(QStringLiteral("password"), oldHash);
        AQuery.open();
        // A COUNT(*) query always returns one row, so the check reads its value: 0 means no row
        // has this ID together with this old hash, and the update is skipped.
        if (AQuery.field(0).toInt() == 0) {
            qv::showMessage(QStringLiteral("Invalid ID or Password."));
            return;
        }
        // The UPDATE matches on the ID alone; the count above is what ties the change to the old
        // password.
        AQuery.setSql(QStringLiteral(
            "UPDATE Customer SET password = :new_password WHERE user_id = :user_id"));
        AQuery.setParam(QStringLiteral("new_password"), newHash);
        AQuery.setParam(QStringLiteral("user_id"), AUserID);
        AQuery.execSql();
        qv::showMessage(QStringLiteral("Password updated successfully!"));
        if (frmPWDChange) {
            frmPWDChange->close();
        }
    } catch (const std::exception &e) {
        qv::showMessage(QStringLiteral("Error updating password: ") + qv::errorText(e));
    }
}

// Adapts the shared qv filter to the key-press handler signature; the three key-press handlers
// below all route through it.
void TfrmPWDChange::AllowOnlyEnglishAndNumbers(QObject *, QChar &Key)
{
    qv::AllowOnlyEnglishAndNumbers(Key);
}

void TfrmPWDChange::edIDKeyPress(QObject *Sender, QChar &Key)
{
    AllowOnlyEnglishAndNumbers(Sender, Key);
}

void TfrmPWDChange::edPrePwdKeyPress(QObject *Sender, QChar &Key)
{
    AllowOnlyEnglishAndNumbers(Sender, Key);
}

void TfrmPWDChange::edNowPwdKeyPress(QObject *Sender, QChar &Key)
{
    AllowOnlyEnglishAndNumbers(Sender, Key);
}
