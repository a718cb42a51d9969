/*
 * Exercises qv::readProfileString, writeProfileString and deleteProfileKey on an INI-style file
 * named settings.ini in a temporary directory. Each test writes raw bytes with qvtest::writeFile
 * and calls one of the three functions. It then compares the file's bytes through readFile and the
 * read-back value through readProfileString. The rows fix how sections and keys are matched, how
 * quotes, blanks and line ends are handled, how 8-bit, UTF-8-signed and byte-order-marked UTF-16
 * files keep their encoding, and which qv::Error a write raises when the path cannot hold a file.
 */
#include "platform/errors.h"
#include "platform/privateprofile.h"
#include "testenv.h"

#include <QTemporaryDir>
#include <QTest>

using qvtest::readFile;
using qvtest::utf16;
using qvtest::writeFile;

namespace
{

// Byte-order marks handed to qvtest::utf16 to choose a little- or big-endian file; where a mark
// column is empty the file is written as UTF-8 instead.
const QByteArray kLittleEndianMark("\xFF\xFE");
const QByteArray kBigEndianMark("\xFE\xFF");

} // namespace

class PrivateProfileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init before each row of each test, so a temporary directory that could not be
    // created fails every row before it touches a path.
    void init() { QVERIFY(m_dir.isValid()); }
    void readsValueOrFallback_data();
    void readsValueOrFallback();
    void writeChangesOnlyThatKey_data();
    void writeChangesOnlyThatKey();
    void valueEndsAtItsFirstLineBreak_data();
    void valueEndsAtItsFirstLineBreak();
    void deleteRemovesOnlyTheKeyLine();
    void utf16FileIsEditedInUtf16_data();
    void utf16FileIsEditedInUtf16();
    void everyOtherLineKeepsItsBytesAndLineEnd_data();
    void everyOtherLineKeepsItsBytesAndLineEnd();
    void unwritablePlaceRaisesWithFullPath_data();
    void unwritablePlaceRaisesWithFullPath();

private:
    // Every test uses this one path, and m_dir lives as long as the test object, so files left by
    // one row are still there for the next unless a test removes or overwrites them.
    QString path() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    QTemporaryDir m_dir;
};

void PrivateProfileTest::readsValueOrFallback_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QString>("value");
    // This works as a missing-file case only because it is the first row of the first test, before
    // anything has written settings.ini.
    QTest::newRow("no file") << QByteArray() << "none";
    QTest::newRow("no section") << QByteArray("[Other]\nUserID=x\n") << "none";
    QTest::newRow("no key") << QByteArray("[UserSettings]\nName=x\n") << "none";
    // A key that is present with nothing after = yields an empty string, not the fallback.
    QTest::newRow("empty value") << QByteArray("[UserSettings]\nUserID=\n") << "";
    QTest::newRow("plain") << QByteArray("[UserSettings]\r\nUserID=kim01\r\n") << "kim01";
    QTest::newRow("names ignore case, blanks trimmed")
        << QByteArray("[usersettings]\n  userid =  kim01  \n") << "kim01";
    // The search for the key stops at the next section header.
    QTest::newRow("key of a later section not taken")
        << QByteArray("[UserSettings]\nA=1\n[Next]\nUserID=no\n") << "none";
    QTest::newRow("utf-8 value") << QByteArray("[UserSettings]\nUserID=caf\xC3\xA9\n")
                                 << QStringLiteral("café");
    // The UserID under [Other] is passed over, and the double quotes around the trimmed value are
    // stripped.
    QTest::newRow("utf-16le") << utf16(kLittleEndianMark,
                                       "[Other]\r\nUserID=x\r\n"
                                       "[usersettings]\r\n userid = \"김01\" \r\n")
                              << QStringLiteral("김01");
    QTest::newRow("utf-16be") << utf16(kBigEndianMark, "[UserSettings]\nUserID=kim01\n") << "kim01";
    QTest::newRow("utf-16 without the key")
        << utf16(kBigEndianMark, "[UserSettings]\nA=1\n") << "none";
    QTest::newRow("lone CR ends a line") << QByteArray("[UserSettings]\rUserID=kim01\r") << "kim01";
    QTest::newRow("; and # inside a value are text")
        << QByteArray("[UserSettings]\nUserID=a;b #c\n") << "a;b #c";
    QTest::newRow("single quotes removed")
        << QByteArray("[UserSettings]\nUserID='kim01'\n") << "kim01";
    // Quotes are removed only as a matched pair; a lone opening quote stays part of the value.
    QTest::newRow("quote never closed kept")
        << QByteArray("[UserSettings]\nUserID=\"kim01\n") << "\"kim01";
    QTest::newRow("indented section") << QByteArray("  [UserSettings]\nUserID=kim01\n") << "kim01";
    QTest::newRow("blanks inside the brackets")
        << QByteArray("[ UserSettings ]\nUserID=kim01\n") << "kim01";
    // Everything after the first ] on a header line is ignored, so the name here is just
    // UserSettings.
    QTest::newRow("section name ends at the first ]")
        << QByteArray("[UserSettings] ; [x]\nUserID=kim01\n") << "kim01";
    // A U+FEFF that starts a line other than the first is skipped before the line is parsed, in
    // both encodings.
    QTest::newRow("U+FEFF starting a later line, UTF-8")
        << QByteArray("\n\xEF\xBB\xBF[UserSettings]\nUserID=a\n") << "a";
    QTest::newRow("U+FEFF starting a later line, UTF-16")
        << utf16(kLittleEndianMark, QStringLiteral("\n\uFEFF[UserSettings]\nUserID=a\n")) << "a";
}

void PrivateProfileTest::readsValueOrFallback()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, value);
    if (!content.isEmpty()) {
        writeFile(path(), content);
    }
    // The fourth argument is returned when the file, the section or the key is missing.
    QCOMPARE(qv::readProfileString(path(), "UserSettings", "UserID", "none"), value);
}

void PrivateProfileTest::writeChangesOnlyThatKey_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<QByteArray>("after");
    // With no existing file to follow, the new file gets LF line ends.
    QTest::newRow("new file") << QByteArray() << QByteArray("[UserSettings]\nUserID=kim01\n");
    QTest::newRow("replaces in place, keeps the rest and CR LF")
        << QByteArray("; kept\r\n[Window]\r\nLeft=10\r\n\r\n[UserSettings]\r\nUserID=old\r\n"
                      "Theme=dark\r\n")
        << QByteArray("; kept\r\n[Window]\r\nLeft=10\r\n\r\n[UserSettings]\r\nUserID=kim01\r\n"
                      "Theme=dark\r\n");
    QTest::newRow("adds the key at the end of its section")
        << QByteArray("[UserSettings]\nTheme=dark\n\n[Window]\nLeft=10\n")
        << QByteArray("[UserSettings]\nTheme=dark\nUserID=kim01\n\n[Window]\nLeft=10\n");
    // The bare last line gains the file's only line end, LF, before the new section is appended.
    QTest::newRow("adds the section after the others")
        << QByteArray("[Window]\nLeft=10")
        << QByteArray("[Window]\nLeft=10\n[UserSettings]\nUserID=kim01\n");
    // The UTF-8 signature at the start of the file survives the rewrite.
    QTest::newRow("keeps the UTF-8 signature")
        << QByteArray("\xEF\xBB\xBF[UserSettings]\r\nUserID=old\r\n")
        << QByteArray("\xEF\xBB\xBF[UserSettings]\r\nUserID=kim01\r\n");
    // "김=홍" in CP949: not UTF-8, and kept byte for byte.
    QTest::newRow("keeps lines in a legacy code page")
        << QByteArray("[UserSettings]\n\xB1\xE8=\xC8\xAB\nUserID=old\n")
        << QByteArray("[UserSettings]\n\xB1\xE8=\xC8\xAB\nUserID=kim01\n");
}

void PrivateProfileTest::writeChangesOnlyThatKey()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // Rows share the path, so the previous row's file is removed before this row's starting bytes
    // are written.
    QFile::remove(path());
    if (!before.isEmpty()) {
        writeFile(path(), before);
    }
    qv::writeProfileString(path(), "UserSettings", "UserID", "kim01");
    QCOMPARE(readFile(path()), after);
    // Called without a fallback argument; the written value must read back.
    QCOMPARE(qv::readProfileString(path(), "UserSettings", "UserID"), QStringLiteral("kim01"));
}

void PrivateProfileTest::valueEndsAtItsFirstLineBreak_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    // Only the text before the first CR or LF is stored, so a value cannot add lines, sections or
    // keys to the file.
    QTest::newRow("LF adding a section") << "ab\n[UserSettings]\nUserID=zz"
                                         << "ab";
    QTest::newRow("CR LF") << "ab\r\nX=1"
                           << "ab";
    QTest::newRow("CR alone") << "ab\rX=1"
                              << "ab";
    // A leading break leaves an empty value, but the key line is still written.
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
    // Every row starts from the same two-line file, which has no UserSettings section.
    writeFile(path(), "[Window]\nLeft=10\n");
    qv::writeProfileString(path(), "UserSettings", "UserID", value);
    QCOMPARE(readFile(path()),
             "[Window]\nLeft=10\n[UserSettings]\nUserID=" + stored.toUtf8() + "\n");
    QCOMPARE(qv::readProfileString(path(), "UserSettings", "UserID", "none"),
             stored.isEmpty() ? QString() : stored);
}

void PrivateProfileTest::deleteRemovesOnlyTheKeyLine()
{
    // The UserID under [Window] has the same key name and must survive, showing that only the
    // named section is searched.
    writeFile(path(), "[UserSettings]\r\nUserID=kim01\r\nTheme=dark\r\n[Window]\r\nUserID=w\r\n");
    QVERIFY(qv::deleteProfileKey(path(), "UserSettings", "UserID"));
    QCOMPARE(readFile(path()),
             QByteArray("[UserSettings]\r\nTheme=dark\r\n[Window]\r\nUserID=w\r\n"));

    writeFile(path(), "[UserSettings]\nUserID=kim01\n");
    QVERIFY(qv::deleteProfileKey(path(), "UserSettings", "UserID"));
    // The section header stays even after its last key is gone.
    QCOMPARE(readFile(path()), QByteArray("[UserSettings]\n"));
    QCOMPARE(qv::readProfileString(path(), "UserSettings", "UserID", "none"),
             QStringLiteral("none"));

    // A last line without a line break: the blank line before it stays.
    writeFile(path(), "[UserSettings]\n\nUserID=kim01");
    QVERIFY(qv::deleteProfileKey(path(), "UserSettings", "UserID"));
    QCOMPARE(readFile(path()), QByteArray("[UserSettings]\n\n"));

    // Deleting from a missing file still reports success and must not create the file.
    QFile::remove(path());
    QVERIFY(qv::deleteProfileKey(path(), "UserSettings", "UserID"));
    QVERIFY(!QFile::exists(path()));
}

void PrivateProfileTest::utf16FileIsEditedInUtf16_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("remove"); // else UserID is set to "kim01"
    QTest::addColumn<QString>("after");
    QTest::addColumn<QByteArray>("oddByte"); // after the code units, before and after

    // A character beyond U+FFFF (a surrogate pair) and two unpaired surrogates.
    const QString odd = QStringLiteral("; 𝄞 ") + QChar(0xD800) + QLatin1Char('x') + QChar(0xDC01);
    // Each case runs once per byte order, with le or be prefixed to the row name.
    for (const QByteArray &mark : {kLittleEndianMark, kBigEndianMark}) {
        const char *order = mark == kLittleEndianMark ? "le" : "be";
        QTest::addRow("%s: key replaced, the rest and CR LF kept", order)
            << mark
            << QStringLiteral(
                   "; 설정\r\n[Window]\r\nLeft=10\r\n\r\n[UserSettings]\r\nUserID=old\r\n"
                   "Theme=dark\r\n")
            << false
            << QStringLiteral(
                   "; 설정\r\n[Window]\r\nLeft=10\r\n\r\n[UserSettings]\r\nUserID=kim01\r\n"
                   "Theme=dark\r\n")
            << QByteArray();
        QTest::addRow("%s: key added to its section", order)
            << mark << QStringLiteral("[UserSettings]\nTheme=dark\n\n[Window]\nLeft=10\n") << false
            << QStringLiteral("[UserSettings]\nTheme=dark\nUserID=kim01\n\n[Window]\nLeft=10\n")
            << QByteArray();
        QTest::addRow("%s: section added", order)
            << mark << QStringLiteral("[Window]\nLeft=10") << false
            << QStringLiteral("[Window]\nLeft=10\n[UserSettings]\n"
                              "UserID=kim01\n")
            << QByteArray();
        // As the row name says, the starting file holds only the mark; the section and key are
        // then written in the same byte order.
        QTest::addRow("%s: mark alone", order)
            << mark << QString() << false << QStringLiteral("[UserSettings]\nUserID=kim01\n")
            << QByteArray();
        QTest::addRow("%s: key removed", order)
            << mark << QStringLiteral("[UserSettings]\r\nUserID=kim01\r\nTheme=dark\r\n[W]\r\n")
            << true << QStringLiteral("[UserSettings]\r\nTheme=dark\r\n[W]\r\n") << QByteArray();
        // The old value holds the odd text and is replaced whole, while the comment line's
        // surrogates, paired and unpaired, come back unchanged.
        QTest::addRow("%s: unpaired surrogates kept", order)
            << mark << odd + QStringLiteral("\n[UserSettings]\nUserID=") + odd + QLatin1Char('\n')
            << false << odd + QStringLiteral("\n[UserSettings]\nUserID=kim01\n") << QByteArray();
        // The extra byte after the last whole code unit is not read as a line end: the new section
        // goes before it, and it stays the file's last byte.
        QTest::addRow("%s: odd last byte kept last", order)
            << mark << QStringLiteral("[Window]\nLeft=10\n") << false
            << QStringLiteral("[Window]\nLeft=10\n[UserSettings]\nUserID=kim01\n")
            << QByteArray("\x0A");
        // The same holds on removal: the code units change, and the trailing byte does not.
        QTest::addRow("%s: odd last byte kept on removal", order)
            << mark << QStringLiteral("[UserSettings]\nUserID=kim01\nA=1") << true
            << QStringLiteral("[UserSettings]\nA=1") << QByteArray("\xD8");
    }
}

// The whole file stays UTF-16 in its byte order: no 8-bit line is added and no
// line of another encoding is left behind.
void PrivateProfileTest::utf16FileIsEditedInUtf16()
{
    QFETCH(QByteArray, mark);
    QFETCH(QString, before);
    QFETCH(bool, remove);
    QFETCH(QString, after);
    QFETCH(QByteArray, oddByte);
    // oddByte is appended after the encoded text, so a non-empty one makes the file length odd.
    writeFile(path(), utf16(mark, before) + oddByte);
    if (remove) {
        QVERIFY(qv::deleteProfileKey(path(), "UserSettings", "UserID"));
    } else {
        qv::writeProfileString(path(), "UserSettings", "UserID", "kim01");
    }
    QCOMPARE(readFile(path()), utf16(mark, after) + oddByte);
    // The edited file must still parse as UTF-16 for this read to see the change.
    QCOMPARE(qv::readProfileString(path(), "UserSettings", "UserID", "none"),
             remove ? QStringLiteral("none") : QStringLiteral("kim01"));
}

void PrivateProfileTest::everyOtherLineKeepsItsBytesAndLineEnd_data()
{
    QTest::addColumn<QByteArray>("mark"); // empty: an 8-bit file
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("remove"); // else UserID is set to "kim01"
    QTest::addColumn<QString>("after");

    // The cases fix these line-end rules. A replaced line keeps its own end, and a removed line
    // takes its end with it. An added key goes after the section's last non-blank line and takes
    // that line's end. If that line has none, the key takes the file's most used end: the first
    // seen on a tie, or LF when the file has none; the bare line gets the same end. When a removal
    // would leave a lone CR just before an LF, the CR is written as CR LF so the two lines do not
    // merge.
    const struct {
        const char *name;
        const char *before;
        bool remove;
        const char *after;
    } cases[] = {
        {"replaced line keeps its LF among CR LF lines",
         "; x\r\n[A]\nB=1\r\n[UserSettings]\r\nUserID=old\nTheme=dark\r\n", false,
         "; x\r\n[A]\nB=1\r\n[UserSettings]\r\nUserID=kim01\nTheme=dark\r\n"},
        {"lone CR kept as a line end", "[UserSettings]\rUserID=old\r\nB=1\r", false,
         "[UserSettings]\rUserID=kim01\r\nB=1\r"},
        {"replaced last line stays without a line end", "[UserSettings]\r\nUserID=old", false,
         "[UserSettings]\r\nUserID=kim01"},
        {"added line takes the line end of the line before",
         "[UserSettings]\r\nTheme=dark\n\r\n[W]\n", false,
         "[UserSettings]\r\nTheme=dark\nUserID=kim01\n\r\n[W]\n"},
        {"last line without a line end gets the most used one",
         "[W]\r\nA=1\r\nB=2\r\n[UserSettings]\nTheme=dark", false,
         "[W]\r\nA=1\r\nB=2\r\n[UserSettings]\nTheme=dark\r\nUserID=kim01\r\n"},
        {"added key leaves a last line without a line end as it is",
         "[UserSettings]\nTheme=dark\n[W]\nB=2", false,
         "[UserSettings]\nTheme=dark\nUserID=kim01\n[W]\nB=2"},
        {"added section after a last line without a line end", "[W]\rA=1\rB=2\nC=3", false,
         "[W]\rA=1\rB=2\nC=3\r[UserSettings]\rUserID=kim01\r"},
        {"added key on a tie of line ends takes the first seen",
         "[UserSettings]\r\nA=1\nTheme=dark", false,
         "[UserSettings]\r\nA=1\nTheme=dark\r\nUserID=kim01\r\n"},
        {"added key in a file without any line end takes LF", "[UserSettings]", false,
         "[UserSettings]\nUserID=kim01\n"},
        {"added key goes before a line of blanks", "[UserSettings]\r\nTheme=dark\r\n  \n[W]\n",
         false, "[UserSettings]\r\nTheme=dark\r\nUserID=kim01\r\n  \n[W]\n"},
        {"section line starting with U+FEFF", "\n\xEF\xBB\xBF[UserSettings]\nUserID=old\n", false,
         "\n\xEF\xBB\xBF[UserSettings]\nUserID=kim01\n"},
        {"removed between a lone CR and a blank LF line: the CR becomes CR LF",
         "[UserSettings]\rUserID=old\r\n\nB=1\n", true, "[UserSettings]\r\n\nB=1\n"},
        {"removed between a blank lone-CR line and a blank LF line: no lines join",
         "[UserSettings]\r\rUserID=old\n\n", true, "[UserSettings]\r\r\n\n"},
        {"removed line takes its own line end", "[UserSettings]\nUserID=old\r\nTheme=dark\r", true,
         "[UserSettings]\nTheme=dark\r"},
    };
    // Every case runs three times, as UTF-8 bytes with no mark and as UTF-16 in each byte order,
    // since the rules must not depend on the encoding.
    for (const QByteArray &mark : {QByteArray(), kLittleEndianMark, kBigEndianMark}) {
        const char *kind = mark.isEmpty() ? "8-bit" : mark == kLittleEndianMark ? "le" : "be";
        for (const auto &c : cases) {
            QTest::addRow("%s: %s", kind, c.name)
                << mark << QString::fromUtf8(c.before) << c.remove << QString::fromUtf8(c.after);
        }
    }
}

// Only the key's own line changes; a mixed file is not made uniform.
void PrivateProfileTest::everyOtherLineKeepsItsBytesAndLineEnd()
{
    QFETCH(QByteArray, mark);
    QFETCH(QString, before);
    QFETCH(bool, remove);
    QFETCH(QString, after);
    // Turns a case's text into file bytes for the current encoding; used for both the starting
    // file and the expected result.
    const auto bytes = [&](const QString &text) {
        return mark.isEmpty() ? text.toUtf8() : utf16(mark, text);
    };
    writeFile(path(), bytes(before));
    if (remove) {
        QVERIFY(qv::deleteProfileKey(path(), "UserSettings", "UserID"));
    } else {
        qv::writeProfileString(path(), "UserSettings", "UserID", "kim01");
    }
    QCOMPARE(readFile(path()), bytes(after));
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
    // Set up on every row: a folder named settings.ini and a plain file named plain, so two of the
    // targets find the wrong kind of entry in the way.
    QDir(m_dir.path()).mkpath("asdir/settings.ini");
    writeFile(m_dir.filePath("plain"), "x");
    try {
        qv::writeProfileString(target, "UserSettings", "UserID", "kim01");
        // Reached only if writeProfileString returned instead of throwing.
        QFAIL("no error raised");
    } catch (const qv::Error &e) {
        // The message carries the target exactly as passed, which here is the full path inside
        // m_dir.
        QCOMPARE(e.message(), QStringLiteral("Unable to write to ") + target);
    }
}

QTEST_GUILESS_MAIN(PrivateProfileTest)
#include "tst_privateprofile.moc"
