// The reference file server's request handling, over a real loopback
// connection: every whole request gets exactly its reply, in order; nothing
// but the plain files of the served folder is ever sent (not a link leading
// out, a folder or a named pipe); anything but a request closes the connection.
#include "download/wireprotocol.h"
#include "fileserver.h"
#include "fuzzcheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <cstdint>
#include <future>
#include <map>
#include <sys/stat.h>

namespace wire = qv::wire;

namespace
{

QTemporaryDir *tempDir;
quint16 serverPort;
// What the server may send for a name; every other name gets "[ERRO]".
std::map<QString, QByteArray> served;

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
}

QByteArray readExactly(QTcpSocket &socket, qsizetype n)
{
    QByteArray out;
    while (out.size() < n) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(10000)) {
            break;
        }
        out += socket.read(n - out.size());
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    constexpr qsizetype requestSize = wire::kTagSize + wire::kNameFieldSize;

    // The replies the input asks for, up to the first thing that is not a request.
    QByteArray expected;
    bool closes = false;
    qsizetype at = 0;
    for (; at + requestSize <= input.size(); at += requestSize) {
        const QByteArrayView request = QByteArrayView(input).sliced(at, requestSize);
        if (!request.startsWith(wire::kRequestTag)) {
            closes = true;
            break;
        }
        const QString name = wire::decodeNameField(request.sliced(wire::kTagSize));
        const auto it = served.find(name);
        expected += it == served.end() ? wire::errorReply() : wire::fileReply(name, it->second);
    }
    QByteArray sent = input;
    if (!closes && at == input.size()) {
        // A last request of its own shows that nothing came before its reply.
        sent += QByteArray(wire::kRequestTag) + wire::encodeNameField(QStringLiteral("a.dat"));
        expected += wire::fileReply(QStringLiteral("a.dat"), served[QStringLiteral("a.dat")]);
    }

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, serverPort);
    FUZZ_CHECK(socket.waitForConnected(10000));
    socket.write(sent);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(10000)) {
    }
    FUZZ_CHECK_EQ(readExactly(socket, expected.size()), expected);
    if (closes) {
        if (socket.state() != QAbstractSocket::UnconnectedState) {
            socket.waitForDisconnected(10000);
        }
        FUZZ_CHECK(socket.state() == QAbstractSocket::UnconnectedState);
        FUZZ_CHECK_EQ(socket.readAll(), QByteArray());
    }
    socket.abort();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    tempDir = new QTemporaryDir;
    FUZZ_CHECK(tempDir->isValid());
    const QString root = tempDir->filePath(QStringLiteral("served"));
    FUZZ_CHECK(QDir().mkpath(root + QStringLiteral("/sub")));
    served[QStringLiteral("a.dat")] = QByteArray("aaaa\r\nbbbb");
    served[QStringLiteral("한글.dat")] = QByteArray(5000, 'h');
    served[QStringLiteral("in.dat")] = served[QStringLiteral("a.dat")]; // a link inside
    write(root + QStringLiteral("/a.dat"), served[QStringLiteral("a.dat")]);
    write(root + QStringLiteral("/한글.dat"), served[QStringLiteral("한글.dat")]);
    served[QStringLiteral("x y.dat")] = QByteArray(); // a blank inside a name; an empty file
    write(root + QStringLiteral("/x y.dat"), {});
    write(tempDir->filePath(QStringLiteral("secret.dat")), "secret");
    FUZZ_CHECK(QFile::link(root + QStringLiteral("/a.dat"), root + QStringLiteral("/in.dat")));
    FUZZ_CHECK(QFile::link(tempDir->filePath(QStringLiteral("secret.dat")),
                           root + QStringLiteral("/out.dat")));
    FUZZ_CHECK(QFile::link(tempDir->path(), root + QStringLiteral("/up")));
    FUZZ_CHECK(::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe.dat")).constData(), 0600) ==
               0);

    // The server runs its own event loop, so this thread can wait on the socket.
    std::promise<quint16> port;
    QThread *thread = QThread::create([root, &port] {
        FileServer server(root);
        FUZZ_CHECK(server.listen(0));
        port.set_value(server.port());
        QEventLoop().exec();
    });
    auto ready = port.get_future();
    thread->start();
    serverPort = ready.get();
    return 0;
}
