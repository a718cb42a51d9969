#pragma once

#include "platform/connectionlines.h" // IWYU pragma: export

#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace qv
{

// The member database connection. It is configured the way the original
// component was, by a driver name and a list of "Key=Value" parameter lines:
//   Server, Port, Database, User_Name, Password   where to connect and as whom
//   CharacterSet                                  the client character set
//   UseSSL (False), SSLMode (DISABLED)            a plain connection
// Keys match without regard to case; other keys are ignored.
//
// A statement run through MemberQuery while the connection is closed opens it
// first, so a failed open at start-up is retried by the next query. A statement
// that fails because the server went away (client errors 2006, 2013, 2055)
// closes the connection, so the query after it connects again.
//
// Used on one thread only (the window thread).
class MemberConnection
{
public:
    explicit MemberConnection(QString name = QStringLiteral("TavruneDBCon"));
    ~MemberConnection();
    MemberConnection(const MemberConnection &) = delete;
    MemberConnection &operator=(const MemberConnection &) = delete;

    QString name() const { return m_name; }

    void setDriverName(const QString &driver) { m_driver = driver; }
    QString driverName() const { return m_driver; }
    void clearParams()
    {
        m_params.clear();
        m_paramError.clear();
    }
    void addParam(const QString &line) { m_params << line; }
    // Marks the parameter list unusable: every open() raises message until the
    // list is cleared, instead of connecting with what is left of it.
    void setParamError(const QString &message) { m_paramError = message; }
    const QStringList &params() const { return m_params; }

    // Opens the connection with the current parameters; nothing when it is open
    // already. Connecting, and later each read and write, wait at most as long
    // as config()'s database time-outs say. Raises qv::Error with the server's
    // or the client's text.
    void open();
    void close();
    bool connected() const;

    // The open database handle, opening it first when it is closed.
    QSqlDatabase database();

    // Called with every failed statement's error: closes a connection the server
    // dropped.
    void noteError(const QSqlError &error);

private:
    void configure(QSqlDatabase &db) const;

    QString m_name;
    QString m_qtName; // unique among the process's Qt connections
    QString m_driver;
    QStringList m_params;
    QString m_paramError;
};

// The connection every account window's query runs on: the login window's,
// which registers it when it is created. Tests may register their own.
MemberConnection *memberConnection();
void setMemberConnection(MemberConnection *connection); // not owned

// A parameterised statement on the member database, used the way the original
// query component was: set the statement, set named parameters (":name" in the
// text, "name" here), then open() a statement that returns rows or execSql() one
// that does not. Setting a new statement closes the earlier result.
class MemberQuery
{
public:
    // connection nullptr: memberConnection() at the time each statement runs.
    explicit MemberQuery(MemberConnection *connection = nullptr);

    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value);

    // Runs the statement and stands on its first row. Raises qv::Error.
    void open();
    // Runs a statement without rows. Raises qv::Error.
    void execSql();
    void close();

    bool active() const { return m_query.has_value(); }
    bool isEmpty() const; // the open result has no row
    bool eof() const;     // moved past the last row (or none)
    void next();

    QVariant field(const QString &name) const;
    QVariant field(int index) const;
    // A field as text: NULL as the empty text, a date as "yyyy-MM-dd".
    QString fieldText(const QString &name) const;
    int rowsAffected() const { return m_rowsAffected; }

private:
    QSqlQuery run();

    MemberConnection *m_connection;
    QString m_sql;
    QMap<QString, QVariant> m_params;
    std::optional<QSqlQuery> m_query;
    bool m_hasRow = false;
    bool m_empty = true;
    int m_rowsAffected = -1;
};

} // namespace qv
