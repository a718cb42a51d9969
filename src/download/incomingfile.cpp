#include "incomingfile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv
{

StoreFolder::StoreFolder(const QString &folder)
{
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1); // with a trailing '/' the open below would follow a link
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 && errno == ENOENT && !QDir().mkpath(path)) {
        return;
    }
    m_fd = ::open(native.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

StoreFolder::~StoreFolder()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

IncomingFile::IncomingFile(const StoreFolder &folder, const QString &name)
    : m_dirFd(folder.fd()), m_name(QFile::encodeName(name))
{
    // A hidden name of its own, never a data file's: a leftover after a crash is
    // neither taken for a data file nor kept past the deletion at close.
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_tempName = ".incoming-" +
                     QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".part";
        m_fd = ::openat(m_dirFd, m_tempName.constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (m_fd < 0) {
        m_tempName.clear(); // nothing of ours to remove
        fail(errno);
    }
}

IncomingFile::~IncomingFile()
{
    discard();
}

void IncomingFile::fail(int error)
{
    if (m_error.isEmpty()) {
        m_error = qt_error_string(error);
    }
    discard();
}

void IncomingFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempName.isEmpty()) {
        ::unlinkat(m_dirFd, m_tempName.constData(), 0);
        m_tempName.clear();
    }
}

void IncomingFile::write(const char *data, qsizetype size)
{
    // A full disk often takes part of a chunk first and fails only at the
    // next call, so every count is checked and the rest written again.
    while (m_fd >= 0 && size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            return;
        }
        data += n;
        size -= n;
    }
}

bool IncomingFile::renameOverName()
{
    if (::renameat(m_dirFd, m_tempName.constData(), m_dirFd, m_name.constData()) == 0) {
        return true;
    }
    int error = errno;
    if (error == EISDIR) {
        // A folder under the file's name: the rename cannot replace it. An
        // empty one holds nothing and goes; one with contents stays as it is.
        if (::unlinkat(m_dirFd, m_name.constData(), AT_REMOVEDIR) == 0) {
            return ::renameat(m_dirFd, m_tempName.constData(), m_dirFd, m_name.constData()) == 0;
        }
        error = errno == ENOTEMPTY || errno == EEXIST ? EISDIR : errno;
        m_nameHeldByFolder = true;
    } else {
        // A folder the rename may not touch (no permission, immutable) holds
        // the name as well; its own reason is the one reported.
        struct stat st;
        m_nameHeldByFolder =
            ::fstatat(m_dirFd, m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode);
    }
    errno = error;
    return false;
}

bool IncomingFile::commit()
{
    if (failed()) {
        return false;
    }
    // No disk sync: it would hold the window thread on the disk for every
    // file. The rename follows the last successful write, so however the
    // program stops, the kernel still writes what it was given and the final
    // name never holds a short file. Only a crash of the whole system before
    // the pages reach the disk could leave one. The files are copies of the
    // server's for one day, deleted when the analysis window closes and fetched
    // again by a run that finds them missing; that rare case is not worth a
    // sync per file.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        fail(errno);
        return false;
    }
    if (!renameOverName()) {
        fail(errno);
        return false;
    }
    m_tempName.clear();
    return true;
}

} // namespace qv
