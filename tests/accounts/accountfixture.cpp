#include "accountfixture.h"

#include "accounts/passwordhash.h"
#include "accounts/uPwdChange.h"
#include "httppeer.h"
#include "platform/config.h"

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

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
    qv::setConfig(c);
    mendSms();
}

AccountFixture::~AccountFixture()
{
    deleteAccountWindows();
    qv::setMemberConnection(nullptr);
    qv::setConfig(qv::Config{});
}

QByteArray AccountFixture::lastSmsBody() const
{
    const auto requests = sms.requests();
    return requests.isEmpty() ? QByteArray() : requests.last().body;
}

bool AccountFixture::showedOneSmsFailure() const
{
    const QStringList shown = messages.messages();
    return shown.size() == 1 && shown[0].startsWith(QStringLiteral("SMS 전송 실패: ")) &&
           shown[0].size() > 12;
}

void AccountFixture::redirectSms(const QString &hostPort)
{
    qv::Config c = qv::config();
    c.smsEndpoint = "https://" + hostPort + "/messages/v4/send";
    c.smsRequestTimeoutMs = 500;
    qv::setConfig(c);
}

void AccountFixture::addUnsendableSmsRows()
{
    QTest::addColumn<QString>("broken");
    QTest::addColumn<QString>("key");
    QTest::newRow("endpoint missing") << "endpoint" << "endpoint";
    QTest::newRow("api_key missing") << "api_key" << "api_key";
    QTest::newRow("api_secret blank") << "api_secret" << "api_secret";
    QTest::newRow("sender missing") << "sender" << "sender";
    QTest::newRow("http endpoint") << "http" << "endpoint";
    QTest::newRow("endpoint without a host") << "no host" << "endpoint";
    QTest::newRow("blank in the endpoint's host") << "blank host" << "endpoint";
    QTest::newRow("endpoint port 99999") << "port 99999" << "endpoint";
    QTest::newRow("https: without slashes") << "https:host" << "endpoint";
    QTest::newRow("CA file missing") << "ca missing" << "ca_file";
    QTest::newRow("CA file a folder") << "ca folder" << "ca_file";
    QTest::newRow("CA file empty") << "ca empty" << "ca_file";
    QTest::newRow("CA file without a certificate") << "ca no certificate" << "ca_file";
    // One message, one problem a line, in the order of the keys.
    QTest::newRow("several at once") << "api_key,sender,no host,ca empty"
                                     << "api_key,sender,endpoint,ca_file";
}

void AccountFixture::breakSms(const QString &broken)
{
    qv::Config c = qv::config();
    c.path = configPath();
    const QString hostPath = c.smsEndpoint.mid(c.smsEndpoint.indexOf(QLatin1String("://")) + 3);
    for (const QString &fault : broken.split(QLatin1Char(','))) {
        if (fault == "endpoint") {
            c.smsEndpoint.clear();
        } else if (fault == "api_key") {
            c.smsApiKey.clear();
        } else if (fault == "api_secret") {
            c.smsApiSecret = QStringLiteral("  ");
        } else if (fault == "sender") {
            c.smsSender.clear();
        } else if (fault == "http") {
            c.smsEndpoint = "http://" + hostPath;
        } else if (fault == "no host") {
            c.smsEndpoint = QStringLiteral("https://");
        } else if (fault == "blank host") {
            c.smsEndpoint = QStringLiteral("https://sms example.com/messages/v4/send");
        } else if (fault == "port 99999") {
            c.smsEndpoint = QStringLiteral("https://sms.example.com:99999/messages/v4/send");
        } else if (fault == "https:host") {
            c.smsEndpoint = "https:" + hostPath;
        } else if (fault == "ca missing") {
            c.smsCaFile = sandbox.filePath(QStringLiteral("no-such-ca.pem"));
        } else if (fault == "ca folder") {
            c.smsCaFile = sandbox.path();
        } else if (fault == "ca empty") {
            c.smsCaFile = sandbox.filePath(QStringLiteral("empty.pem"));
            qvtest::writeFile(c.smsCaFile, QByteArray());
        } else if (fault == "ca no certificate") {
            // A key is PEM too, but no certificate.
            c.smsCaFile = sandbox.filePath(QStringLiteral("key.pem"));
            qvtest::writeFile(c.smsCaFile, "-----BEGIN PRIVATE KEY-----\nAAAA\n"
                                           "-----END PRIVATE KEY-----\n");
        } else {
            QFAIL(qPrintable("no such broken SMS configuration: " + fault));
        }
    }
    qv::setConfig(c);
}

void AccountFixture::mendSms()
{
    qv::Config c = qv::config();
    c.smsEndpoint = sms.url(QStringLiteral("/messages/v4/send"));
    c.smsApiKey = QStringLiteral("TESTKEY000000000");
    c.smsApiSecret = QStringLiteral("TESTSECRET0000000000000000000000");
    c.smsSender = QStringLiteral("0212345678");
    c.smsCaFile = sms.caFile();
    qv::setConfig(c);
}

bool AccountFixture::showedOneSmsProblem(const QString &keys) const
{
    if (messages.entries().size() != 1 || messages.messages().size() != 1) {
        return false;
    }
    const QStringList named = keys.split(QLatin1Char(','));
    const QStringList lines = messages.messages()[0].split(QLatin1Char('\n'));
    if (lines.size() != named.size()) {
        return false;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString prefix = i == 0 ? QStringLiteral("SMS 전송 실패: ") : QString();
        if (!lines[i].startsWith(prefix + "Configuration file " + configPath() + ": [sms] " +
                                 named[i] + " ")) {
            return false;
        }
    }
    return true;
}

MemberDbTest::MemberDbTest(QList<Member> members, bool freshEachFunction)
    : m_members(std::move(members)), m_freshEachFunction(freshEachFunction)
{
}

void MemberDbTest::removeRows()
{
    QStringList ids;
    for (const Member &m : m_members) {
        ids << "'" + m.id + "'";
    }
    QVERIFY(
        qvtest::adminSql(m_db, "DELETE FROM Customer WHERE user_id IN (" + ids.join(',') + ")").ok);
}

qvtest::DbServer MemberDbTest::unreachableDb() const
{
    qvtest::DbServer gone = m_db;
    gone.port = qvtest::HttpPeer::closedPort();
    return gone;
}

void MemberDbTest::putMembers()
{
    removeRows();
    for (const Member &m : m_members) {
        QVERIFY(insertMember(m_db, m.id, m.password, m.phone, m.email));
    }
}

void MemberDbTest::initTestCase()
{
    const auto db = qvtest::sharedDbServer();
    QVERIFY2(db, "the MariaDB fixture has not run");
    m_db = *db;
    if (!m_freshEachFunction) {
        putMembers();
    }
}

void MemberDbTest::cleanupTestCase()
{
    if (m_db.port != 0) {
        removeRows();
    }
}

void MemberDbTest::init()
{
    if (m_freshEachFunction) {
        putMembers();
    }
    startFixture();
}

void MemberDbTest::cleanup()
{
    stopFixture();
}

void applyPasswordChange(TfrmPWDChange *w, const QString &id, const QString &oldPwd,
                         const QString &newPwd)
{
    w->edID->setText(id);
    w->edPrePwd->setText(oldPwd);
    w->edNowPwd->setText(newPwd);
    QTest::mouseClick(w->Button1, Qt::LeftButton);
}

void paste(QLineEdit *field, const QString &text, PasteBy by)
{
    QApplication::clipboard()->setText(text);
    field->setFocus();
    if (by == PasteBy::Keys) {
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        return;
    }
    const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
    // The item that names the paste shortcut after its caption.
    const QString keys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    QAction *item = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->text().endsWith(QLatin1Char('\t') + keys)) {
            item = a;
        }
    }
    QVERIFY(item && item->isEnabled());
    item->trigger();
}

void deleteAccountWindows()
{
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
