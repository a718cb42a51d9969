/*
 * Adds a login test member whose password column holds qv::hashPassword's hash of the plain
 * password, and returns whether the admin statement succeeded.
 */
#include "loginfixture.h"

#include "accounts/passwordhash.h"

bool addMember(const qvtest::DbServer &db, const QString &id, const QString &password)
{
    return qvtest::adminSql(db,
                            "INSERT INTO Customer (name,user_id,password,phone,note2,note3,note4) "
                            "VALUES ('tester',:id,:pw,'01099998888','t@example.com','','')",
                            {{"id", id}, {"pw", qv::hashPassword(password)}})
        .ok;
}
