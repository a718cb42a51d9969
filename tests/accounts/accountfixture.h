#pragma once

#include "accounts/memberdb.h"
#include "httpspeer.h"
#include "mariadbserver.h"
#include "platform/messages.h"
#include "testenv.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QWidget;

#include <memory>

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

    qvtest::Sandbox sandbox;
    qvtest::HttpsPeer sms;
    qv::MessageRecorder messages;
    std::unique_ptr<qv::MemberConnection> connection;
};

// Adds a member row with the password stored as its hash.
bool insertMember(const qvtest::DbServer &db, const QString &id, const QString &password,
                  const QString &phone, const QString &email, const QString &name = "tester");

// The stored password hash of a member ("" when there is no such member).
QString storedHash(const qvtest::DbServer &db, const QString &id);

// The first count widgets that Tab visits from first (visible, tab-focusable).
QList<QWidget *> tabOrder(QWidget *first, int count);

// The six digits of an SMS body's text ("... is 123456").
QString codeInSms(const QByteArray &body);
