#include "tcpclient.h"

#include "errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv
{

namespace
{

// A read that finds too few bytes waiting takes at least this much in.
constexpr qsizetype kRecvChunk = 16 * 1024;
// A write waiting for room takes in at most this much per wait, so a streaming
// peer cannot keep it in one pull.
constexpr qsizetype kPullLimit = 1024 * 1024;

QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

[[noreturn]] void raiseNotConnected()
{
    raise(QStringLiteral("Not connected."));
}

} // namespace

TcpClient::~TcpClient()
{
    disconnect();
}

void TcpClient::connectTo(const QString &host, quint16 port)
{
    QMutexLocker lock(&m_mutex);
    closeLocked();
    m_input.clear();
    m_inputPos = 0;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int rc = ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
    if (rc != 0) {
        raise(QStringLiteral("Could not connect to %1:%2: %3")
                  .arg(host)
                  .arg(port)
                  .arg(QString::fromLocal8Bit(::gai_strerror(rc))));
    }
    int lastError = ECONNREFUSED;
    for (addrinfo *a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int r;
        do {
            r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        } while (r != 0 && errno == EINTR);
        if (r == 0) {
            m_fd = fd;
            m_open = true;
            break;
        }
        lastError = errno;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (m_fd < 0) {
        raise(QStringLiteral("Could not connect to %1:%2: %3")
                  .arg(host)
                  .arg(port)
                  .arg(systemText(lastError)));
    }
}

void TcpClient::disconnect()
{
    QMutexLocker lock(&m_mutex);
    closeLocked();
    m_input.clear();
    m_inputPos = 0;
}

void TcpClient::closeLocked()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_open = false;
}

void TcpClient::markClosedLocked()
{
    // The descriptor stays until disconnect(), so a write waiting on it on the
    // window thread never sees it closed and its number reused.
    if (m_open) {
        ::shutdown(m_fd, SHUT_RDWR);
        m_open = false;
    }
}

ssize_t TcpClient::receiveLocked(qsizetype max, int flags)
{
    if (m_inputPos == m_input.size()) {
        dropConsumedLocked();
    } else if (m_inputPos > 0 && m_input.size() + max > m_input.capacity()) {
        compactLocked(); // rather than growing the buffer
    }
    const qsizetype old = m_input.size();
    m_input.resize(old + max);
    const ssize_t n = ::recv(m_fd, m_input.data() + old, size_t(max), flags);
    const int err = errno;
    m_input.resize(old + std::max<qsizetype>(n, 0));
    errno = err;
    return n;
}

void TcpClient::dropConsumedLocked()
{
    m_inputPos = 0;
    // Room that only a write waiting on a streaming peer needed goes back.
    if (m_input.capacity() > 2 * kInputBufferLimit) {
        m_input.clear();
    } else {
        m_input.resize(0);
    }
}

void TcpClient::compactLocked()
{
    const qsizetype rest = buffered();
    std::memmove(m_input.data(), m_input.constData() + m_inputPos, size_t(rest));
    m_input.resize(rest);
    m_inputPos = 0;
}

bool TcpClient::pullLocked(qsizetype limit)
{
    while (buffered() < limit) {
        // One call takes all the room; a short answer means the socket is
        // drained for now, so no second call is made just to hear EAGAIN.
        const qsizetype asked = limit - buffered();
        const ssize_t n = receiveLocked(asked, MSG_DONTWAIT);
        if (n > 0) {
            if (n < asked) {
                break;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        return false; // 0: the peer closed; otherwise the connection broke
    }
    return true;
}

bool TcpClient::connected()
{
    QMutexLocker lock(&m_mutex);
    // While received bytes wait the answer is True either way and the reader
    // takes in whatever follows them, so bytes are pulled here only when less
    // than half the limit waits: a poller's test tops the buffer up to about
    // one reply before the reply is read, and a test the reader makes inside
    // the reply takes nothing in (a pull there raced the peer's sending and
    // cost more than storing the file).
    if (m_open && buffered() < kInputBufferLimit / 2 && !pullLocked(kInputBufferLimit)) {
        markClosedLocked();
    }
    return m_open || buffered() > 0;
}

bool TcpClient::inputBufferIsEmpty() const
{
    QMutexLocker lock(&m_mutex);
    return buffered() == 0;
}

qsizetype TcpClient::bufferedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return buffered();
}

void TcpClient::write(QByteArrayView bytes)
{
    QMutexLocker lock(&m_mutex);
    qsizetype put = 0;
    bool peerClosed = false;
    while (put < bytes.size()) {
        if (!m_open) {
            raiseNotConnected();
        }
        const ssize_t n = ::send(m_fd, bytes.data() + put, size_t(bytes.size() - put),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            put += n;
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Wait for room without the lock: the polling thread must go on
            // taking replies in, or a peer that waits for us to read before it
            // reads again would never make room.
            // The polling thread may itself be waiting for this thread (a reply
            // waits in the buffer), so replies are taken in here too: a peer
            // that sends before it reads on would otherwise never make room. A
            // closed peer is left for the next send to report.
            pollfd p{m_fd, short(peerClosed ? POLLOUT : POLLOUT | POLLIN), 0};
            lock.unlock();
            ::poll(&p, 1, 100);
            lock.relock();
            if (m_open && !peerClosed) {
                peerClosed = !pullLocked(buffered() + kPullLimit);
            }
            continue;
        }
        const int err = errno;
        markClosedLocked();
        raise(QStringLiteral("Write failed: %1").arg(systemText(err)));
    }
}

void TcpClient::fillLocked()
{
    if (!m_open) {
        raiseClosedLocked();
    }
    // Bytes that are already there are taken without a poll first, as many
    // as the connected test would take.
    for (;;) {
        const ssize_t n =
            receiveLocked(std::max(kRecvChunk, kInputBufferLimit - buffered()), MSG_DONTWAIT);
        if (n > 0) {
            return;
        }
        if (n == 0) {
            markClosedLocked();
            raiseClosedLocked();
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            const int err = errno;
            markClosedLocked();
            raise(QStringLiteral("Read failed: %1").arg(systemText(err)));
        }
        pollfd p{m_fd, POLLIN, 0};
        int r;
        do {
            r = ::poll(&p, 1, m_readTimeoutMs.load());
        } while (r < 0 && errno == EINTR);
        if (r == 0) {
            raise(QStringLiteral("Read timed out."));
        }
        if (r < 0) {
            raise(QStringLiteral("Read failed: %1").arg(systemText(errno)));
        }
    }
}

void TcpClient::raiseClosedLocked()
{
    // The peer is gone, so the bytes that wait can never complete the read:
    // they go with it, and the connected test reports the connection closed.
    m_input.clear();
    m_inputPos = 0;
    raise(QStringLiteral("Connection closed gracefully."));
}

void TcpClient::consumeLocked(qsizetype n)
{
    m_inputPos += n;
    // Move the unread rest to the front now and then rather than on every
    // read, so reading a large buffer in small pieces stays linear.
    if (m_inputPos == m_input.size()) {
        dropConsumedLocked();
    } else if (m_inputPos > kRecvChunk && m_inputPos * 2 > m_input.size()) {
        compactLocked();
    }
}

void TcpClient::readExact(char *buffer, qsizetype n)
{
    QMutexLocker lock(&m_mutex);
    while (buffered() < n) {
        fillLocked();
    }
    std::memcpy(buffer, m_input.constData() + m_inputPos, size_t(n));
    consumeLocked(n);
}

qsizetype TcpClient::readSome(qsizetype max,
                              const std::function<void(const char *, qsizetype)> &sink)
{
    if (max <= 0) {
        return 0;
    }
    QMutexLocker lock(&m_mutex);
    if (buffered() == 0) {
        fillLocked();
    }
    const qsizetype n = std::min(max, buffered());
    // A sink that raises leaves the bytes unread.
    sink(m_input.constData() + m_inputPos, n);
    consumeLocked(n);
    return n;
}

} // namespace qv
