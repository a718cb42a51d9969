#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <sys/types.h>

namespace qv
{

// A blocking TCP client with a private input buffer, offering the few
// operations the receiver needs. Failures raise qv::Error with a readable text.
//
// Threads: connectTo, disconnect, write, readExact and readSome belong to one
// thread (the window thread); connected() and inputBufferIsEmpty() may run on
// another thread at the same time. An internal mutex guards the socket and the input
// buffer. write() lets go of it while it waits for room to send, so the polling
// thread keeps taking replies in, and takes replies in itself between waits;
// the reads keep it while they wait, since the receiver reads only while its
// polling task is parked in a synchronised call.
//
// Memory: the connected test takes bytes in only up to kInputBufferLimit, a
// little over one data file reply; what the peer sends beyond that waits in
// the kernel's socket buffer, and TCP flow control holds the peer back. Only a
// write that cannot go on (the peer sends before it reads on) takes in more,
// since leaving the replies unread would have both sides wait for ever.
class TcpClient
{
public:
    static constexpr qsizetype kInputBufferLimit = 160 * 1024;

    TcpClient() = default;
    ~TcpClient();
    TcpClient(const TcpClient &) = delete;
    TcpClient &operator=(const TcpClient &) = delete;

    // Time a read waits for the next byte before it fails (milliseconds).
    void setReadTimeout(int ms) { m_readTimeoutMs.store(ms); }
    int readTimeout() const { return m_readTimeoutMs.load(); }

    // Connects, waiting as long as the system's connect attempt lasts. A client
    // that is already connected is disconnected first.
    void connectTo(const QString &host, quint16 port);

    // Closes the connection and drops whatever waits in the input buffer.
    void disconnect();

    // Returns at once. While less than half of kInputBufferLimit waits, moves
    // bytes that have arrived into the input buffer without waiting and
    // notices a closed or broken connection. True while the connection is
    // open or received bytes still wait in the buffer.
    bool connected();

    bool inputBufferIsEmpty() const;
    // Received bytes waiting in the input buffer.
    qsizetype bufferedBytes() const;

    // Writes all of bytes; raises when the client is not connected or the
    // connection fails.
    void write(QByteArrayView bytes);

    // Reads exactly n bytes into the start of buffer. Raises when no byte
    // arrives within the read time-out, or when the peer closed with fewer
    // than n bytes left (those are dropped, so the client reads as closed).
    void readExact(char *buffer, qsizetype n);
    // Hands the received bytes that wait, at most max of them and at least one,
    // to sink in one piece and consumes them; waits and raises as readExact
    // does while none wait. Saves a copy and a call per small piece when a
    // long content goes straight on (to a file). The bytes are valid only
    // during the call.
    qsizetype readSome(qsizetype max, const std::function<void(const char *, qsizetype)> &sink);

private:
    qsizetype buffered() const { return m_input.size() - m_inputPos; }
    // Moves bytes that have arrived into the input buffer without waiting
    // until it holds `limit` bytes; false when the peer closed or the
    // connection broke.
    bool pullLocked(qsizetype limit);
    // One recv() of at most max bytes straight onto the end of the input
    // buffer; returns what recv() returned, errno kept.
    ssize_t receiveLocked(qsizetype max, int flags);
    // Forgets the bytes already read, keeping the buffer's room for the next.
    void dropConsumedLocked();
    // Marks n read bytes consumed.
    void consumeLocked(qsizetype n);
    // Moves the unread bytes to the front of the buffer.
    void compactLocked();
    void closeLocked();
    void markClosedLocked(); // the connection ended; the descriptor stays until disconnect()
    // Waits for bytes and appends them to the input buffer; raises on time-out,
    // peer close or error.
    void fillLocked();
    [[noreturn]] void raiseClosedLocked();

    mutable QMutex m_mutex;
    int m_fd = -1;
    bool m_open = false;
    QByteArray m_input; // received bytes not yet read start at m_inputPos
    qsizetype m_inputPos = 0;
    std::atomic<int> m_readTimeoutMs{10000};
};

} // namespace qv
