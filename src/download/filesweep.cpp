/*
 * Deletes the data files lying directly in one folder, reporting each step as a line through a
 * caller's callback. Each listed entry that passes isDataFile goes to deleteOne: a lock test, one
 * release attempt with a 100 ms pause, owner read and write permission added, then removal. A
 * failure on one file becomes a line and the sweep moves on; a missing folder ends it after one
 * line.
 */
#include "filesweep.h"

#include "minutefiles/datafolder.h"
#include "platform/errors.h"
#include "platform/exclusivefile.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qv {

bool isFileLocked(const QString &path)
{
    return !canOpenExclusive(path);
}

void tryCloseFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    // A file that cannot be opened is left as it is, with nothing reported.
    if (fd < 0) {
        return;
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    ::close(fd);
}

namespace {

void deleteOne(const QString &path, const std::function<void(const QString &)> &writeLine)
{
    if (isFileLocked(path)) {
        writeLine(path + QStringLiteral(" 사용 중 -> 닫기 시도"));
        tryCloseFile(path);
        QThread::msleep(100);
    }
    QFile file(path);
    // The nearest thing to "normal attributes" here: writable by its owner.
    file.setPermissions(file.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.remove()) {
        // The thrown failure reaches the caller's catch, which writes this path's failure line and
        // goes on to the next file.
        raise(file.errorString());
    }
    writeLine(path + QStringLiteral(" 삭제 성공"));
}

} // namespace

void deleteAllFilesInDirectory(const QString &folder,
                               const std::function<void(const QString &)> &writeLine)
{
    QStringList names;
    try {
        const QDir dir(folder);
        if (!dir.exists()) {
            raise(QStringLiteral("The folder \"%1\" was not found").arg(folder));
        }
        names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    } catch (const std::exception &e) {
        writeLine(QStringLiteral("오류 발생: ") + errorText(e));
        return;
    }
    for (const QString &name : names) {
        // Joins without doubling a slash: "Data/" and "Data" both give "Data/x.dat".
        const QString path = folder.endsWith(QLatin1Char('/'))
                                 ? QString(folder + name)
                                 : QString(folder + QLatin1Char('/') + name);
        // A link is never followed: neither its target's lock nor its mode is touched.
        if (!isDataFile(path)) {
            continue;
        }
        try {
            deleteOne(path, writeLine);
        } catch (const std::exception &e) {
            writeLine(path + QStringLiteral(" 삭제 실패: ") + errorText(e));
        }
    }
}

} // namespace qv
