#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {
class MemberQuery;
}

// The password change window: a member proves the ID and the current (often
// temporary) password and stores a new one. Closing it only hides it.
class TfrmPWDChange : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmPWDChange(QWidget *parent = nullptr);
    ~TfrmPWDChange() override;

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLineEdit *edID;
    QLineEdit *edPrePwd;
    QLineEdit *edNowPwd;
    QPushButton *Button1;
    // Runs on the login window's member connection.
    std::unique_ptr<qv::MemberQuery> FDQuery1;

    void Button1Click(QObject *Sender);
    // Checks the ID and the old password, then stores the new password's hash
    // and closes the newest password change window. Every outcome is a message.
    void UpdatePassword(qv::MemberQuery &AQuery, const QString &AUserID,
                        const QString &AOldPassword, const QString &ANewPassword);
    void AllowOnlyEnglishAndNumbers(QObject *Sender, QChar &Key);
    void edIDKeyPress(QObject *Sender, QChar &Key);
    void edPrePwdKeyPress(QObject *Sender, QChar &Key);
    void edNowPwdKeyPress(QObject *Sender, QChar &Key);
};

extern TfrmPWDChange *frmPWDChange;
