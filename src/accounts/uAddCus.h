#pragma once

#include <QWidget>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace qv {
class MemberQuery;
}

// The sign-up window. A visitor enters a name, an ID found free, a password
// and an e-mail address, agrees to three texts, proves a mobile number with a
// six-digit code sent by SMS (one request per device every five minutes, kept
// in AuthLog), and joins: the member row goes into Customer. Closing it only
// hides it.
class TfrmAddCus : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmAddCus(QWidget *parent = nullptr);
    ~TfrmAddCus() override;

    QLabel *Label10;
    QLabel *Label1;
    QLineEdit *edName;
    QLabel *Label15;
    QLabel *Label2;
    QLineEdit *edID;
    QPushButton *Button5;
    QLabel *Label13;
    QLabel *Label3;
    QLineEdit *edPWD;
    QLabel *Label14;
    QLabel *Label9;
    QLineEdit *edMailAddr;
    QLabel *Label16;
    QComboBox *cbMailTail;
    QPlainTextEdit *mmRule1;
    QGroupBox *frRule1;
    QRadioButton *rbRule1_1;
    QRadioButton *rbRule1_2;
    QPlainTextEdit *Memo3;
    QGroupBox *frRule2;
    QRadioButton *rbRule2_1;
    QRadioButton *rbRule2_2;
    QPlainTextEdit *Memo4;
    QGroupBox *frRule3;
    QRadioButton *rbRule3_1;
    QRadioButton *rbRule3_2;
    QLabel *Label4;
    QLineEdit *edMP;
    QPushButton *Button2;
    QLabel *Label12;
    QLabel *Label11;
    QLineEdit *edAuthCode;
    QPushButton *Button3;
    QPushButton *Button1;
    QPushButton *Button4; // never visible
    // Runs on the login window's member connection.
    std::unique_ptr<qv::MemberQuery> FDQuery1;

    bool bUse = false;     // the availability check found the ID free
    bool AuthGaBu = false; // the entered code matched the code sent
    QString GeneratedCode; // the last code sent; empty until the first request
    QString DeviceID;      // the device key of the last request

    void FormCreate(QObject *Sender);
    void Button5Click(QObject *Sender); // ID availability
    void Button2Click(QObject *Sender); // field checks, rate limit, code request
    void Button3Click(QObject *Sender); // code check
    void Button1Click(QObject *Sender); // join
    void Button4Click(QObject *Sender); // a new ID lookup window

    void InsertData();
    bool IsValidEmail(const QString &Email);
    bool IsPhoneNumberRegistered(const QString &PhoneNumber);
    bool CanAuthenticateFromDB(const QString &PhoneNumber, const QString &IPAddress);
    void DelAuthTimeToDB(const QString &IPAddress);
    void SaveAuthTimeToDB(const QString &PhoneNumber, const QString &IPAddress);
    void SendSMS(const QString &PhoneNumber, const QString &VerificationCode,
                 const QString &SimpleTXT);
    QString GenerateRandomCode();

    // Need no window; the ID lookup window uses them too.
    static void AllowOnlyEnglishAndNumbers(QChar &Key);
    static void BlockKoreanInput(QChar &Key);

    void edNameKeyPress(QObject *Sender, QChar &Key);
    void edIDKeyPress(QObject *Sender, QChar &Key);
    void edPWDKeyPress(QObject *Sender, QChar &Key);
    void edMailAddrKeyPress(QObject *Sender, QChar &Key);
    void edMPKeyPress(QObject *Sender, QChar &Key);
    void edAuthCodeKeyPress(QObject *Sender, QChar &Key);

    // The address the form means now: edMailAddr alone while cbMailTail shows
    // "기타", otherwise edMailAddr + "@" + the chosen domain.
    QString mailAddress() const;
};

extern TfrmAddCus *frmAddCus;
