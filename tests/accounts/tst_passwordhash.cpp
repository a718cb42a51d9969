/*
 * Checks two qv helpers through data-driven QtTest rows. hashPassword must return the lowercase
 * hexadecimal digest of the password's UTF-8 bytes, which is 64 characters in each expected value.
 * decodeBase64 must turn an encoded connection line into its plain text. Each _data slot declares
 * the columns and rows, and QtTest runs the paired slot once per row; that slot fetches both
 * columns and compares.
 */
#include "accounts/memberdb.h"
#include "accounts/passwordhash.h"

#include <QTest>

class PasswordHashTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hashIsLowercaseHexSha256OfUtf8_data();
    void hashIsLowercaseHexSha256OfUtf8();
    void connectionLinesDecode_data();
    void connectionLinesDecode();
};

void PasswordHashTest::hashIsLowercaseHexSha256OfUtf8_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("hash");
    // A null QString is expected to hash the same as zero bytes of input.
    QTest::newRow("empty text")
        << QString() << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("ascii") << "abc"
                           << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    QTest::newRow("hangul") << QStringLiteral("한글")
                            << "bd87f9bb68b67d2fa1cb82b6751820e946d5b1316d25d5fd96512fb4be44a2a8";
    QTest::newRow("latin-1 letter")
        << QStringLiteral("café") << "850f7dc43910ff890f8879c0ed26fe697c93a067ad93a7d50f466a7028a9bf4e";
    // Blanks count as part of the password: this row and the next differ only by them and expect
    // different hashes, so nothing is trimmed before hashing.
    QTest::newRow("surrounding spaces kept")
        << " 1234 " << "8e591a7be5cda468d5d5e4fed133bc38d68ce43e4695191a559325fe699f9bab";
    QTest::newRow("without the spaces")
        << "1234" << "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4";
}

void PasswordHashTest::hashIsLowercaseHexSha256OfUtf8()
{
    QFETCH(QString, password);
    QFETCH(QString, hash);
    QCOMPARE(qv::hashPassword(password), hash);
}

void PasswordHashTest::connectionLinesDecode_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("padded") << "RGF0YWJhc2U9Q3VzdG9tZXJEQg==" << "Database=CustomerDB";
    QTest::newRow("no padding needed") << "UG9ydD0zMzA2" << "Port=3306";
    // The CR LF in the middle of the encoded text is skipped rather than decoded or treated as an
    // error.
    QTest::newRow("line break inside skipped") << "VXNlcl9O\r\nYW1lPXJvb3Q=" << "User_Name=root";
    QTest::newRow("empty") << "" << "";
}

void PasswordHashTest::connectionLinesDecode()
{
    QFETCH(QString, line);
    QFETCH(QString, decoded);
    QCOMPARE(qv::decodeBase64(line), decoded);
}

QTEST_GUILESS_MAIN(PasswordHashTest)
#include "tst_passwordhash.moc"
