// The receiver's reply stream over a real loopback connection: a peer sends
// the fuzzed bytes and closes. Whatever they hold, nothing is written outside
// the Data folder, every file there is whole (the content of a complete reply
// for that name) and no temporary file stays; every complete reply whose file
// is missing was reported.
#include "download/uClient.h"
#include "download/wireprotocol.h"
#include "fuzzcheck.h"
#include "platform/config.h"
#include "platform/environment.h"
#include "platform/messages.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <cstdint>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace wire = qv::wire;

namespace
{

// A one-connection peer: accepts, sends the bytes, closes.
class Peer
{
public:
    explicit Peer(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        FUZZ_CHECK(m_listen >= 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FUZZ_CHECK(::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
        FUZZ_CHECK(::listen(m_listen, 1) == 0);
        socklen_t len = sizeof addr;
        FUZZ_CHECK(::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len) == 0);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            FUZZ_CHECK(fd >= 0);
            for (qsizetype sent = 0; sent < m_bytes.size();) {
                const ssize_t n = ::send(fd, m_bytes.constData() + sent,
                                         size_t(m_bytes.size() - sent), MSG_NOSIGNAL);
                if (n <= 0) {
                    break; // the receiver closed first
                }
                sent += n;
            }
            ::shutdown(fd, SHUT_WR);
            // Wait for the receiver to close, so nothing it might still read is cut.
            char sink[256];
            while (::recv(fd, sink, sizeof sink, 0) > 0) {
            }
            ::close(fd);
        });
    }
    ~Peer()
    {
        m_thread.join();
        ::close(m_listen);
    }
    quint16 port() const { return m_port; }

private:
    QByteArray m_bytes;
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

// What the receiver must leave in Data: for each name, the content of its last
// complete reply.
std::map<QString, QByteArray> expectedFiles(const QByteArray &s)
{
    std::map<QString, QByteArray> files;
    qsizetype at = 0;
    const auto has = [&](qint64 n) { return n <= s.size() - at; };
    while (has(wire::kTagSize)) {
        const QByteArrayView tag = QByteArrayView(s).sliced(at, wire::kTagSize);
        at += wire::kTagSize;
        if (tag == QByteArrayView(wire::kErrorTag)) {
            at += wire::kNameFieldSize;
            continue;
        }
        if (tag != QByteArrayView(wire::kFileTag) ||
            !has(wire::kNameFieldSize + wire::kSizeFieldSize)) {
            break;
        }
        const QString name =
            wire::decodeNameField(QByteArrayView(s).sliced(at, wire::kNameFieldSize));
        at += wire::kNameFieldSize;
        const qint64 size = wire::decodeSize(QByteArrayView(s).sliced(at, wire::kSizeFieldSize));
        at += wire::kSizeFieldSize;
        const qint64 length = qMax<qint64>(size, 0);
        if (!has(length)) {
            break;
        }
        if (wire::isPlainFileName(name)) {
            files[name] = s.mid(at, qsizetype(length));
        }
        at += qsizetype(length);
    }
    return files;
}

QTemporaryDir *workDir;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray stream(reinterpret_cast<const char *>(data), qsizetype(size));
    QTemporaryDir programDir(workDir->filePath(QStringLiteral("program-XXXXXX")));
    FUZZ_CHECK(programDir.isValid());
    qv::setProgramDir(programDir.path());
    FUZZ_CHECK(QDir::setCurrent(programDir.path()));

    Peer peer(stream);
    qv::Config config;
    config.fileServerHost = QStringLiteral("127.0.0.1");
    config.fileServerPort = peer.port();
    qv::setConfig(config);
    qv::MessageRecorder messages;
    {
        TfrmReceive receiver;
        frmReceive = &receiver;
        QElapsedTimer timer;
        timer.start();
        while (receiver.receiverRunning()) {
            FUZZ_CHECK(timer.elapsed() < 60000);
            QCoreApplication::processEvents();
            QThread::usleep(200);
        }
        frmReceive = nullptr;
    }
    FUZZ_CHECK(QDir::setCurrent(workDir->path()));

    const std::map<QString, QByteArray> expected = expectedFiles(stream);
    const QString dataFolder = programDir.filePath(QStringLiteral("Data"));
    // Nothing but the Data folder in the program's (and working) folder, and
    // only plain files in it, each a whole reply's content.
    const QStringList top =
        QDir(programDir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    FUZZ_CHECK(top.isEmpty() || top == QStringList{QStringLiteral("Data")});
    const QStringList stored =
        QDir(dataFolder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : stored) {
        const auto it = expected.find(name);
        if (it == expected.end()) {
            std::fprintf(stderr, "unexpected entry in Data: %s\n", qPrintable(name));
        }
        FUZZ_CHECK(it != expected.end());
        QFile f(dataFolder + QLatin1Char('/') + name);
        FUZZ_CHECK(QFileInfo(f.fileName()).isFile() && !QFileInfo(f.fileName()).isSymLink());
        FUZZ_CHECK(f.open(QIODevice::ReadOnly));
        FUZZ_CHECK_EQ(f.readAll(), it->second);
    }
    // A complete reply whose file is not there was reported.
    if (stored.size() < qsizetype(expected.size())) {
        FUZZ_CHECK(!messages.messages().isEmpty());
    }
    qv::setProgramDir(QString());
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    workDir = new QTemporaryDir;
    FUZZ_CHECK(workDir->isValid());
    FUZZ_CHECK(QDir::setCurrent(workDir->path()));
    return 0;
}
