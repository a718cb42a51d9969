#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace qvtest
{

// Where a test MariaDB server listens and how to log in as root.
struct DbServer {
    QString host;
    int port = 0;
    QString user;
    QString password;

    // The seven base64 connection lines the configuration file holds for it:
    // Server, Database=CustomerDB, User_Name, Password, Port, UseSSL=False,
    // SSLMode=DISABLED.
    QStringList connectionLines() const;
};

// The server the MariaDB CTest fixture started (its connection.ini), or nothing
// when the fixture has not run.
std::optional<DbServer> sharedDbServer();

// A server of the test's own, for tests that stop and restart it and so must
// not disturb the shared one. Same script as the fixture, its own data folder
// and port. The destructor stops it.
class PrivateDbServer
{
public:
    explicit PrivateDbServer(const QString &dir);
    ~PrivateDbServer();
    PrivateDbServer(const PrivateDbServer &) = delete;
    PrivateDbServer &operator=(const PrivateDbServer &) = delete;

    bool start();   // fresh data, schema loaded
    bool suspend(); // stops the server, keeps the data
    bool resume();  // same data, same port
    // Stops the server process with SIGSTOP: it keeps its port and connections
    // but answers nothing, as a hung server does. thaw() lets it go on; the
    // destructor thaws it before stopping it.
    bool freeze();
    bool thaw();
    const DbServer &server() const { return m_server; }

private:
    bool run(const QString &command);
    bool signalServer(int signal);

    QString m_dir;
    DbServer m_server;
    bool m_started = false;
    bool m_frozen = false;
};

// Runs one statement as root on CustomerDB through a connection of its own
// (test setup and checks); params bind ":name" placeholders. Returns the first
// column of every row; an error fails the check (QVERIFY in the caller).
struct AdminResult {
    bool ok = false;
    QString error;
    QStringList column0;
};
AdminResult adminSql(const DbServer &server, const QString &sql, const QVariantMap &params = {});

} // namespace qvtest
