#pragma once

#include <QMainWindow>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;

namespace qv {
class MemberConnection;
class MemberQuery;
class MemoView;
} // namespace qv

// The login window, the program's main form. It owns the member database
// connection that every account window's query runs on, remembers the last
// member ID in settings.ini beside the program, runs the notice check each
// time it becomes visible, and on a successful login opens the analysis window
// with the hidden receiver and scheduler and hides itself.
class TfrmLogin : public QMainWindow
{
    Q_OBJECT
public:
    // Sets frmLogin to the new window first, then runs FormCreate; an error
    // there goes to the error box and the window is still built.
    explicit TfrmLogin(QWidget *parent = nullptr);
    ~TfrmLogin() override;

    QLabel *Label1;
    QLineEdit *edID;
    QLabel *Label2;
    QLineEdit *edPWD;
    QCheckBox *ckbID;
    QPushButton *Button1;
    QPushButton *Button2; // never visible
    qv::MemoView *Memo1;  // never visible: the seven base64 connection lines

    QMenuBar *MainMenu1;
    QMenu *N1;
    QAction *N2;
    QAction *N3;
    QAction *N4;
    QAction *N6;

    // Declared in this order so the query goes before its connection.
    std::unique_ptr<qv::MemberConnection> FDConnection1;
    std::unique_ptr<qv::MemberQuery> FDQuery1;

    void FormCreate(QObject *Sender);
    void FormShow(QObject *Sender);
    void Button1Click(QObject *Sender);
    void Button2Click(QObject *Sender);
    void N2Click(QObject *Sender);
    void N3Click(QObject *Sender);
    void N4Click(QObject *Sender);
    void N6Click(QObject *Sender);
    void edIDKeyPress(QObject *Sender, QChar &Key);
    void edPWDKeyPress(QObject *Sender, QChar &Key);
    void ApplicationEvents1Idle(QObject *Sender, bool &Done); // bound to nothing

    void LoginCheck();
    void LoadIDFromIni();
    void SaveIDToIni(const QString &UserID);
    void DeleteIDFromIni();
    void CheckAndOpenBrowser();
    static QString DecodeBase64(const QString &text);

protected:
    // Runs FormShow whenever the window goes from hidden to visible, before it
    // is on the screen.
    void showEvent(QShowEvent *event) override;
};

extern TfrmLogin *frmLogin;
