#include "accountfixture.h"

#include "accounts/passwordhash.h"
#include "platform/config.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QRegularExpression>

namespace {

QDateTime wholeSeconds(const QDateTime &t)
{
    return t.isValid() ? t : QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
}

} // namespace

AccountFixture::AccountFixture(const qvtest::DbServer &db, const QDateTime &start)
    : sandbox(wholeSeconds(start)), connection(std::make_unique<qv::MemberConnection>())
{
    connection->setDriverName(QStringLiteral("MySQL"));
    connection->addParam(QStringLiteral("CharacterSet=utf8mb4"));
    for (const QString &line : db.connectionLines()) {
        connection->addParam(qv::decodeBase64(line));
    }
    qv::setMemberConnection(connection.get());

    qv::Config c;
    c.dbConnectionLines = db.connectionLines();
    c.smsEndpoint = sms.url(QStringLiteral("/messages/v4/send"));
    c.smsApiKey = QStringLiteral("TESTKEY000000000");
    c.smsApiSecret = QStringLiteral("TESTSECRET0000000000000000000000");
    c.smsSender = QStringLiteral("0212345678");
    c.smsCaFile = sms.caFile();
    qv::setConfig(c);
}

AccountFixture::~AccountFixture()
{
    // Every window of these classes, also older instances the globals no
    // longer point to.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        windows << w;
    }
    for (const QPointer<QWidget> &w : windows) {
        if (w && (w->inherits("TfrmAddCus") || w->inherits("TfrmSearch") ||
                  w->inherits("TfrmPWDChange") || w->inherits("TfrmManual"))) {
            delete w.data();
        }
    }
    qv::setMemberConnection(nullptr);
    qv::setConfig(qv::Config{});
}

QByteArray AccountFixture::lastSmsBody() const
{
    const auto requests = sms.requests();
    return requests.isEmpty() ? QByteArray() : requests.last().body;
}

bool insertMember(const qvtest::DbServer &db, const QString &id, const QString &password,
                  const QString &phone, const QString &email, const QString &name)
{
    return qvtest::adminSql(db,
                            "INSERT INTO Customer (name,user_id,password,phone,note2,note3,note4) "
                            "VALUES (:name,:id,:pw,:phone,:mail,'','')",
                            {{"name", name},
                             {"id", id},
                             {"pw", qv::hashPassword(password)},
                             {"phone", phone},
                             {"mail", email}})
        .ok;
}

QString storedHash(const qvtest::DbServer &db, const QString &id)
{
    return qvtest::adminSql(db, "SELECT password FROM Customer WHERE user_id = :id", {{"id", id}})
        .column0.value(0);
}

QString codeInSms(const QByteArray &body)
{
    static const QRegularExpression code(QStringLiteral(" is ([0-9]{6})\""));
    return code.match(QString::fromUtf8(body)).captured(1);
}

QList<QWidget *> tabOrder(QWidget *first, int count)
{
    QList<QWidget *> order;
    for (QWidget *f = first; order.size() < count; f = f->nextInFocusChain()) {
        if ((f->focusPolicy() & Qt::TabFocus) && f->isVisible()) {
            order << f;
        }
    }
    return order;
}
