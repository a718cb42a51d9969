#pragma once

#include "accountfixture.h"
#include "accounts/uLogin.h"
#include "analysis/mainwindow/Unit1.h"
#include "download/uClient.h"
#include "download/uFileManager.h"
#include "httppeer.h"
#include "mariadbserver.h"
#include "platform/config.h"
#include "platform/messages.h"
#include "platform/urlopener.h"
#include "testenv.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

// What a login window test stands in: a program folder of its own, the
// configuration pointing at a test database, a notice server that answers
// "NONE" and a file server port where nothing listens; messages, error boxes
// and opened addresses recorded. The destructor removes every window the test
// made.
class LoginFixture
{
public:
    explicit LoginFixture(const qvtest::DbServer &db)
    {
        qv::Config c;
        c.dbConnectionLines = db.connectionLines();
        c.noticeHost = notice.hostPort();
        c.fileServerHost = QStringLiteral("127.0.0.1");
        c.fileServerPort = qvtest::HttpPeer::closedPort();
        qv::setConfig(c);
    }
    ~LoginFixture()
    {
        deleteAccountWindows();
        delete frmFileManager;
        frmFileManager = nullptr;
        delete frmReceive;
        frmReceive = nullptr;
        delete frmMain;
        frmMain = nullptr;
        delete frmLogin;
        qv::setConfig(qv::Config{});
    }
    LoginFixture(const LoginFixture &) = delete;
    LoginFixture &operator=(const LoginFixture &) = delete;

    QString settingsPath() const { return sandbox.filePath(QStringLiteral("settings.ini")); }

    qvtest::Sandbox sandbox;
    qvtest::HttpPeer notice{200, "NONE"};
    qv::MessageRecorder messages;
    qv::UrlRecorder urls;
};

// Fills in the login window's ID and password and clicks its login button.
inline void clickLogin(const QString &id, const QString &password)
{
    frmLogin->edID->setText(id);
    frmLogin->edPWD->setText(password);
    QTest::mouseClick(frmLogin->Button1, Qt::LeftButton);
}

// Whether none of the working windows a login opens exists.
inline bool noWorkingWindows()
{
    return !frmMain && !frmReceive && !frmFileManager;
}

// The order in which the working windows were created: each new widget posts
// itself one polish request at construction, and posted events arrive in the
// order they were posted.
class CreationOrder : public QObject
{
public:
    CreationOrder() { qApp->installEventFilter(this); }
    ~CreationOrder() override { qApp->removeEventFilter(this); }
    QStringList classes;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::PolishRequest &&
            (o->inherits("TfrmMain") || o->inherits("TfrmReceive") ||
             o->inherits("TfrmFileManager"))) {
            classes << QString::fromLatin1(o->metaObject()->className());
        }
        return false;
    }
};
