/*
 * Gives tests MariaDB servers to connect to. One is the shared server a fixture started, found
 * through its connection.ini; the others are private servers driven through a bash script.
 * PrivateDbServer runs the script with a command and its own folder, and reads connection.ini
 * after start. It pauses or resumes the server process by signalling the pid found in server.pid.
 * adminSql opens a one-off connection to CustomerDB, runs one prepared statement, then removes the
 * connection.
 */
#include "mariadbserver.h"

#include "childprocess.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <signal.h>

namespace qvtest
{

namespace
{

// A missing file or a missing port key reads as port 0, so any port below 1 means there is no
// usable server.
std::optional<DbServer> readInfo(const QString &dir)
{
    const QString path = dir + QStringLiteral("/connection.ini");
    QSettings s(path, QSettings::IniFormat);
    DbServer d;
    d.host = s.value(QStringLiteral("host")).toString();
    d.port = s.value(QStringLiteral("port")).toInt();
    d.user = s.value(QStringLiteral("user")).toString();
    d.password = s.value(QStringLiteral("password")).toString();
    if (d.port <= 0) {
        return std::nullopt;
    }
    return d;
}

// Base64 of the UTF-8 bytes, the form connectionLines uses for each configuration line.
QString b64(const QString &line)
{
    return QString::fromLatin1(line.toUtf8().toBase64());
}

} // namespace

QStringList DbServer::connectionLines() const
{
    return {b64(QStringLiteral("Server=") + host),
            b64(QStringLiteral("Database=CustomerDB")),
            b64(QStringLiteral("User_Name=") + user),
            b64(QStringLiteral("Password=") + password),
            b64(QStringLiteral("Port=") + QString::number(port)),
            b64(QStringLiteral("UseSSL=False")),
            b64(QStringLiteral("SSLMode=DISABLED"))};
}

std::optional<DbServer> sharedDbServer()
{
    return readInfo(QStringLiteral(QVTEST_MARIADB_DIR));
}

PrivateDbServer::PrivateDbServer(const QString &dir) : m_dir(dir) {}

PrivateDbServer::~PrivateDbServer()
{
    // Thawed first, so the stopped process can run again before the script stops it.
    if (m_frozen) {
        thaw();
    }
    if (m_started) {
        run(QStringLiteral("stop"));
    }
}

bool PrivateDbServer::run(const QString &command)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTest(p);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QVTEST_OWNER_PID"),
               QString::number(QCoreApplication::applicationPid()));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), {QStringLiteral(QVTEST_MARIADB_SCRIPT), command, m_dir});
    // Fails when bash cannot start, runs longer than 120 s, crashes or exits non-zero.
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PrivateDbServer::start()
{
    // Set before the script runs, so the destructor still stops a server that started only part
    // way.
    m_started = true;
    if (!run(QStringLiteral("start"))) {
        return false;
    }
    const auto info = readInfo(m_dir);
    if (!info) {
        return false;
    }
    m_server = *info;
    return true;
}

bool PrivateDbServer::suspend()
{
    return run(QStringLiteral("suspend"));
}

bool PrivateDbServer::resume()
{
    return run(QStringLiteral("resume"));
}

bool PrivateDbServer::signalServer(int signal)
{
    QFile f(m_dir + QStringLiteral("/server.pid"));
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool ok = false;
    const qint64 pid = f.readAll().trimmed().toLongLong(&ok);
    // Only a parsed, positive pid is signalled; kill with 0 or a negative pid would reach process
    // groups.
    return ok && pid > 0 && ::kill(pid_t(pid), signal) == 0;
}

bool PrivateDbServer::freeze()
{
    // Stays true after an earlier success even if this signal fails, so the destructor still thaws
    // the server.
    m_frozen = signalServer(SIGSTOP) || m_frozen;
    return m_frozen;
}

bool PrivateDbServer::thaw()
{
    const bool ok = signalServer(SIGCONT);
    if (ok) {
        m_frozen = false;
    }
    return ok;
}

AdminResult adminSql(const DbServer &server, const QString &sql, const QVariantMap &params)
{
    AdminResult r;
    // A fresh name on each call, so this connection never clashes with another one in the process.
    const QString name = QStringLiteral("qvtest-admin-") + QUuid::createUuid().toString();
    {
        // The handle lives only in this block, so it is gone before removeDatabase, which Qt
        // expects of a connection no longer in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setPassword(server.password);
        db.setDatabaseName(QStringLiteral("CustomerDB"));
        if (!db.open()) {
            r.error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.prepare(sql)) {
                r.error = q.lastError().text();
            } else {
                for (auto it = params.cbegin(); it != params.cend(); ++it) {
                    // A key "id" binds the placeholder ":id".
                    q.bindValue(QLatin1Char(':') + it.key(), it.value());
                }
                if (!q.exec()) {
                    r.error = q.lastError().text();
                } else {
                    r.ok = true;
                    while (q.isSelect() && q.next()) {
                        r.column0 << q.value(0).toString();
                    }
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return r;
}

} // namespace qvtest
