/*
 * Checks qv::deleteAllFilesInDirectory, which deletes the regular files directly inside one folder
 * and reports each step as a text line through a callback. It also checks the two lock helpers it
 * relies on, isFileLocked and tryCloseFile. The local sweep helper gathers those lines so each
 * test can compare them exactly. The cases cover plain, read-only, nested and linked entries, a
 * file held under an exclusive flock by another descriptor, and a folder that does not exist.
 */
#include "download/filesweep.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class FileSweepTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deletesEveryFileDirectlyInTheFolder();
    void fileInUseIsTriedToCloseThenDeleted();
    void missingFolderWritesOneErrorLine();
};

namespace
{

// Runs one sweep and returns every line it reported, in the order reported.
QStringList sweep(const QString &folder)
{
    QStringList lines;
    qv::deleteAllFilesInDirectory(folder, [&lines](const QString &line) { lines << line; });
    return lines;
}

} // namespace

void FileSweepTest::deletesEveryFileDirectlyInTheFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Data"));
    qvtest::writeFile(folder + QStringLiteral("/a.dat"), "a");
    qvtest::writeFile(folder + QStringLiteral("/b.dat"), "b");
    qvtest::writeFile(folder + QStringLiteral("/sub/c.dat"), "c");
    // Owner read only: a read-only file is still expected to be deleted, with the usual success
    // line.
    QFile::setPermissions(folder + QStringLiteral("/b.dat"), QFileDevice::ReadOwner);
    // A link is no data file: neither it nor the file it leads to is touched.
    const QString outside = dir.filePath(QStringLiteral("outside.dat"));
    qvtest::writeFile(outside, "outside");
    QFile::setPermissions(outside, QFileDevice::ReadOwner);
    QVERIFY(QFile::link(outside, folder + QStringLiteral("/link.dat")));

    QStringList lines = sweep(folder);
    // Sorted because the test does not rely on the order in which entries are visited.
    lines.sort();
    QCOMPARE(lines, (QStringList{folder + QStringLiteral("/a.dat 삭제 성공"),
                                 folder + QStringLiteral("/b.dat 삭제 성공")}));
    // Everything except the two plain files must remain: the subfolder with its own file and the
    // link itself.
    QCOMPARE(
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{QStringLiteral("link.dat"), QStringLiteral("sub")}));
    QVERIFY(QFile::exists(folder + QStringLiteral("/sub/c.dat")));
    // The link's read-only target keeps its permissions and content, so nothing was changed
    // through the link.
    QVERIFY(!(QFile::permissions(outside) & QFileDevice::WriteOwner));
    QCOMPARE(qvtest::readFile(outside), QByteArray("outside"));
}

void FileSweepTest::fileInUseIsTriedToCloseThenDeleted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("held.dat"));
    qvtest::writeFile(path, "held");
    const int holder = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    QVERIFY(holder >= 0);
    // Held with an exclusive, non-blocking flock on a descriptor this test owns until the end.
    QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);

    QVERIFY(qv::isFileLocked(path));
    qv::tryCloseFile(path); // closes only its own handle
    // The lock belongs to the test's descriptor, so it is still held after tryCloseFile.
    QVERIFY(qv::isFileLocked(path));

    // A held file gets an in-use line before its success line, and is removed even though the lock
    // stays.
    QCOMPARE(sweep(dir.path()), (QStringList{path + QStringLiteral(" 사용 중 -> 닫기 시도"),
                                             path + QStringLiteral(" 삭제 성공")}));
    QVERIFY(!QFile::exists(path));
    ::close(holder);
}

void FileSweepTest::missingFolderWritesOneErrorLine()
{
    QTemporaryDir dir;
    const QStringList lines = sweep(dir.filePath(QStringLiteral("absent")));
    QCOMPARE(lines.size(), 1);
    // QVERIFY2 prints the actual line if the error prefix is missing.
    QVERIFY2(lines[0].startsWith(QStringLiteral("오류 발생: ")), qPrintable(lines[0]));
}

QTEST_GUILESS_MAIN(FileSweepTest)
#include "tst_filesweep.moc"
