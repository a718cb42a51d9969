#include "uLogin.h"

#include "accounts/memberdb.h"
#include "accounts/noticecheck.h"
#include "accounts/passwordhash.h"
#include "accounts/uAddCus.h"
#include "accounts/uManual.h"
#include "accounts/uPwdChange.h"
#include "accounts/uSearch.h"
#include "analysis/mainwindow/Unit1.h"
#include "download/uClient.h"
#include "download/uFileManager.h"
#include "platform/config.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/keypressfilter.h"
#include "platform/lineedit.h"
#include "platform/memoview.h"
#include "platform/messages.h"
#include "platform/places.h"
#include "platform/privateprofile.h"
#include "platform/qtmessagesink.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

TfrmLogin *frmLogin = nullptr;

namespace
{

constexpr int kIdMaxLength = 10;
constexpr int kConnectionLines = 7;

QString settingsPath()
{
    return qv::places().settingsFile;
}

const QString kSection = QStringLiteral("UserSettings");
const QString kKey = QStringLiteral("UserID");

} // namespace

TfrmLogin::TfrmLogin(QWidget *parent)
    : QMainWindow(parent), Label1(new QLabel(QStringLiteral("ID"))), edID(new qv::LineEdit),
      Label2(new QLabel(QStringLiteral("PassWord"))), edPWD(new qv::LineEdit),
      ckbID(new QCheckBox(QStringLiteral("아이디 저장하기"))),
      Button1(new QPushButton(QStringLiteral("로그인"))),
      Button2(new QPushButton(QStringLiteral("회원가입"))), Memo1(new qv::MemoView),
      MainMenu1(menuBar()), N1(MainMenu1->addMenu(QStringLiteral("설정"))),
      N2(N1->addAction(QStringLiteral("회원가입"))),
      N3(N1->addAction(QStringLiteral("ID,비밀번호 찾기"))),
      N4(N1->addAction(QStringLiteral("비밀번호 변경"))),
      N6(MainMenu1->addAction(QStringLiteral("설명서"))),
      FDConnection1(std::make_unique<qv::MemberConnection>(QStringLiteral("TavruneDBCon"))),
      FDQuery1(std::make_unique<qv::MemberQuery>(FDConnection1.get()))
{
    frmLogin = this;
    qv::setMemberConnection(FDConnection1.get());

    setWindowTitle(QStringLiteral("Tavrune Corp."));
    // Fixed single border with a system menu and a minimise box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    auto *central = new QWidget(this);
    auto *grid = new QGridLayout(central);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(edID, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(edPWD, 1, 1);
    grid->addWidget(Button1, 0, 2, 2, 1);
    grid->addWidget(ckbID, 2, 1);
    grid->addWidget(Button2, 3, 0, 1, 3);
    grid->addWidget(Memo1, 4, 0, 1, 3);
    setCentralWidget(central);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    edID->setMaxLength(kIdMaxLength);
    edPWD->setMaxLength(6);
    edPWD->setEchoMode(QLineEdit::Password);
    edPWD->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    ckbID->setChecked(true);
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    Button1->setMinimumHeight(edID->sizeHint().height() * 2);
    Button2->setVisible(false);
    Memo1->setVisible(false);
    setTabOrder(edID, edPWD);
    setTabOrder(edPWD, ckbID);
    setTabOrder(ckbID, Button1);

    // The connection lines come from the configuration file, in their order.
    for (const QString &line : qv::config().dbConnectionLines) {
        Memo1->lines().add(line);
    }

    // A remembered ID longer than the field's limit stays whole; the limit holds
    // again for typing once edits bring the text back within it.
    connect(edID, &QLineEdit::textEdited, this, [this](const QString &text) {
        edID->setMaxLength(std::max<int>(kIdMaxLength, int(text.size())));
    });

    qv::onKeyPress(edID, [this](QObject *s, QChar &k) { edIDKeyPress(s, k); });
    qv::onKeyPress(edPWD, [this](QObject *s, QChar &k) { edPWDKeyPress(s, k); });
    qv::connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    qv::connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
    qv::connectGuarded(N2, &QAction::triggered, this, [this] { N2Click(N2); });
    qv::connectGuarded(N3, &QAction::triggered, this, [this] { N3Click(N3); });
    qv::connectGuarded(N4, &QAction::triggered, this, [this] { N4Click(N4); });
    qv::connectGuarded(N6, &QAction::triggered, this, [this] { N6Click(N6); });

    // The connection's error is left uncaught at creation: the start's error box.
    qv::guardedStart([this] { FormCreate(this); });
}

TfrmLogin::~TfrmLogin()
{
    if (qv::memberConnection() == FDConnection1.get()) {
        qv::setMemberConnection(nullptr);
    }
    if (frmLogin == this) {
        frmLogin = nullptr;
    }
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system (a restored window),
    // not from the window going from hidden to visible. The notice check's
    // failure is the start's error box at the first showing, and goes to
    // standard error as well at every later one.
    if (!event->spontaneous()) {
        qv::guardedStart([this] { FormShow(this); });
    }
}

void TfrmLogin::FormCreate(QObject *)
{
    LoadIDFromIni();
    FDConnection1->clearParams();
    FDConnection1->setDriverName(QStringLiteral("MySQL"));
    FDConnection1->addParam(QStringLiteral("CharacterSet=utf8mb4"));
    for (int i = 0; i < kConnectionLines; ++i) {
        try {
            if (i >= Memo1->lines().count()) {
                qv::raise(QStringLiteral("Database connection line %1 is missing from the "
                                         "configuration")
                              .arg(i + 1));
            }
            FDConnection1->addParam(qv::connectionParamFromLine(i + 1, Memo1->lines().line(i)));
        } catch (const qv::Error &e) {
            // Later queries report the same line instead of connecting with the
            // lines before it.
            FDConnection1->setParamError(e.message());
            throw;
        }
    }
    FDConnection1->open();
}

void TfrmLogin::FormShow(QObject *)
{
    CheckAndOpenBrowser();
}

void TfrmLogin::CheckAndOpenBrowser()
{
    qv::checkNoticeAndOpen(qv::config().noticeHost);
}

void TfrmLogin::LoadIDFromIni()
{
    const QString id = qv::readProfileString(settingsPath(), kSection, kKey, QString());
    if (!id.isEmpty()) {
        edID->setMaxLength(std::max<int>(kIdMaxLength, int(id.size())));
        edID->setText(id);
        ckbID->setChecked(true);
    }
}

void TfrmLogin::SaveIDToIni(const QString &UserID)
{
    // An installed program's user folder exists only once something is kept
    // there; a folder that cannot be made fails the write below, which names
    // the file.
    QDir().mkpath(qv::places().userDir);
    qv::writeProfileString(settingsPath(), kSection, kKey, UserID);
}

void TfrmLogin::DeleteIDFromIni()
{
    // A key that cannot be removed is not reported.
    qv::deleteProfileKey(settingsPath(), kSection, kKey);
}

void TfrmLogin::Button1Click(QObject *)
{
    if (ckbID->isChecked()) {
        SaveIDToIni(edID->text());
    } else {
        DeleteIDFromIni();
    }
    LoginCheck();
}

void TfrmLogin::LoginCheck()
{
    try {
        const QString hash = qv::hashPassword(edPWD->text());
        FDQuery1->setSql(QStringLiteral(
            "SELECT 1 FROM Customer WHERE BINARY user_id = :user_id AND password = :password"));
        FDQuery1->setParam(QStringLiteral("user_id"), edID->text());
        FDQuery1->setParam(QStringLiteral("password"), hash);
        FDQuery1->open();
        if (FDQuery1->isEmpty()) {
            qv::showMessage(
                QStringLiteral("로그인 실패: 아이디 또는 비밀번호가 올바르지 않습니다."));
            return;
        }
        frmMain = new TfrmMain();
        frmReceive = new TfrmReceive();
        frmFileManager = new TfrmFileManager();
        frmMain->show();
        frmLogin->hide();
        frmReceive->hide();
        frmFileManager->hide();
    } catch (const std::exception &e) {
        qv::showMessage(QStringLiteral("오류 발생: ") + qv::errorText(e));
    }
}

void TfrmLogin::edIDKeyPress(QObject *, QChar &Key)
{
    if (Key.unicode() > 0x00FF) {
        Key = QChar();
    }
}

void TfrmLogin::edPWDKeyPress(QObject *Sender, QChar &Key)
{
    if (Key.unicode() > 0x00FF) {
        Key = QChar();
    }
    if (Key == QLatin1Char('\r')) {
        Button1Click(Sender);
    }
}

// Each command opens a new window, not modal; earlier ones stay alive (closed
// ones hidden) and the global points to the newest. The windows have no parent:
// they live until the program ends, as the application's own windows.
void TfrmLogin::N2Click(QObject *)
{
    frmAddCus = new TfrmAddCus();
    frmAddCus->show();
}

void TfrmLogin::Button2Click(QObject *Sender)
{
    N2Click(Sender);
}

void TfrmLogin::N3Click(QObject *)
{
    frmSearch = new TfrmSearch();
    frmSearch->show();
}

void TfrmLogin::N4Click(QObject *)
{
    frmPWDChange = new TfrmPWDChange();
    frmPWDChange->show();
}

void TfrmLogin::N6Click(QObject *)
{
    frmManual = new TfrmManual();
    frmManual->show();
}

void TfrmLogin::ApplicationEvents1Idle(QObject *, bool &) {}

QString TfrmLogin::DecodeBase64(const QString &text)
{
    return qv::decodeBase64(text);
}
