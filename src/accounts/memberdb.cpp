/*
 * MemberConnection keeps one Qt SQL connection, registered under a name unique to each object and
 * configured from "Key=Value" lines at each open. MemberQuery prepares, binds and runs one
 * statement at a time on it, and keeps a forward-only result with a current-row cursor. A query
 * picks its connection when it runs: the one it was given, or else the one set by
 * setMemberConnection. Every run goes through database(), which opens a closed connection first. A
 * failed prepare or exec hands its error to noteError, which closes a dropped connection so the
 * next run connects again.
 */
#include "memberdb.h"

#include "platform/config.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/hostname.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

#include <atomic>

namespace qv {

namespace {

// The connection memberConnection() returns. It is not owned, and the destructor of the connection
// it points to clears it so it never outlives that object.
MemberConnection *g_connection = nullptr;
// Suffix counter for Qt connection names, so two objects built with the same name still register
// apart: "TavruneDBCon#1", then "TavruneDBCon#2".
std::atomic<int> g_serial{0};

// Prefers the server's text; when that is empty after trimming, falls back to the client driver's
// text.
QString errorMessage(const QSqlError &e)
{
    const QString db = e.databaseText().trimmed();
    return db.isEmpty() ? e.driverText().trimmed() : db;
}

// Compares the driver's native error code, as text, with three codes. Any other code, an empty one
// included, leaves the connection open.
bool serverGone(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("2006") || code == QLatin1String("2013") ||
           code == QLatin1String("2055");
}

} // namespace

// The pre-increment makes the first suffix 1.
MemberConnection::MemberConnection(QString name)
    : m_name(std::move(name)), m_qtName(m_name + QLatin1Char('#') + QString::number(++g_serial))
{
}

// Clears the global pointer only when it points here. Closes and removes the Qt connection only if
// open() ever added one, since registration happens on first open.
MemberConnection::~MemberConnection()
{
    if (g_connection == this) {
        g_connection = nullptr;
    }
    if (QSqlDatabase::contains(m_qtName)) {
        QSqlDatabase::database(m_qtName, false).close();
        QSqlDatabase::removeDatabase(m_qtName);
    }
}

// Time-outs are set first; then each parameter line is applied in order, so a repeated key
// overrides the earlier one. Keys are trimmed and lower-cased, values are taken untrimmed:
// "Server=db1" calls setHostName("db1").
void MemberConnection::configure(QSqlDatabase &db) const
{
    const Config &c = config();
    // Bounded waits: a server that accepts and never answers (stopped, or a
    // network that drops packets) must not freeze the window thread.
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;"
                                        "MYSQL_OPT_WRITE_TIMEOUT=%2")
                             .arg(c.dbConnectTimeoutS)
                             .arg(c.dbReadWriteTimeoutS));
    // Lines without '=' are skipped rather than raising.
    for (const QString &line : m_params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            continue;
        }
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1);
        if (key == QLatin1String("server")) {
            db.setHostName(value);
        } else if (key == QLatin1String("port")) {
            // An unparsable port raises with the raw value before any connect is tried.
            const auto port = portNumber(value);
            if (!port) {
                raise(QStringLiteral("Invalid database port '%1'").arg(value));
            }
            db.setPort(*port);
        } else if (key == QLatin1String("database")) {
            db.setDatabaseName(value);
        } else if (key == QLatin1String("user_name")) {
            db.setUserName(value);
        } else if (key == QLatin1String("password")) {
            db.setPassword(value);
        } else if ((key == QLatin1String("usessl") || key == QLatin1String("sslmode")) &&
                   !isPlainConnectionValue(value)) {
            // The member database is reached without TLS; a setting asking for it
            // must not silently connect in the clear.
            raise(QStringLiteral("Encrypted database connections are not supported (%1)")
                      .arg(line));
        }
    }
}

// Order matters. An open connection returns at once, a stored parameter error raises, the driver
// name is checked before any Qt connection is added, then the connection is configured, opened and
// given its character set.
void MemberConnection::open()
{
    if (connected()) {
        return;
    }
    if (!m_paramError.isEmpty()) {
        raise(m_paramError);
    }
    // Only "MySQL", in any case, passes.
    if (m_driver.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) != 0) {
        raise(QStringLiteral("Unknown database driver '%1'").arg(m_driver));
    }
    // Registered once and reconfigured at each open, so results that other
    // queries still hold never see their connection removed under them.
    QSqlDatabase db = QSqlDatabase::contains(m_qtName)
                          ? QSqlDatabase::database(m_qtName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_qtName);
    configure(db);
    // On failure the handle is closed again, so connected() stays false and the next query
    // retries.
    if (!db.open()) {
        const QSqlError e = db.lastError();
        db.close();
        raise(errorMessage(e));
    }
    // Runs after the open because SET NAMES needs a live session. Each matching line runs its own
    // statement, so with two lines the last one wins. Unlike configure, the key must be written
    // "CharacterSet=" (any case) with no blank before '='.
    for (const QString &line : m_params) {
        if (!line.startsWith(QLatin1String("CharacterSet="), Qt::CaseInsensitive)) {
            continue;
        }
        // The name is pasted into the SQL text, not bound, so only letters, digits and '_' pass:
        // "utf8mb4" runs, while "utf8; X" closes the connection and raises.
        static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]+$"));
        const QString charset = line.mid(line.indexOf(QLatin1Char('=')) + 1);
        if (!name.match(charset).hasMatch()) {
            db.close();
            raise(QStringLiteral("Invalid character set '%1'").arg(charset));
        }
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SET NAMES ") + charset)) {
            const QSqlError e = q.lastError();
            db.close();
            raise(errorMessage(e));
        }
    }
}

// Closes only; the registration stays, so open() reuses it.
void MemberConnection::close()
{
    if (QSqlDatabase::contains(m_qtName)) {
        QSqlDatabase::database(m_qtName, false).close();
    }
}

// False when the connection was never registered.
bool MemberConnection::connected() const
{
    return QSqlDatabase::contains(m_qtName) && QSqlDatabase::database(m_qtName, false).isOpen();
}

// open() raises when it cannot connect, so a returned handle is always open.
QSqlDatabase MemberConnection::database()
{
    open();
    return QSqlDatabase::database(m_qtName, false);
}

// Any other error leaves the connection as it is.
void MemberConnection::noteError(const QSqlError &error)
{
    if (serverGone(error)) {
        close();
    }
}

MemberConnection *memberConnection()
{
    return g_connection;
}

// Replaces the earlier registration without deleting it.
void setMemberConnection(MemberConnection *connection)
{
    g_connection = connection;
}

// A null connection defers the choice to each run().
MemberQuery::MemberQuery(MemberConnection *connection) : m_connection(connection) {}

// Drops the earlier result and every parameter, so parameters must be set after the statement.
void MemberQuery::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    m_params.clear();
}

// A second value under the same name replaces the first.
void MemberQuery::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name, value);
}

// Closes the earlier result first, then resolves the connection, prepares, binds ":" + each name
// and executes. Both failure points report to noteError before raising.
QSqlQuery MemberQuery::run()
{
    close();
    MemberConnection *conn = m_connection ? m_connection : memberConnection();
    if (!conn) {
        raise(QStringLiteral("No member database connection"));
    }
    QSqlQuery q(conn->database());
    // Forward-only suits the cursor, which only ever moves with next().
    q.setForwardOnly(true);
    if (!q.prepare(m_sql)) {
        conn->noteError(q.lastError());
        raise(errorMessage(q.lastError()));
    }
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it) {
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    }
    if (!q.exec()) {
        conn->noteError(q.lastError());
        raise(errorMessage(q.lastError()));
    }
    return q;
}

// Fetches the first row at once, so isEmpty() is fixed at open and eof() is true right away for an
// empty result.
void MemberQuery::open()
{
    QSqlQuery q = run();
    m_hasRow = q.next();
    m_empty = !m_hasRow;
    m_query = std::move(q);
}

// The result is dropped with q, so active() stays false after a statement without rows.
void MemberQuery::execSql()
{
    QSqlQuery q = run();
    m_rowsAffected = q.numRowsAffected();
}

void MemberQuery::close()
{
    m_query.reset();
    m_hasRow = false;
    m_empty = true;
}

bool MemberQuery::isEmpty() const
{
    return m_empty;
}

bool MemberQuery::eof() const
{
    return !m_hasRow;
}

// Does nothing with no result or after the end, so eof() stays true.
void MemberQuery::next()
{
    if (m_query && m_hasRow) {
        m_hasRow = m_query->next();
    }
}

// Raises when no row is current or the name is not a column of the result.
QVariant MemberQuery::field(const QString &name) const
{
    if (!m_query || !m_hasRow) {
        raise(QStringLiteral("No current record"));
    }
    const int index = m_query->record().indexOf(name);
    if (index < 0) {
        raise(QStringLiteral("Field '%1' not found").arg(name));
    }
    return m_query->value(index);
}

// The index is not checked here; QSqlQuery::value gives an invalid QVariant for an index that does
// not exist.
QVariant MemberQuery::field(int index) const
{
    if (!m_query || !m_hasRow) {
        raise(QStringLiteral("No current record"));
    }
    return m_query->value(index);
}

// A date-time value is not a QDate, so it takes the toString branch below.
QString MemberQuery::fieldText(const QString &name) const
{
    const QVariant v = field(name);
    if (v.isNull()) {
        return QString();
    }
    if (v.typeId() == QMetaType::QDate) {
        return v.toDate().toString(Qt::ISODate);
    }
    return v.toString();
}

} // namespace qv
