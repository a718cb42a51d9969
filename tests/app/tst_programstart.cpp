#include "accounts/uLogin.h"
#include "app/programstart.h"
#include "platform/config.h"
#include "platform/environment.h"
#include "platform/messages.h"
#include "testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <memory>
#include <unistd.h>

using qvtest::ConfigKeys;

// The start of the program with a configuration that cannot be used: the
// reason is shown, naming the file (and the section and key), and written to
// standard error as well, and no window opens, so nothing reaches a wrong
// address.
class ProgramStartTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void refusesToOpenWithoutAReadableFile_data();
    void refusesToOpenWithoutAReadableFile();
    void refusesToOpenOnAKeyItCannotUse_data();
    void refusesToOpenOnAKeyItCannotUse();
    void opensWithTheRequiredKeysAlone();
    void readsTheFirstConfigurationOfItsPlaces_data();
    void readsTheFirstConfigurationOfItsPlaces();

private:
    // Opens the main form with the configuration at path and checks that
    // exactly `expected` (its %1 the path) was shown and written to standard
    // error, and nothing opened.
    void checkRefused(const QString &path, const QString &expected);

    std::unique_ptr<qvtest::Sandbox> m_sandbox;
};

namespace
{

const QString kSupply =
    QStringLiteral(" Put quorvent.ini beside the program or set QUORVENT_CONFIG to the path of a "
                   "configuration file; quorvent.ini.example lists every key.");

// What each required key holds, as the refusal names it.
const QList<QPair<QString, QString>> kRequired = {
    {"[database] line1", "line 1 of 7 of the member database connection"},
    {"[database] line2", "line 2 of 7 of the member database connection"},
    {"[database] line3", "line 3 of 7 of the member database connection"},
    {"[database] line4", "line 4 of 7 of the member database connection"},
    {"[database] line5", "line 5 of 7 of the member database connection"},
    {"[database] line6", "line 6 of 7 of the member database connection"},
    {"[database] line7", "line 7 of 7 of the member database connection"},
    {"[notice] host", "the web server of the notice pages, as name or name:port"},
};

// Sends standard error (the descriptor, as a started program's terminal sees
// it) into a file while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        if (m_file.open()) {
            std::fflush(stderr);
            m_saved = ::dup(STDERR_FILENO);
            ::dup2(m_file.handle(), STDERR_FILENO);
        }
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Stops capturing and returns what was written.
    QByteArray text()
    {
        restore();
        return soFar();
    }

    // What was written until now; capturing goes on.
    QByteArray soFar() const
    {
        std::fflush(stderr);
        QFile file(m_file.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    void restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

// Records every box with what standard error held when it opened: a box is
// modal, so what is written after it opens does not reach the terminal while
// the start waits on it.
class BoxWatcher : public qv::MessageRecorder
{
public:
    explicit BoxWatcher(const StderrCapture &capture) : m_capture(capture) {}
    void show(qv::MessageKind kind, const QString &text) override
    {
        writtenBefore << QString::fromUtf8(m_capture.soFar());
        MessageRecorder::show(kind, text);
    }

    QStringList writtenBefore; // one for each entry

private:
    const StderrCapture &m_capture;
};

QString missingText(const QPair<QString, QString> &key)
{
    return "Configuration file %1: " + key.first + " is missing or empty (" + key.second + ")";
}

} // namespace

void ProgramStartTest::init()
{
    qunsetenv("QUORVENT_CONFIG");
    m_sandbox = std::make_unique<qvtest::Sandbox>();
}

void ProgramStartTest::cleanup()
{
    qunsetenv("QUORVENT_CONFIG");
    m_sandbox.reset();
}

void ProgramStartTest::checkRefused(const QString &path, const QString &expected)
{
    StderrCapture stderrText;
    BoxWatcher recorder(stderrText);
    const std::unique_ptr<TfrmLogin> opened(qv::openMainForm());
    const QByteArray written = stderrText.text();
    QVERIFY(!opened);
    QCOMPARE(recorder.errors(), QStringList{expected.arg(path)});
    // Nobody may see the box (a script, a virtual screen): the same text, one
    // problem a line, is on the terminal too, before the box opens.
    QCOMPARE(recorder.writtenBefore, QStringList{expected.arg(path) + QLatin1Char('\n')});
    QCOMPARE(QString::fromUtf8(written), expected.arg(path) + QLatin1Char('\n'));
    QCOMPARE(recorder.entries().size(), 1);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void ProgramStartTest::refusesToOpenWithoutAReadableFile_data()
{
    QTest::addColumn<QString>("name");    // in the sandbox, named by QUORVENT_CONFIG
    QTest::addColumn<QByteArray>("text"); // the file's content; null: no file; "/": a folder
    QTest::addColumn<QString>("expected");
    QTest::newRow("named file does not exist")
        << "site.ini" << QByteArray() << "Configuration file %1 not found: no such file." + kSupply;
    QTest::newRow("a folder") << "site.ini" << QByteArray("/")
                              << "Configuration file %1 cannot be read: it is a folder." + kSupply;
    QTest::newRow("section header without its bracket")
        << "site.ini" << QByteArray("; site\n[notice\nhost=127.0.0.1\n")
        << "Configuration file %1 cannot be read: line 2 is neither a [section] header, a "
           "key=value line, a comment nor blank." +
               kSupply;
}

void ProgramStartTest::refusesToOpenWithoutAReadableFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    const QString path = m_sandbox->filePath(name);
    qputenv("QUORVENT_CONFIG", QFile::encodeName(path));
    if (text == "/") {
        QVERIFY(QDir().mkpath(path));
    } else if (!text.isNull()) {
        qvtest::writeFile(path, text);
    }
    checkRefused(path, expected);
}

void ProgramStartTest::refusesToOpenOnAKeyItCannotUse_data()
{
    QTest::addColumn<ConfigKeys>("keys");
    QTest::addColumn<QString>("expected");

    const ConfigKeys complete = qvtest::requiredConfigKeys();
    for (qsizetype i = 0; i < complete.size(); ++i) {
        ConfigKeys without = complete;
        without.removeAt(i);
        ConfigKeys empty = complete;
        empty[i].second.clear();
        const QString name = kRequired[i].first;
        QTest::newRow(qPrintable(name + " missing")) << without << missingText(kRequired[i]);
        QTest::newRow(qPrintable(name + " empty")) << empty << missingText(kRequired[i]);
    }
    ConfigKeys blankHost = complete;
    blankHost.last().second = "   ";
    QTest::newRow("[notice] host blank") << blankHost << missingText(kRequired.last());

    QStringList all;
    for (const auto &key : kRequired) {
        all << missingText(key);
    }
    QTest::newRow("empty file: every required key listed")
        << ConfigKeys{} << all.join(QLatin1Char('\n'));

    const QList<QPair<QByteArray, QString>> ports = {
        {"0", "zero"}, {"65536", "above 65535"}, {"50x0", "not a number"}, {"", "empty"}};
    for (const auto &[port, row] : ports) {
        QTest::newRow(qPrintable("[fileserver] port " + row))
            << ConfigKeys{{"fileserver/host", "127.0.0.1"}, {"fileserver/port", port}} + complete
            << "Configuration file %1: [fileserver] port = '" + QString::fromLatin1(port) +
                   "' is not a port number (1 to 65535)";
    }

    // What the start finds beyond missing keys reaches the box and the
    // terminal alike: a host, a decoded database line, a repeat.
    ConfigKeys commaHost = complete;
    commaHost.last().second = "notice.example.com,127.0.0.1";
    QTest::newRow("[notice] host with a comma")
        << commaHost
        << "Configuration file %1: [notice] host = 'notice.example.com,127.0.0.1' is not a host "
           "name or an IP address with an optional :port";
    ConfigKeys portAbc = complete;
    portAbc[4].second = QByteArray("Port=abc").toBase64();
    QTest::newRow("[database] line5 Port=abc")
        << portAbc
        << "Configuration file %1: [database] line5 decodes to Port='abc', which is not a port "
           "number (1 to 65535)";
    QTest::newRow("[notice] given twice")
        << complete + ConfigKeys{{"fileserver/port", "5000"}, {"notice/host", "127.0.0.1"}}
        << "Configuration file %1: [notice] is given twice, on lines 9 and 13; give it once";
}

void ProgramStartTest::refusesToOpenOnAKeyItCannotUse()
{
    QFETCH(ConfigKeys, keys);
    QFETCH(QString, expected);
    const QString path = m_sandbox->filePath(QStringLiteral("quorvent.ini"));
    qvtest::writeConfig(path, keys);
    checkRefused(path, expected);
}

// The file server, the SMS service and the legacy code page are not needed to
// start: without them the login window opens.
void ProgramStartTest::opensWithTheRequiredKeysAlone()
{
    const QString path = m_sandbox->filePath(QStringLiteral("site.ini"));
    qvtest::writeConfig(path, qvtest::requiredConfigKeys());
    qputenv("QUORVENT_CONFIG", QFile::encodeName(path));
    StderrCapture stderrText;
    BoxWatcher recorder(stderrText); // the database and the notice server do not answer
    std::unique_ptr<TfrmLogin> login(qv::openMainForm());
    stderrText.text();
    QVERIFY(login);
    QVERIFY(login->isVisible());
    // The connection's error, which the start leaves uncaught, then the notice
    // check's: each on standard error before its box opens.
    const QStringList errors = recorder.errors();
    QCOMPARE(errors.size(), 2);
    QCOMPARE(recorder.entries().size(), 2);
    for (qsizetype i = 0; i < errors.size(); ++i) {
        QVERIFY2(!errors[i].startsWith(QStringLiteral("Configuration")), qPrintable(errors[i]));
        QVERIFY2(recorder.writtenBefore[i].contains(errors[i] + QLatin1Char('\n')),
                 qPrintable(recorder.writtenBefore[i]));
    }
}

// Without QUORVENT_CONFIG the start reads the first configuration that
// exists: beside the program, in the user's configuration folder, in the
// system's; with none it names every place, in that order.
void ProgramStartTest::readsTheFirstConfigurationOfItsPlaces_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("beside");   // quorvent.ini beside the program
    QTest::addColumn<bool>("user");     // $XDG_CONFIG_HOME/quorvent/quorvent.ini
    QTest::addColumn<QString>("taken"); // "beside", "user"; empty: refused
    QTest::newRow("portable, none") << false << false << false << "";
    QTest::newRow("installed, none") << true << false << false << "";
    QTest::newRow("portable, beside") << false << true << false << "beside";
    QTest::newRow("installed, user's") << true << false << true << "user";
    QTest::newRow("installed, beside and user's") << true << true << true << "beside";
}

void ProgramStartTest::readsTheFirstConfigurationOfItsPlaces()
{
    QFETCH(bool, installed);
    QFETCH(bool, beside);
    QFETCH(bool, user);
    QFETCH(QString, taken);
    const QString system = QStringLiteral(QUORVENT_TEST_SYSCONFDIR "/quorvent/quorvent.ini");
    if (!beside && !user && QFileInfo::exists(system)) {
        QSKIP("this machine has a system configuration, which the start would read");
    }
    if (installed) {
        m_sandbox->installProgram();
    }
    const QString besidePath =
        (installed ? m_sandbox->binDir() : m_sandbox->path()) + QStringLiteral("/quorvent.ini");
    const QString userPath = m_sandbox->xdgConfigHome() + QStringLiteral("/quorvent/quorvent.ini");
    for (const auto &[present, path] : {std::pair{beside, besidePath}, std::pair{user, userPath}}) {
        if (present) {
            qvtest::writeConfig(path, qvtest::requiredConfigKeys());
        }
    }
    if (taken.isEmpty()) {
        checkRefused(besidePath, "Configuration file quorvent.ini not found: looked for %1, " +
                                     userPath + ", " + system +
                                     ", in this order. Put quorvent.ini in one of these places or "
                                     "set QUORVENT_CONFIG to the path of a configuration file; "
                                     "quorvent.ini.example lists every key.");
        return;
    }
    qv::MessageRecorder recorder; // the database and the notice server do not answer
    std::unique_ptr<TfrmLogin> login(qv::openMainForm());
    QVERIFY(login);
    QCOMPARE(qv::config().path, taken == "beside" ? besidePath : userPath);
}

QTEST_MAIN(ProgramStartTest)
#include "tst_programstart.moc"
