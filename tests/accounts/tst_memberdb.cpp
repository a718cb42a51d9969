/*
 * Runs against the shared MariaDB server that a fixture must already have started; initTestCase
 * copies its description and fails if there is none. It then runs cleanupTestCase so that rows
 * left by an earlier run are gone. configure builds every connection from the server's parameter
 * lines, with the password swappable. The tests share rows in declaration order: mdb03 is inserted
 * by secondMemberWithSameIdIsRefused and updated by note3TakesServerDateAndReadsBackEqual.
 */
#include "accounts/memberdb.h"
#include "accounts/passwordhash.h"
#include "mariadbserver.h"
#include "platform/errors.h"

#include <QDate>
#include <QDateTime>
#include <QTest>

// The member database on the shared test server: how the connection is made
// from its parameter lines, and what the schema gives the account windows.
class MemberDbTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void queryOpensClosedConnectionFromParameterLines();
    void wrongPasswordRaisesServerText();
    void sslRequestIsRefusedNotIgnored();
    void hangulRoundTripsInUtf8mb4();
    void userIdComparesByCollationExceptBinary();
    void secondMemberWithSameIdIsRefused();
    void note3TakesServerDateAndReadsBackEqual();
    void authLogKeepsOneRowPerDevice();

private:
    void configure(qv::MemberConnection &c, const QString &password) const;
    qvtest::DbServer m_db;
};

static const QStringList kIds{"mdb01", "mdb02", "mdb03"};

void MemberDbTest::initTestCase()
{
    const auto db = qvtest::sharedDbServer();
    QVERIFY2(db, "the MariaDB fixture has not run");
    m_db = *db;
    cleanupTestCase();
}

void MemberDbTest::cleanupTestCase()
{
    // A zero port means no server was copied in, so there is nothing to delete.
    if (m_db.port == 0) {
        return;
    }
    // Deletes only what these tests create: the three fixed IDs, and AuthLog rows whose IPAddress
    // has the MDB- prefix used below.
    QVERIFY(qvtest::adminSql(m_db, "DELETE FROM Customer WHERE user_id IN ('mdb01','mdb02','mdb03')").ok);
    QVERIFY(qvtest::adminSql(m_db, "DELETE FROM AuthLog WHERE IPAddress LIKE 'MDB-%'").ok);
}

void MemberDbTest::configure(qv::MemberConnection &c, const QString &password) const
{
    // The driver and character set go in before the server's lines. Each line is Base64 and is
    // decoded first. Only the Password= line is replaced, so a test can connect with a wrong
    // password while every other parameter stays as the server gave it.
    c.setDriverName("MySQL");
    c.addParam("CharacterSet=utf8mb4");
    QStringList lines = m_db.connectionLines();
    for (const QString &line : lines) {
        QString decoded = qv::decodeBase64(line);
        if (decoded.startsWith("Password=")) {
            decoded = "Password=" + password;
        }
        c.addParam(decoded);
    }
}

void MemberDbTest::queryOpensClosedConnectionFromParameterLines()
{
    qv::MemberConnection conn;
    configure(conn, m_db.password);
    QVERIFY(!conn.connected());

    // The connection is still closed here, so open() on the query must open it. DATABASE(), the
    // client character set and CURRENT_USER() show which parameters took effect.
    qv::MemberQuery q(&conn);
    q.setSql("SELECT DATABASE() AS db, @@character_set_client AS cs, CURRENT_USER() AS who");
    q.open();
    QVERIFY(conn.connected());
    QVERIFY(!q.isEmpty());
    QCOMPARE(q.fieldText("db"), QStringLiteral("CustomerDB"));
    QCOMPARE(q.fieldText("cs"), QStringLiteral("utf8mb4"));
    QCOMPARE(q.fieldText("who"), QStringLiteral("root@127.0.0.1"));
}

void MemberDbTest::wrongPasswordRaisesServerText()
{
    qv::MemberConnection conn;
    configure(conn, "wrong");
    try {
        // A refused login raises qv::Error carrying the server's own text, and leaves the
        // connection closed.
        conn.open();
        QFAIL("no error raised");
    } catch (const qv::Error &e) {
        QVERIFY2(e.message().startsWith("Access denied for user 'root'@'127.0.0.1'"),
                 qPrintable(e.message()));
    }
    QVERIFY(!conn.connected());
}

void MemberDbTest::sslRequestIsRefusedNotIgnored()
{
    qv::MemberConnection conn;
    configure(conn, m_db.password);
    // Asking for SSL must make open() throw rather than connect without it.
    conn.addParam("UseSSL=True");
    QVERIFY_THROWS_EXCEPTION(qv::Error, conn.open());
    QVERIFY(!conn.connected());
}

void MemberDbTest::hangulRoundTripsInUtf8mb4()
{
    qv::MemberConnection conn;
    configure(conn, m_db.password);
    qv::MemberQuery q(&conn);
    q.setSql("INSERT INTO Customer (name, user_id, password, phone, note2, note3, note4) "
             "VALUES (:name, :user_id, :password, :phone, :note2, :note3, :note4)");
    // The emoji takes four bytes in UTF-8, which only utf8mb4 stores. Comparing the server's HEX
    // of the column with the client's upper-case UTF-8 hex checks the stored bytes, not just the
    // round trip read back below.
    q.setParam("name", QStringLiteral("김철수😀"));
    q.setParam("user_id", "mdb01");
    q.setParam("password", qv::hashPassword("1234"));
    q.setParam("phone", "01012345678");
    q.setParam("note2", "kim@example.com");
    q.setParam("note3", "");
    q.setParam("note4", "");
    q.execSql();
    QCOMPARE(q.rowsAffected(), 1);

    QCOMPARE(qvtest::adminSql(m_db, "SELECT HEX(name) FROM Customer WHERE user_id = 'mdb01'").column0,
             QStringList{QString::fromLatin1(QStringLiteral("김철수😀").toUtf8().toHex().toUpper())});
    q.setSql("SELECT name FROM Customer WHERE user_id = :user_id");
    q.setParam("user_id", "mdb01");
    q.open();
    QCOMPARE(q.fieldText("name"), QStringLiteral("김철수😀"));
}

void MemberDbTest::userIdComparesByCollationExceptBinary()
{
    QVERIFY(qvtest::adminSql(m_db, "INSERT INTO Customer (name,user_id,password,phone,note2,note3,note4) "
                                   "VALUES ('a','mdb02',:p,'01000000002','b@c.d','','')",
                             {{"p", qv::hashPassword("1234")}})
                .ok);
    qv::MemberConnection conn;
    configure(conn, m_db.password);
    qv::MemberQuery q(&conn);

    // A plain = compares through the column's collation, so "MDB02" finds the row stored as
    // "mdb02".
    q.setSql("SELECT 1 FROM Customer WHERE user_id = :user_id");
    q.setParam("user_id", "MDB02");
    q.open();
    QVERIFY2(!q.isEmpty(), "the account windows find an ID typed in another case");

    // BINARY compares byte for byte, so the same upper-case ID misses even with the right password
    // hash.
    q.setSql("SELECT 1 FROM Customer WHERE BINARY user_id = :user_id AND password = :password");
    q.setParam("user_id", "MDB02");
    q.setParam("password", qv::hashPassword("1234"));
    q.open();
    QVERIFY2(q.isEmpty(), "the login compares the ID byte for byte");

    q.setParam("user_id", "mdb02");
    // The ID is right here, so only the upper-cased hash can make this miss.
    q.setParam("password", qv::hashPassword("1234").toUpper());
    q.open();
    QVERIFY2(q.isEmpty(), "the stored hash compares exactly");
}

void MemberDbTest::secondMemberWithSameIdIsRefused()
{
    const QString insert = "INSERT INTO Customer (name,user_id,password,phone,note2,note3,note4) "
                           "VALUES ('a',:id,'x','01000000003','b@c.d','','')";
    QVERIFY(qvtest::adminSql(m_db, insert, {{"id", "mdb03"}}).ok);
    // The second insert of mdb03 hits the unique key on user_id, and so does MDB03, which equals
    // it under the collation. Each one must fail with the server's Duplicate entry text.
    for (const QString id : {"mdb03", "MDB03"}) {
        const auto r = qvtest::adminSql(m_db, insert, {{"id", id}});
        QVERIFY2(!r.ok && r.error.contains("Duplicate entry"), qPrintable(id + ": " + r.error));
    }
}

void MemberDbTest::note3TakesServerDateAndReadsBackEqual()
{
    // Relies on the mdb03 row from the previous test. note3 is set from CURDATE() and must read
    // back as the same text as CURDATE() read by the client, ten characters long.
    QVERIFY(qvtest::adminSql(m_db, "UPDATE Customer SET note3 = CURDATE() WHERE user_id = 'mdb03'").ok);
    qv::MemberConnection conn;
    configure(conn, m_db.password);
    qv::MemberQuery q(&conn);
    q.setSql("SELECT note2, note3, CURDATE() AS ServerDate FROM Customer "
             "WHERE user_id = :UserID AND phone = :Phone ");
    q.setParam("UserID", "mdb03");
    q.setParam("Phone", "01000000003");
    q.open();
    QCOMPARE(q.fieldText("note3"), q.fieldText("ServerDate"));
    QCOMPARE(q.fieldText("ServerDate").size(), 10);

    // The same query is reopened to read the updated row; a NULL note3 reads as an empty string.
    QVERIFY(qvtest::adminSql(m_db, "UPDATE Customer SET note3 = NULL WHERE user_id = 'mdb03'").ok);
    q.open();
    QCOMPARE(q.fieldText("note3"), QString());
}

void MemberDbTest::authLogKeepsOneRowPerDevice()
{
    qv::MemberConnection conn;
    configure(conn, m_db.password);
    qv::MemberQuery q(&conn);
    const QDateTime first(QDate(2026, 3, 2), QTime(10, 0, 0));
    // The two runs are 300 s apart with the same phone and IPAddress. The second one meets the
    // table's duplicate key and only updates LastAuthTime.
    for (const QDateTime &t : {first, first.addSecs(300)}) {
        q.setSql("INSERT INTO AuthLog (PhoneNumber,IPAddress, LastAuthTime) VALUES "
                 "(:PhoneNumber,:IPAddress, :LastAuthTime) ON DUPLICATE KEY UPDATE LastAuthTime = "
                 ":LastAuthTime");
        q.setParam("PhoneNumber", "01011112222");
        q.setParam("IPAddress", "MDB-AA:BB");
        q.setParam("LastAuthTime", t);
        q.execSql();
    }
    q.setSql("SELECT LastAuthTime FROM AuthLog WHERE IPAddress = :IPAddress");
    q.setParam("IPAddress", "MDB-AA:BB");
    q.open();
    // The single row holds the later time, and eof after one next() shows that no second row
    // exists.
    QCOMPARE(q.field("LastAuthTime").toDateTime(), first.addSecs(300));
    q.next();
    QVERIFY(q.eof());
}

QTEST_GUILESS_MAIN(MemberDbTest)
#include "tst_memberdb.moc"
