#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {
class MemberQuery;
}

// The ID lookup and temporary password window. The upper half finds a member
// ID from a mobile number or an e-mail address and shows it in lbSerID; the
// lower half gives a member, identified by ID and stored mobile number, a new
// six-digit password by SMS, at most once per server day. Closing it only
// hides it.
class TfrmSearch : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSearch(QWidget *parent = nullptr);
    ~TfrmSearch() override;

    QLabel *Label1;
    QLabel *Label3;
    QLineEdit *edMP;
    QLabel *Label4;
    QLineEdit *edMail;
    QLabel *Label5;
    QPushButton *Button1;
    QLabel *lbSerID;
    QLabel *Label2;
    QLabel *Label9;
    QLineEdit *edUpID;
    QLabel *Label6;
    QLineEdit *edUpMP;
    QLabel *Label8;
    QPushButton *Button2;
    // Runs on the login window's member connection.
    std::unique_ptr<qv::MemberQuery> FDQuery1;

    void Button1Click(QObject *Sender);
    void Button2Click(QObject *Sender);
    // The ID of a member with this phone or this e-mail address; "" when none.
    QString GetUserIDByPhoneOrMailAddr(const QString &Phone, const QString &MailAddr);
    void UpdatePasswordAndNotify(const QString &UserID, const QString &Phone);
    void SendSMS(const QString &PhoneNumber, const QString &VerificationCode,
                 const QString &SimpleTXT);
    QString GenerateRandomCode();

    void edMPKeyPress(QObject *Sender, QChar &Key);
    void edMailKeyPress(QObject *Sender, QChar &Key);
    void edUpIDKeyPress(QObject *Sender, QChar &Key);
    void edUpMPKeyPress(QObject *Sender, QChar &Key);
};

extern TfrmSearch *frmSearch;
