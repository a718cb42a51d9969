#include "accounts/memberdb.h"
#include "loginfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

static const QString kErrorPrefix = QStringLiteral("오류 발생: ");

// The login window while its database server goes away and comes back, or
// hangs (stopped with SIGSTOP: it keeps its port and answers nothing). The
// server is this test's own, so stopping it disturbs no other test.
class LoginDbRestartTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void serverAwayAtStartShowsErrorBoxThenLoginWorksOnceBack_data();
    void serverAwayAtStartShowsErrorBoxThenLoginWorksOnceBack();
    void serverAwayMidSessionGivesErrorMessagesThenRecovers_data();
    void serverAwayMidSessionGivesErrorMessagesThenRecovers();
    void serverRestartedWhileIdleReconnectsOnNextLogin();

private:
    void login() { clickLogin("kim01", "1234"); }
    void verifyLoginError(int count);
    // Stopped (frozen: hung) and back again.
    bool takeServerAway(bool frozen) { return frozen ? m_server->freeze() : m_server->suspend(); }
    bool bringServerBack(bool frozen) { return frozen ? m_server->thaw() : m_server->resume(); }

    QTemporaryDir m_dir;
    std::unique_ptr<qvtest::PrivateDbServer> m_server;
    std::unique_ptr<LoginFixture> m_fx;
};

void LoginDbRestartTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<qvtest::PrivateDbServer>(m_dir.filePath("db"));
    QVERIFY(m_server->start());
    QVERIFY(insertMember(m_server->server(), "kim01", "1234", "01099998888", "t@example.com"));
}

void LoginDbRestartTest::init()
{
    QVERIFY(m_server->resume());
    m_fx = std::make_unique<LoginFixture>(m_server->server());
    // Short waits for a hung server, so the suite stays fast.
    qv::Config c = qv::config();
    c.dbConnectTimeoutS = 1;
    c.dbReadWriteTimeoutS = 1;
    qv::setConfig(c);
}

void LoginDbRestartTest::cleanup()
{
    m_fx.reset();
    m_server->thaw();
}

// The count-th message is the login's error: the prefix and the error's text;
// the window stays shown and no working window exists.
void LoginDbRestartTest::verifyLoginError(int count)
{
    const QStringList messages = m_fx->messages.messages();
    QCOMPARE(messages.size(), count);
    QVERIFY2(messages.last().startsWith(kErrorPrefix), qPrintable(messages.last()));
    QVERIFY(messages.last().size() > kErrorPrefix.size());
    QVERIFY(frmLogin->isVisible());
    QVERIFY(noWorkingWindows());
}

void LoginDbRestartTest::serverAwayAtStartShowsErrorBoxThenLoginWorksOnceBack_data()
{
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<QString>("errorHas"); // a part of the error box's text
    QTest::newRow("server down") << false << "Can't connect";
    QTest::newRow("server frozen") << true << "";
}

void LoginDbRestartTest::serverAwayAtStartShowsErrorBoxThenLoginWorksOnceBack()
{
    QFETCH(bool, frozen);
    QFETCH(QString, errorHas);
    qvtest::writeFile(m_fx->settingsPath(), "[UserSettings]\nUserID=kim01\n");
    QVERIFY(takeServerAway(frozen));

    auto *w = new TfrmLogin();
    QCOMPARE(m_fx->messages.errors().size(), 1);
    const QString error = m_fx->messages.errors().first();
    QVERIFY2(!error.isEmpty() && error.contains(errorHas), qPrintable(error));
    QCOMPARE(w->edID->text(), QStringLiteral("kim01"));
    QVERIFY(!w->FDConnection1->connected());
    w->show();
    QVERIFY(w->isVisible());

    login();
    verifyLoginError(1);

    QVERIFY(bringServerBack(frozen));
    login();
    QCOMPARE(m_fx->messages.messages().size(), 1);
    QVERIFY(frmMain && frmMain->isVisible());
    QVERIFY(!w->isVisible());
}

void LoginDbRestartTest::serverAwayMidSessionGivesErrorMessagesThenRecovers_data()
{
    QTest::addColumn<bool>("frozen");
    QTest::newRow("server stopped") << false;
    QTest::newRow("server frozen") << true;
}

void LoginDbRestartTest::serverAwayMidSessionGivesErrorMessagesThenRecovers()
{
    QFETCH(bool, frozen);
    auto *w = new TfrmLogin();
    w->show();
    QVERIFY(w->FDConnection1->connected());
    QVERIFY(takeServerAway(frozen));

    login(); // frozen: the open connection's read gives up
    verifyLoginError(1);
    if (frozen) {
        QVERIFY(!w->FDConnection1->connected());
    }
    login(); // frozen: a new connection's handshake gives up
    verifyLoginError(2);
    QVERIFY(m_fx->messages.errors().isEmpty());

    QVERIFY(bringServerBack(frozen));
    login();
    QCOMPARE(m_fx->messages.messages().size(), 2);
    QVERIFY(frmMain && frmMain->isVisible());
}

void LoginDbRestartTest::serverRestartedWhileIdleReconnectsOnNextLogin()
{
    auto *w = new TfrmLogin();
    w->show();
    QVERIFY(w->FDConnection1->connected());
    QVERIFY(m_server->suspend());
    QVERIFY(m_server->resume());

    // The first statement meets the dropped connection and reports it; the next
    // one connects again.
    login();
    verifyLoginError(1);
    login();
    QCOMPARE(m_fx->messages.messages().size(), 1);
    QVERIFY(frmMain && frmMain->isVisible());
}

QTEST_MAIN(LoginDbRestartTest)
#include "tst_login_dbrestart.moc"
