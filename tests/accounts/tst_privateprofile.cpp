#include "platform/errors.h"
#include "platform/privateprofile.h"
#include "testenv.h"

#include <QTemporaryDir>
#include <QTest>

using qvtest::readFile;
using qvtest::writeFile;

class PrivateProfileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }
    void readsValueOrFallback_data();
    void readsValueOrFallback();
    void writeChangesOnlyThatKey_data();
    void writeChangesOnlyThatKey();
    void valueEndsAtItsFirstLineBreak_data();
    void valueEndsAtItsFirstLineBreak();
    void deleteRemovesOnlyTheKeyLine();
    void unwritablePlaceRaisesWithFullPath_data();
    void unwritablePlaceRaisesWithFullPath();

private:
    QString path() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    QTemporaryDir m_dir;
};

void PrivateProfileTest::readsValueOrFallback_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QString>("value");
    QTest::newRow("no file") << QByteArray() << "none";
    QTest::newRow("no section") << QByteArray("[Other]\nUserID=x\n") << "none";
    QTest::newRow("no key") << QByteArray("[UserSettings]\nName=x\n") << "none";
    QTest::newRow("empty value") << QByteArray("[UserSettings]\nUserID=\n") << "";
    QTest::newRow("plain") << QByteArray("[UserSettings]\r\nUserID=kim01\r\n") << "kim01";
    QTest::newRow("names ignore case, blanks trimmed")
        << QByteArray("[usersettings]\n  userid =  kim01  \n") << "kim01";
    QTest::newRow("key of a later section not taken")
        << QByteArray("[UserSettings]\nA=1\n[Next]\nUserID=no\n") << "none";
    QTest::newRow("utf-8 value") << QByteArray("[UserSettings]\nUserID=caf\xC3\xA9\n")
                                 << QStringLiteral("café");
}

void PrivateProfileTest::readsValueOrFallback()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, value);
    if (!content.isEmpty()) {
        writeFile(path(), content);
    }
    QCOMPARE(qv::readProfileString(path(), "UserSettings", "UserID", "none"), value);
}

void PrivateProfileTest::writeChangesOnlyThatKey_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new file") << QByteArray() << QByteArray("[UserSettings]\nUserID=kim01\n");
    QTest::newRow("replaces in place, keeps the rest and CR LF")
        << QByteArray("; kept\r\n[Window]\r\nLeft=10\r\n\r\n[UserSettings]\r\nUserID=old\r\n"
                      "Theme=dark\r\n")
        << QByteArray("; kept\r\n[Window]\r\nLeft=10\r\n\r\n[UserSettings]\r\nUserID=kim01\r\n"
                      "Theme=dark\r\n");
    QTest::newRow("adds the key at the end of its section")
        << QByteArray("[UserSettings]\nTheme=dark\n\n[Window]\nLeft=10\n")
        << QByteArray("[UserSettings]\nTheme=dark\nUserID=kim01\n\n[Window]\nLeft=10\n");
    QTest::newRow("adds the section after the others")
        << QByteArray("[Window]\nLeft=10")
        << QByteArray("[Window]\nLeft=10\n[UserSettings]\nUserID=kim01\n");
    // "김=홍" in CP949: not UTF-8, and kept byte for byte.
    QTest::newRow("keeps lines in a legacy code page")
        << QByteArray("[UserSettings]\n\xB1\xE8=\xC8\xAB\nUserID=old\n")
        << QByteArray("[UserSettings]\n\xB1\xE8=\xC8\xAB\nUserID=kim01\n");
}

void PrivateProfileTest::writeChangesOnlyThatKey()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFile::remove(path());
    if (!before.isEmpty()) {
        writeFile(path(), before);
    }
    qv::writeProfileString(path(), "UserSettings", "UserID", "kim01");
    QCOMPARE(readFile(path()), after);
    QCOMPARE(qv::readProfileString(path(), "UserSettings", "UserID"), QStringLiteral("kim01"));
}

void PrivateProfileTest::valueEndsAtItsFirstLineBreak_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    QTest::newRow("LF adding a section") << "ab\n[UserSettings]\nUserID=zz"
                                         << "ab";
    QTest::newRow("CR LF") << "ab\r\nX=1"
                           << "ab";
    QTest::newRow("CR alone") << "ab\rX=1"
                              << "ab";
    QTest::newRow("break first") << "\n[Other]"
                                 << "";
    QTest::newRow("no break") << "kim01"
                              << "kim01";
}

// The whole file stays one section with one key, whatever the value held.
void PrivateProfileTest::valueEndsAtItsFirstLineBreak()
{
    QFETCH(QString, value);
    QFETCH(QString, stored);
    writeFile(path(), "[Window]\nLeft=10\n");
    qv::writeProfileString(path(), "UserSettings", "UserID", value);
    QCOMPARE(readFile(path()),
             "[Window]\nLeft=10\n[UserSettings]\nUserID=" + stored.toUtf8() + "\n");
    QCOMPARE(qv::readProfileString(path(), "UserSettings", "UserID", "none"),
             stored.isEmpty() ? QString() : stored);
}

void PrivateProfileTest::deleteRemovesOnlyTheKeyLine()
{
    writeFile(path(), "[UserSettings]\r\nUserID=kim01\r\nTheme=dark\r\n[Window]\r\nUserID=w\r\n");
    QVERIFY(qv::deleteProfileKey(path(), "UserSettings", "UserID"));
    QCOMPARE(readFile(path()),
             QByteArray("[UserSettings]\r\nTheme=dark\r\n[Window]\r\nUserID=w\r\n"));

    writeFile(path(), "[UserSettings]\nUserID=kim01\n");
    QVERIFY(qv::deleteProfileKey(path(), "UserSettings", "UserID"));
    QCOMPARE(readFile(path()), QByteArray("[UserSettings]\n"));
    QCOMPARE(qv::readProfileString(path(), "UserSettings", "UserID", "none"),
             QStringLiteral("none"));

    // A last line without a line break: the blank line before it stays.
    writeFile(path(), "[UserSettings]\n\nUserID=kim01");
    QVERIFY(qv::deleteProfileKey(path(), "UserSettings", "UserID"));
    QCOMPARE(readFile(path()), QByteArray("[UserSettings]\n\n"));

    QFile::remove(path());
    QVERIFY(qv::deleteProfileKey(path(), "UserSettings", "UserID"));
    QVERIFY(!QFile::exists(path()));
}

void PrivateProfileTest::unwritablePlaceRaisesWithFullPath_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("folder missing") << m_dir.filePath("missing/settings.ini");
    QTest::newRow("a folder in the file's place") << m_dir.filePath("asdir/settings.ini");
    QTest::newRow("a file in the folder's place") << m_dir.filePath("plain/settings.ini");
}

void PrivateProfileTest::unwritablePlaceRaisesWithFullPath()
{
    QFETCH(QString, target);
    QDir(m_dir.path()).mkpath("asdir/settings.ini");
    writeFile(m_dir.filePath("plain"), "x");
    try {
        qv::writeProfileString(target, "UserSettings", "UserID", "kim01");
        QFAIL("no error raised");
    } catch (const qv::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Unable to write to ") + target);
    }
}

QTEST_GUILESS_MAIN(PrivateProfileTest)
#include "tst_privateprofile.moc"
