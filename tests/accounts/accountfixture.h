#pragma once

#include "accounts/memberdb.h"
#include "httpspeer.h"
#include "mariadbserver.h"
#include "platform/messages.h"
#include "testenv.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class QLineEdit;
class QWidget;
class TfrmPWDChange;

#include <memory>
#include <utility>

// What an account window test stands in: a program folder and clock of its
// own, a member connection to the test database registered as the one the
// windows' queries use (left closed: the first statement opens it), an HTTPS
// SMS service on loopback that the configuration names, and recorded
// messages. The destructor removes every account window the test made.
class AccountFixture
{
public:
    // start: the clock's time; invalid: now, in whole seconds (as the
    // database's DATETIME keeps it).
    explicit AccountFixture(const qvtest::DbServer &db, const QDateTime &start = QDateTime());
    ~AccountFixture();
    AccountFixture(const AccountFixture &) = delete;
    AccountFixture &operator=(const AccountFixture &) = delete;

    // The body of the last SMS the service received ("" when none).
    QByteArray lastSmsBody() const;
    int smsCount() const { return int(sms.requests().size()); }
    // Whether exactly one message was shown and it tells of a failed SMS, with
    // the reason after the prefix.
    bool showedOneSmsFailure() const;
    // Sends the SMS to hostPort instead, giving up after a short wait.
    void redirectSms(const QString &hostPort);

    // Rows of configurations no SMS can go out with, known without the
    // network: "broken" for breakSms, "key" the [sms] keys the message names,
    // comma-separated, in order.
    static void addUnsendableSmsRows();
    // Puts such a configuration in place, as if read from configPath(): each
    // comma-separated fault of broken.
    void breakSms(const QString &broken);
    // Puts the working configuration back.
    void mendSms();
    QString configPath() const { return sandbox.filePath(QStringLiteral("quorvent.ini")); }
    // Whether the only message shown tells of a failed SMS and names the
    // configuration file and the [sms] keys (comma-separated), one a line.
    bool showedOneSmsProblem(const QString &keys) const;

    qvtest::Sandbox sandbox;
    qvtest::HttpsPeer sms;
    qv::MessageRecorder messages;
    std::unique_ptr<qv::MemberConnection> connection;
};

// The frame of a test on the shared test server with members of its own. The
// members are put in before the first test function (freshEachFunction: before
// each) and removed after the last; every test function runs with the fixture
// that startFixture makes and stopFixture removes.
class MemberDbTest : public QObject
{
    Q_OBJECT
public:
    struct Member {
        QString id;
        QString password;
        QString phone = QStringLiteral("01099998888");
        QString email = QStringLiteral("t@example.com");
    };

protected:
    MemberDbTest(QList<Member> members, bool freshEachFunction);

    // Removes the rows the tests leave behind: by default the members'.
    virtual void removeRows();
    virtual void startFixture() = 0;
    virtual void stopFixture() = 0;

    // The test server with a port where nothing listens.
    qvtest::DbServer unreachableDb() const;

    qvtest::DbServer m_db;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

private:
    void putMembers();

    QList<Member> m_members;
    bool m_freshEachFunction;
};

// An account window test: fresh members and a new AccountFixture for every test
// function.
class AccountWindowTest : public MemberDbTest
{
    Q_OBJECT
protected:
    explicit AccountWindowTest(QList<Member> members) : MemberDbTest(std::move(members), true) {}
    void startFixture() override { m_fx = std::make_unique<AccountFixture>(m_db); }
    void stopFixture() override { m_fx.reset(); }

    std::unique_ptr<AccountFixture> m_fx;
};

// A new window of class W, shown, which newest (the program's pointer to the
// latest window of that class) is set to.
template<class W> W *showNew(W *&newest)
{
    newest = new W();
    newest->show();
    return newest;
}

// Fills in the password change window and clicks its apply button.
void applyPasswordChange(TfrmPWDChange *w, const QString &id, const QString &oldPwd,
                         const QString &newPwd);

// How the member pastes: Ctrl+V, or the Paste item of the field's context menu.
enum class PasteBy { Keys, Menu };

// Puts text on the clipboard and pastes it into field at its cursor.
void paste(QLineEdit *field, const QString &text, PasteBy by);

// Deletes every account window, also older instances the program's pointers no
// longer name.
void deleteAccountWindows();

// Adds a member row with the password stored as its hash.
bool insertMember(const qvtest::DbServer &db, const QString &id, const QString &password,
                  const QString &phone, const QString &email, const QString &name = "tester");

// The stored password hash of a member ("" when there is no such member).
QString storedHash(const qvtest::DbServer &db, const QString &id);

// The first count widgets that Tab visits from first (visible, tab-focusable).
QList<QWidget *> tabOrder(QWidget *first, int count);

// The six digits of an SMS body's text ("... is 123456").
QString codeInSms(const QByteArray &body);
