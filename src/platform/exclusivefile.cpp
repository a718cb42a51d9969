#include "exclusivefile.h"

#include "errors.h"

#include <QStringEncoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv
{

namespace
{

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0) {
            ::close(m_fd); // also releases the lock
        }
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void raiseOpen(const QString &path, int err)
{
    if (err == EWOULDBLOCK) {
        raise(QStringLiteral("Cannot open file \"%1\". The process cannot access the file "
                             "because it is being used by another process")
                  .arg(path));
    }
    raise(QStringLiteral("Cannot open file \"%1\". %2")
              .arg(path, QString::fromLocal8Bit(std::strerror(err))));
}

// The path as QFile::encodeName codes it, written into storage the thread
// keeps: a day's loading opens hundreds of files. Valid until the next call
// on this thread.
const char *nativePath(const QString &path)
{
    thread_local QStringEncoder encoder(QStringEncoder::System, QStringEncoder::Flag::Stateless);
    thread_local QByteArray buffer;
    buffer.resize(encoder.requiredSpace(path.size()) + 1);
    char *end = encoder.appendToBuffer(buffer.data(), path);
    *end = '\0';
    return buffer.constData();
}

int openLocked(const QString &path, int flags, int &err)
{
    int fd = ::open(nativePath(path), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        err = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QByteArray readFileExclusive(const QString &path)
{
    QByteArray bytes;
    readFileExclusive(path, bytes);
    return bytes;
}

void readFileExclusive(const QString &path, QByteArray &bytes)
{
    int err = 0;
    Fd fd(openLocked(path, O_RDONLY, err));
    if (fd.get() < 0) {
        raiseOpen(path, err);
    }
    // Storage kept from an earlier file is read into as it is: a file that
    // leaves part of it empty was read whole (a regular file reads short only
    // at its end), so the size is asked for only when the storage is full.
    bytes.resize(bytes.capacity());
    qsizetype got = 0;
    bool sized = false;
    for (;;) {
        if (got == bytes.size()) {
            if (sized) {
                break;
            }
            struct stat st {
            };
            if (::fstat(fd.get(), &st) != 0) {
                raiseOpen(path, errno);
            }
            if (S_ISDIR(st.st_mode)) {
                raiseOpen(path, EISDIR);
            }
            sized = true;
            if (qsizetype(st.st_size) <= got) {
                break;
            }
            bytes.resize(qsizetype(st.st_size));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EISDIR) {
                raiseOpen(path, EISDIR);
            }
            raise(QStringLiteral("Read error on \"%1\": %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (n == 0) {
            break; // the end, or the file shrank meanwhile
        }
        got += n;
        if (!sized && got < bytes.size()) {
            break;
        }
    }
    bytes.truncate(got);
}

void writeFileExclusive(const QString &path, QByteArrayView bytes)
{
    int err = 0;
    // Lock before truncating, so a file that another holder uses is not emptied.
    Fd fd(openLocked(path, O_WRONLY | O_CREAT, err));
    if (fd.get() < 0) {
        raiseOpen(path, err);
    }
    if (::ftruncate(fd.get(), 0) != 0) {
        raiseOpen(path, errno);
    }
    qsizetype put = 0;
    while (put < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + put, size_t(bytes.size() - put));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            raise(QStringLiteral("Write error on \"%1\": %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        put += n;
    }
}

bool canOpenExclusive(const QString &path)
{
    int err = 0;
    const Fd fd(openLocked(path, O_RDONLY, err));
    if (fd.get() < 0) {
        return false;
    }
    // A folder opens for reading here, but is no file to read.
    struct stat st {
    };
    return ::fstat(fd.get(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace qv
