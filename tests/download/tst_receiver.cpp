/*
 * Drives the receiver window (TfrmReceive) against a scripted loopback peer, one byte-level
 * behaviour per test. A request is a 6-byte tag plus a 256-byte name field, 262 bytes in all. A
 * file reply is a tag, a name field, an encoded size and the content, and error replies and
 * unknown tags are also read from the same stream. Rig builds the sandbox, the peer, a message
 * recorder and the window, and publishes the window through the global frmReceive. Rig::settle
 * sends a marker reply and waits until it is stored, so every reply sent before it has been
 * handled. The helpers fill a disk, set immutable flags, switch the program folder from inside a
 * message box and count every disk sync the process makes.
 */
#include "childprocess.h"
#include "download/uClient.h"
#include "download/wireprotocol.h"
#include "loopbackpeer.h"
#include "minutefiles/datafile.h"
#include "minutefiles/datafolder.h"
#include "platform/config.h"
#include "platform/environment.h"
#include "platform/messages.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Every disk sync the process makes is counted here on its way to the C
// library, Qt's included.
namespace
{
// Atomic, so syncs made on any thread are counted without loss.
std::atomic<int> diskSyncs{0};

template<typename F> F nextSymbol(const char *name)
{
    // RTLD_NEXT finds the next definition after this program in lookup order, i.e. the C
    // library's, so the wrappers below can forward to it.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" int fsync(int fd)
{
    ++diskSyncs;
    // Resolved once on first use; the call is forwarded so the sync still really happens.
    static const auto real = nextSymbol<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    ++diskSyncs;
    static const auto real = nextSymbol<int (*)(int)>("fdatasync");
    return real(fd);
}

namespace wire = qv::wire;
using qvtest::LoopbackPeer;

namespace
{

// Must run before a TfrmReceive is constructed, because the window connects to the configured host
// and port when it is made.
void pointConfigAt(quint16 port)
{
    qv::Config config;
    config.fileServerHost = QStringLiteral("127.0.0.1");
    config.fileServerPort = port;
    qv::setConfig(config);
}

// A file reply whose name field is given raw, so tests can send any bytes.
QByteArray rawFileReply(const QByteArray &nameField, const QByteArray &content)
{
    // The name field is cut to kNameFieldSize bytes and zero-padded to that size, so "trap.dat"
    // becomes 8 bytes followed by zeros, with no checks or trimming on the way.
    QByteArray field = nameField.left(wire::kNameFieldSize);
    field.append(QByteArray(wire::kNameFieldSize - field.size(), '\0'));
    return QByteArray(wire::kFileTag) + field + wire::encodeSize(content.size()) + content;
}

QByteArray request(const QByteArray &field)
{
    return QByteArray(wire::kRequestTag) + field;
}

QStringList dataFolderEntries(const QString &folder)
{
    // Hidden entries are listed too, so a leftover temporary file starting with a dot would fail
    // the comparisons.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A receiver window connected to a scripted peer, in a sandboxed program and
// working folder, with every message recorded.
struct Rig {
    // Declared first, so it is destroyed last, after the window has stopped using its folders.
    qvtest::Sandbox sandbox;
    LoopbackPeer peer;
    qv::MessageRecorder messages;
    // Declared last, so it is destroyed before the peer and the recorder it still talks to.
    std::unique_ptr<TfrmReceive> frm;

    Rig()
    {
        // The config must name the peer's port before the window exists, and frmReceive is set so
        // RequestDataFile finds this window.
        pointConfigAt(peer.port());
        frm = std::make_unique<TfrmReceive>();
        frmReceive = frm.get();
    }
    // Cleared before the members go, so the global never points at a destroyed window.
    ~Rig() { frmReceive = nullptr; }

    QString dataPath(const QString &name) const
    {
        return sandbox.dataDir() + QLatin1Char('/') + name;
    }

    // Replies are handled in order: once a reply sent after the others has been
    // stored, the ones before it are done. The marker file is removed again.
    bool settle()
    {
        peer.send(wire::fileReply(QStringLiteral("settled.mark"), "x"));
        // receiverDataFolder() is used with a trailing separator here, so the name is appended
        // directly.
        const QString mark = qv::receiverDataFolder() + QStringLiteral("settled.mark");
        QElapsedTimer timer;
        timer.start();
        // Polls every 5 ms for at most 5 seconds while the event loop keeps running.
        while (!QFile::exists(mark) && timer.elapsed() < 5000) {
            QTest::qWait(5);
        }
        // Removing fails if the marker never arrived, so false also means the replies did not
        // settle in time.
        return QFile::remove(mark);
    }
};

bool isSymLink(const QString &path)
{
    struct stat st;
    // lstat does not follow links, so a link is reported as a link and never as what it leads to.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A folder that fills up: a tmpfs of 256 KiB mounted there for the test's
// lifetime (as root), or where mounting is not allowed, a file size limit of
// 256 KiB on the process with SIGXFSZ ignored, so a write beyond it fails.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &dir) : m_dir(QFile::encodeName(dir))
    {
        QDir().mkpath(dir);
        // Mounting needs privileges; when it fails the file size limit below is used instead.
        if (::mount("tmpfs", m_dir.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") == 0) {
            m_mounted = true;
            struct statvfs vfs;
            ::statvfs(m_dir.constData(), &vfs);
            // Free bytes an unprivileged writer may use: available blocks times the fragment size.
            m_room = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
            m_reason = qt_error_string(ENOSPC);
            return;
        }
        ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
        // Only the soft limit changes, to 262144 bytes; the hard limit is kept so the old soft
        // limit can be restored.
        const rlimit limit{rlim_t(256 * 1024), m_oldLimit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // SIGXFSZ would otherwise end the process on a write past the limit; ignored, the write
        // fails with EFBIG instead.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // The limit applies to each file's size, so one file can hold exactly the limit.
        m_room = 256 * 1024;
        m_reason = qt_error_string(EFBIG);
    }
    // Undoes whichever of the two set-ups the constructor made: a lazy unmount, or the old limit
    // and signal handler.
    ~SmallDisk()
    {
        if (m_mounted) {
            ::umount2(m_dir.constData(), MNT_DETACH);
        } else {
            ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
            std::signal(SIGXFSZ, m_oldHandler);
        }
    }
    // Not copyable: two copies would each undo the same mount or limit.
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    qint64 room() const { return m_room; }      // the most one file can hold
    QString reason() const { return m_reason; } // the system's text for a full disk

private:
    QByteArray m_dir;
    bool m_mounted = false;
    qint64 m_room = 0;
    QString m_reason;
    rlimit m_oldLimit{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

// Sets or clears the immutable flag of a file or folder; errno tells why not.
bool setImmutable(const QByteArray &path, bool on)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    // Read, change and write back, so every other inode flag is kept as it was.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // errno is saved across close, which may change it, so the caller still sees why an ioctl or
    // open failed.
    const int error = errno;
    ::close(fd);
    errno = error;
    return done;
}

// Stands for the member closing a message box: on the first one it points
// the program folder at `next`, so what follows fails only for its own reasons.
class SwitchingSink : public qv::MessageSink
{
public:
    // Installs itself as the message sink and keeps the previous one, to forward to it and to
    // restore it on destruction.
    explicit SwitchingSink(const QString &next) : m_next(next), m_previous(qv::setMessageSink(this))
    {
    }
    ~SwitchingSink() override { qv::setMessageSink(m_previous); }
    void show(qv::MessageKind kind, const QString &text) override
    {
        if (!m_next.isEmpty()) {
            qv::setProgramDir(m_next);
            // Cleared, so only the first message switches the program folder.
            m_next.clear();
        }
        // Forwarded, so the recorder still sees every message.
        m_previous->show(kind, text);
    }

private:
    QString m_next;
    qv::MessageSink *m_previous;
};

} // namespace

class ReceiverTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void requestIsByteExact_data();
    void requestIsByteExact();
    void emptyNameIsRefusedAndNothingIsWritten();
    void fileReplyIsStored_data();
    void fileReplyIsStored();
    void missingDataFolderIsCreatedWithParents_data();
    void missingDataFolderIsCreatedWithParents();
    void errorReplyConsumesExactly262BytesAndShowsNothing();
    void twoRepliesArrivingTogetherAreBothStored();
    void unsafeReplyNameWritesNothingAndKeepsStreamInStep_data();
    void unsafeReplyNameWritesNothingAndKeepsStreamInStep();
    void storeFailureDrainsTheReplyAndReports_data();
    void storeFailureDrainsTheReplyAndReports();
    void transferCutMidContentLeavesNoFile();
    void fullDiskLeavesNoCutFileAndReports_data();
    void fullDiskLeavesNoCutFileAndReports();
    void storingNeverWritesThroughALink_data();
    void storingNeverWritesThroughALink();
    void storeFailuresAreShownOnceUntilAFileIsStored();
    void entryUnderTheFileName_data();
    void entryUnderTheFileName();
    void nameHeldAgainAfterItsFileWasStoredIsShownAgain();
    void storingWaitsOnNoDiskSync();
    void stalledReplyTimesOutReportsOnceAndCloses();
    void unknownTagClosesConnectionQuietly();
    void peerCloseEndsTaskQuietlyAndLaterRequestsReportOnce();
    void unreachableServerAtStartGivesOneErrorBoxAndNoTask();
    void closingWindowDisconnects();
    void destroyingWindowStopsTaskBeforeConnectionGoes();
    void sendAllRequestsEveryFileByPathAndDeletesIt();
    void sendAllReportsMissingFolder();
    void fileServerServesItsFolderEndToEnd();
};

void ReceiverTest::requestIsByteExact_data()
{
    // Each row is a name and the exact 256-byte field it must become: UTF-8, cut at 256 bytes,
    // zero-padded and never trimmed.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("field");
    const QByteArray zeros(256, '\0');
    QTest::newRow("18 ascii characters and 238 zero bytes")
        << QStringLiteral("B20250305_0910.dat")
        << QByteArray(QByteArray("B20250305_0910.dat") + zeros.first(238));
    // 300 bytes are cut to the first 256, with no zero byte left.
    QTest::newRow("300 bytes cut to 256") << QString(300, QLatin1Char('A')) << QByteArray(256, 'A');
    QTest::newRow("exactly 256 bytes, no zero byte")
        << QString(256, QLatin1Char('b')) << QByteArray(256, 'b');
    const QByteArray hangul = QStringLiteral("매수20250305.dat").toUtf8();
    // The padding is 256 minus the UTF-8 length, not the character count.
    QTest::newRow("hangul as utf-8") << QStringLiteral("매수20250305.dat")
                                     << QByteArray(hangul + zeros.first(256 - hangul.size()));
    // "한" is ED 95 9C: the cut falls after its first byte.
    QTest::newRow("cut inside a character")
        << QString(QString(255, QLatin1Char('a')) + QStringLiteral("한"))
        << QByteArray(QByteArray(255, 'a') + "\xED");
    QTest::newRow("blanks are not trimmed")
        << QStringLiteral(" a ") << QByteArray(QByteArray(" a ") + zeros.first(253));
}

void ReceiverTest::requestIsByteExact()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, field);
    Rig rig;
    QVERIFY(rig.peer.waitForClient());
    // RequestDataFile also writes the name into the window's edit field, checked next.
    RequestDataFile(name, nullptr);
    QCOMPARE(rig.frm->edFileName->text(), name);
    QVERIFY(rig.peer.waitForReceived(262));
    // Waits 20 ms more, so any byte sent after the request would show up in the comparison.
    QTest::qWait(20);
    QCOMPARE(rig.peer.received(), request(field));
    QVERIFY(rig.messages.entries().isEmpty());
}

void ReceiverTest::emptyNameIsRefusedAndNothingIsWritten()
{
    Rig rig;
    QVERIFY(rig.peer.waitForClient());
    rig.frm->edFileName->clear();
    // Clicking with an empty name must only show the prompt; the request after it then has to be
    // the only thing the peer received.
    rig.frm->btReqClick(rig.frm->btReq);
    QCOMPARE(rig.messages.messages(), QStringList{QStringLiteral("Please enter a file name.")});
    RequestDataFile(QStringLiteral("S20250305_0910.dat"), nullptr);
    QVERIFY(rig.peer.waitForReceived(262));
    QCOMPARE(rig.peer.received(),
             request(wire::encodeNameField(QStringLiteral("S20250305_0910.dat"))));
}

void ReceiverTest::fileReplyIsStored_data()
{
    QTest::addColumn<QByteArray>("nameField");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("existing"); // null: no file before

    // A repeating pattern of 4097 bytes, so a lost, doubled or reordered chunk changes the
    // content.
    QByteArray big(4097, '\0');
    for (int i = 0; i < big.size(); ++i) {
        big[i] = char(i * 7 + 3);
    }
    const QByteArray name = "B20250305_0910.dat";
    // QByteArray("") is empty but not null, so this row still means there was no file before.
    QTest::newRow("size 0 creates an empty file")
        << name << QString::fromLatin1(name) << QByteArray("") << QByteArray();
    QTest::newRow("size 0 empties an existing file")
        << name << QString::fromLatin1(name) << QByteArray("") << QByteArray("old content");
    QTest::newRow("size 4096, one chunk")
        << name << QString::fromLatin1(name) << big.first(4096) << QByteArray();
    QTest::newRow("size 4097, two chunks")
        << name << QString::fromLatin1(name) << big << QByteArray();
    QTest::newRow("existing file replaced")
        << name << QString::fromLatin1(name) << QByteArray("new") << QByteArray(5000, 'o');
    // Blanks and control characters at both ends are trimmed away, leaving the plain name.
    QTest::newRow("blanks and control characters trimmed from both ends")
        << QByteArray(" \t\x01\x1f" + name + "  \r\n") << QString::fromLatin1(name)
        << QByteArray("abc") << QByteArray();
    QTest::newRow("hangul name") << QStringLiteral("매도 파일.dat").toUtf8()
                                 << QStringLiteral("매도 파일.dat") << QByteArray("abc")
                                 << QByteArray();
}

void ReceiverTest::fileReplyIsStored()
{
    QFETCH(QByteArray, nameField);
    QFETCH(QString, stored);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, existing);
    Rig rig;
    // A null value means no file beforehand; an empty one would create an empty file.
    if (!existing.isNull()) {
        qvtest::writeFile(rig.dataPath(stored), existing);
    }
    rig.peer.send(rawFileReply(nameField, content));
    QVERIFY(rig.settle());
    QVERIFY(QFile::exists(rig.dataPath(stored)));
    QCOMPARE(qvtest::readFile(rig.dataPath(stored)), content);
    QCOMPARE(dataFolderEntries(rig.sandbox.dataDir()),
             QStringList{stored}); // no temporary file left
    QVERIFY(rig.messages.entries().isEmpty());
}

void ReceiverTest::missingDataFolderIsCreatedWithParents_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("portable: beside the program") << false;
    QTest::newRow("installed: the user's data folder") << true;
}

void ReceiverTest::missingDataFolderIsCreatedWithParents()
{
    QFETCH(bool, installed);
    Rig rig;
    // None of these parent folders exists, so the data folder must be created with all its
    // parents.
    QString data = rig.sandbox.filePath(QStringLiteral("not/yet/here")) + QStringLiteral("/Data/");
    if (installed) {
        rig.sandbox.installProgram(); // none of its folders exists yet
        data = rig.sandbox.userDir() + QStringLiteral("Data/");
    } else {
        qv::setProgramDir(rig.sandbox.filePath(QStringLiteral("not/yet/here")));
    }
    const QString name = QStringLiteral("S20250305_0911.dat");
    rig.peer.send(wire::fileReply(name, "content"));
    // Polled, because the reply is stored asynchronously.
    QTRY_COMPARE(qvtest::readFile(data + name), QByteArray("content"));
    QVERIFY(!QFileInfo::exists(
        QStringLiteral("./Data"))); // beside the program, not in the working folder
    QVERIFY(rig.messages.entries().isEmpty());
    // An installed program's tests and loads look where its receiver writes,
    // wherever it was started.
    QCOMPARE(qv::isDataFile(qv::dataTestPath(name)), installed);
    QCOMPARE(qv::dataLoadPath(name) == data + name, installed);
}

void ReceiverTest::errorReplyConsumesExactly262BytesAndShowsNothing()
{
    Rig rig;
    // The error body looks like the start of a reply; a reader that took one
    // byte too few or too many would lose the file reply behind it.
    QByteArray body = rawFileReply("trap.dat", "x").first(256);
    // Tag and body make exactly 262 bytes; the file reply right behind them must still be parsed.
    rig.peer.send(QByteArray(wire::kErrorTag) + body +
                  wire::fileReply(QStringLiteral("after.dat"), "ok"));
    QVERIFY(rig.settle());
    QCOMPARE(dataFolderEntries(rig.sandbox.dataDir()), QStringList{QStringLiteral("after.dat")});
    QCOMPARE(qvtest::readFile(rig.dataPath(QStringLiteral("after.dat"))), QByteArray("ok"));
    QVERIFY(rig.messages.entries().isEmpty());
    // An error reply does not stop the receiver.
    QVERIFY(rig.frm->receiverRunning());
}

void ReceiverTest::twoRepliesArrivingTogetherAreBothStored()
{
    Rig rig;
    QVERIFY(rig.peer.waitForClient());
    // Both replies go in one send, so the second follows the 5000 bytes of the first in the same
    // stream and must still be found.
    rig.peer.send(wire::fileReply(QStringLiteral("B20250305_0912.dat"), QByteArray(5000, 'b')) +
                  wire::fileReply(QStringLiteral("S20250305_0912.dat"), QByteArray(10, 's')));
    QTRY_COMPARE(qvtest::readFile(rig.dataPath(QStringLiteral("S20250305_0912.dat"))),
                 QByteArray(10, 's'));
    QCOMPARE(qvtest::readFile(rig.dataPath(QStringLiteral("B20250305_0912.dat"))),
             QByteArray(5000, 'b'));
}

void ReceiverTest::unsafeReplyNameWritesNothingAndKeepsStreamInStep_data()
{
    QTest::addColumn<QByteArray>("nameField");
    // Relative to the sandbox, whose data folder is its Data subfolder.
    QTest::addColumn<QString>("outside"); // where the file must not appear, relative to the sandbox
    QTest::newRow("parent folder") << QByteArray("../escape.dat") << QStringLiteral("escape.dat");
    QTest::newRow("two levels up")
        << QByteArray("../../escape.dat") << QStringLiteral("../escape.dat");
    QTest::newRow("subfolder") << QByteArray("sub/escape.dat")
                               << QStringLiteral("Data/sub/escape.dat");
    QTest::newRow("backslash") << QByteArray("..\\escape.dat")
                               << QStringLiteral("Data/..\\escape.dat");
    QTest::newRow("dot dot") << QByteArray("..") << QStringLiteral("Data/..");
    QTest::newRow("dot") << QByteArray(".") << QStringLiteral("Data/.");
    QTest::newRow("empty after trimming") << QByteArray("  \t ") << QStringLiteral("Data");
    QTest::newRow("control character inside") << QByteArray("a\x01"
                                                            "b.dat")
                                              << QStringLiteral("Data/a\x01"
                                                                "b.dat");
}

void ReceiverTest::unsafeReplyNameWritesNothingAndKeepsStreamInStep()
{
    QFETCH(QByteArray, nameField);
    QFETCH(QString, outside);
    Rig rig;
    // The data folder exists, so the listing below shows that only good.dat was added.
    QDir().mkpath(rig.sandbox.dataDir());
    // The rejected reply's 4500 content bytes must still be drained; otherwise they would be read
    // as a tag and the good reply after them lost.
    rig.peer.send(rawFileReply(nameField, QByteArray(4500, 'E')) +
                  wire::fileReply(QStringLiteral("good.dat"), "good"));
    QVERIFY(rig.settle());
    QCOMPARE(dataFolderEntries(rig.sandbox.dataDir()), QStringList{QStringLiteral("good.dat")});
    QCOMPARE(qvtest::readFile(rig.dataPath(QStringLiteral("good.dat"))), QByteArray("good"));
    const QFileInfo outsideFile(rig.sandbox.filePath(outside));
    QVERIFY(!outsideFile.isFile());
    // Nothing escaped into the sandbox itself either.
    QCOMPARE(QDir(rig.sandbox.path()).entryList(QDir::Files), QStringList());
    QVERIFY(rig.messages.entries().isEmpty());
}

void ReceiverTest::storeFailureDrainsTheReplyAndReports_data()
{
    QTest::addColumn<bool>("folderFails"); // else the file cannot be created
    QTest::newRow("folder cannot be created") << true;
    QTest::newRow("file cannot be created") << false;
}

void ReceiverTest::storeFailureDrainsTheReplyAndReports()
{
    QFETCH(bool, folderFails);
    Rig rig;
    const QString name = QStringLiteral("B20250305_0913.dat");
    const QString blocked = rig.sandbox.filePath(QStringLiteral("blocked/"));
    if (folderFails) {
        // A regular file named Data makes creating the data folder fail.
        qvtest::writeFile(blocked + QStringLiteral("Data"), "a file where the folder should be");
        qv::setProgramDir(blocked);
    } else {
        // A folder with contents where the file should be.
        qvtest::writeFile(rig.dataPath(name) + QStringLiteral("/inside"), "kept");
    }
    // Content that would read as an unknown tag if it were left on the stream.
    rig.peer.send(wire::fileReply(name, QByteArray(5000, 'z')));
    // Exactly one message is expected for the failed reply.
    QTRY_COMPARE(rig.messages.entries().size(), 1);
    const QString text = rig.messages.messages().value(0);
    if (folderFails) {
        QCOMPARE(text, QStringLiteral("Failed to create directory: ") + blocked +
                           QStringLiteral("Data/"));
    } else {
        QVERIFY2(text.startsWith(QStringLiteral("Error receiving file: ")), qPrintable(text));
    }
    // The program folder is restored, so the next reply can be stored normally.
    qv::setProgramDir(rig.sandbox.path());
    rig.peer.send(wire::fileReply(QStringLiteral("next.dat"), "next"));
    QTRY_COMPARE(qvtest::readFile(rig.dataPath(QStringLiteral("next.dat"))), QByteArray("next"));
    // The folder in the way may stay; a file under the name must not appear.
    QVERIFY(QFileInfo(rig.dataPath(name)).isDir() || !QFile::exists(rig.dataPath(name)));
    QCOMPARE(rig.messages.entries().size(), 1);
    // A failed store keeps the connection open.
    QVERIFY(!rig.peer.clientClosed());
}

void ReceiverTest::transferCutMidContentLeavesNoFile()
{
    Rig rig;
    const QString name = QStringLiteral("S20250305_0914.dat");
    // The header (tag, name field and size) is 270 bytes, so 5000 of the 9000 content bytes arrive
    // before the peer closes.
    rig.peer.send(wire::fileReply(name, QByteArray(9000, 'c')).first(270 + 5000));
    rig.peer.close();
    QTRY_VERIFY(!rig.frm->receiverRunning());
    QVERIFY(!QFile::exists(rig.dataPath(name)));
    QCOMPARE(dataFolderEntries(rig.sandbox.dataDir()), QStringList()); // no temporary file either
    QVERIFY(rig.messages.entries().isEmpty()); // the connection is gone: nothing is shown
}

void ReceiverTest::fullDiskLeavesNoCutFileAndReports_data()
{
    QTest::addColumn<qint64>("beyond"); // bytes more than the disk can take
    // Writes that are held back and fail only when the file is closed are
    // caught too: the last byte is the one that does not fit.
    QTest::newRow("one byte too many") << qint64(1);
    // 3 * 4096 + 100 = 12388 bytes past what fits.
    QTest::newRow("several chunks too many") << qint64(3 * 4096 + 100);
}

void ReceiverTest::fullDiskLeavesNoCutFileAndReports()
{
    QFETCH(qint64, beyond);
    Rig rig;
    const QString program = rig.sandbox.filePath(QStringLiteral("disk"));
    SmallDisk disk(program);
    // Logs which of the two methods SmallDisk could use here.
    qInfo("data folder on %s", disk.mounted() ? "a 256 KiB tmpfs" : "a 256 KiB file size limit");
    qv::setProgramDir(program);
    const QString data = program + QStringLiteral("/Data/");
    const QString name = QStringLiteral("B20250305_0919.dat");
    const QByteArray after(3000, 'a');

    // The first file is exactly beyond bytes larger than one file may be; after.dat proves the
    // stream stayed in step.
    rig.peer.send(wire::fileReply(name, QByteArray(disk.room() + beyond, 'c')) +
                  wire::fileReply(QStringLiteral("after.dat"), after));
    QVERIFY(rig.settle());
    QVERIFY(!QFileInfo::exists(data + name));
    QCOMPARE(qvtest::readFile(data + QStringLiteral("after.dat")), after);       // still in step
    QCOMPARE(dataFolderEntries(data), QStringList{QStringLiteral("after.dat")}); // no temporary
    // One message, carrying the system's text for ENOSPC on tmpfs or EFBIG under the size limit.
    QCOMPARE(rig.messages.messages(),
             QStringList{QStringLiteral("Error receiving file: ") + disk.reason()});
    QVERIFY(!rig.peer.clientClosed());
}

void ReceiverTest::storingNeverWritesThroughALink_data()
{
    QTest::addColumn<QString>("link");   // the link made, relative to the sandbox
    QTest::addColumn<QString>("target"); // where it leads, relative to the sandbox
    // A link in place of the file is replaced by a regular file; a link in place of the data
    // folder is refused.
    QTest::addColumn<bool>("stored");    // else the folder is refused
    QTest::newRow("data file is a link to a file outside")
        << QStringLiteral("Data/B20250305_0920.dat") << QStringLiteral("outside/kept.dat") << true;
    QTest::newRow("data file is a link to a missing file outside")
        << QStringLiteral("Data/B20250305_0920.dat") << QStringLiteral("outside/none.dat") << true;
    QTest::newRow("data folder is a link to a folder outside")
        << QStringLiteral("Data") << QStringLiteral("outside") << false;
    QTest::newRow("data folder is a link to a missing folder outside")
        << QStringLiteral("Data") << QStringLiteral("outside/none") << false;
}

void ReceiverTest::storingNeverWritesThroughALink()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(bool, stored);
    Rig rig;
    const QString name = QStringLiteral("B20250305_0920.dat");
    const QString outside = rig.sandbox.filePath(QStringLiteral("outside"));
    qvtest::writeFile(outside + QStringLiteral("/kept.dat"), "kept outside");
    QDir().mkpath(rig.sandbox.dataDir());
    if (link == QStringLiteral("Data")) {
        // The real data folder is removed so the link can take its name.
        QVERIFY(QDir(rig.sandbox.dataDir()).removeRecursively());
    }
    QVERIFY(QFile::link(rig.sandbox.filePath(target), rig.sandbox.filePath(link)));
    // Snapshot of the outside folder, compared after the reply to show nothing was added there.
    const QStringList outsideBefore = dataFolderEntries(outside);

    rig.peer.send(wire::fileReply(name, "served"));
    if (stored) {
        QVERIFY(rig.settle());
        // lstat-based, so the data file must now be a regular file and not the link.
        QVERIFY(isRegularFile(rig.dataPath(name))); // the link itself was replaced
        QCOMPARE(qvtest::readFile(rig.dataPath(name)), QByteArray("served"));
        QVERIFY(rig.messages.entries().isEmpty());
    } else {
        QTRY_COMPARE(
            rig.messages.messages(),
            QStringList{QStringLiteral("Failed to create directory: ") + qv::receiverDataFolder()});
        // The refused folder link is left as it was.
        QVERIFY(isSymLink(rig.sandbox.dataDir()));
    }
    QCOMPARE(qvtest::readFile(outside + QStringLiteral("/kept.dat")), QByteArray("kept outside"));
    QCOMPARE(dataFolderEntries(outside), outsideBefore);
    // Missing link targets must not have been created through the links.
    QVERIFY(!QFileInfo::exists(rig.sandbox.filePath(QStringLiteral("outside/none.dat"))));
    QVERIFY(!QFileInfo::exists(rig.sandbox.filePath(QStringLiteral("outside/none"))));
    QVERIFY(!rig.peer.clientClosed());
}

void ReceiverTest::storeFailuresAreShownOnceUntilAFileIsStored()
{
    Rig rig;
    // The first reply finds a program folder where "Data" cannot be made; the
    // box it shows points the program back at the sandbox, whose data folder
    // has folders with contents under the names of the replies that must fail.
    const QString blocked = rig.sandbox.filePath(QStringLiteral("blocked/"));
    // A regular file named Data blocks the first reply's folder; the sink then points the program
    // back at the sandbox.
    qvtest::writeFile(blocked + QStringLiteral("Data"), "a file where the folder should be");
    qv::setProgramDir(blocked);
    SwitchingSink sink(rig.sandbox.path());
    // Folders with contents under these names make their replies fail with "Is a directory".
    for (const char *name : {"f2.dat", "f3.dat", "f5.dat", "f6.dat"}) {
        qvtest::writeFile(rig.dataPath(QLatin1String(name)) + QStringLiteral("/inside"), "kept");
    }
    QByteArray replies;
    for (const char *name : {"f1.dat", "f2.dat", "f3.dat", "good.dat", "f5.dat", "f6.dat"}) {
        replies += wire::fileReply(QLatin1String(name), QByteArray(5000, 'z'));
    }
    rig.peer.send(replies);
    // Waits for the first box, the one that switches the program folder.
    QTRY_VERIFY(!rig.messages.entries().isEmpty()); // the program folder is the sandbox again
    QVERIFY(rig.settle());
    // Across the whole sequence only two messages are expected: the folder failure and one "Is a
    // directory", even with good.dat stored between the held names.
    QCOMPARE(rig.messages.messages(),
             (QStringList{QStringLiteral("Failed to create directory: ") + blocked +
                              QStringLiteral("Data/"),
                          QStringLiteral("Error receiving file: Is a directory")}));
    QCOMPARE(qvtest::readFile(rig.dataPath(QStringLiteral("good.dat"))), QByteArray(5000, 'z'));
}

void ReceiverTest::entryUnderTheFileName_data()
{
    QTest::addColumn<QString>("entry");
    // With an empty reason the reply is stored in place of the entry.
    QTest::addColumn<QString>("reason"); // empty: stored; else the entry stays
    // Out of three passes, so 1 means shown once and 3 means shown every pass.
    QTest::addColumn<int>("shown");      // how often the reason is shown in three passes
    QTest::newRow("empty folder") << QStringLiteral("empty folder") << QString() << 0;
    QTest::newRow("link to a folder outside") << QStringLiteral("link") << QString() << 0;
    QTest::newRow("folder with contents")
        << QStringLiteral("full folder") << QStringLiteral("Is a directory") << 1;
    QTest::newRow("empty folder with a file system mounted on it")
        << QStringLiteral("mount point") << QStringLiteral("Device or resource busy") << 1;
    QTest::newRow("empty folder that may not be changed")
        << QStringLiteral("immutable folder") << QStringLiteral("Operation not permitted") << 1;
    // No folder: shown as any failure to store is, again after the pair stored.
    QTest::newRow("file that may not be replaced")
        << QStringLiteral("immutable file") << QStringLiteral("Operation not permitted") << 3;
}

// The scheduler asks for a missing file at every pass, beside its pair, whose
// file stores fine: a folder in the way must be dealt with once.
void ReceiverTest::entryUnderTheFileName()
{
    QFETCH(QString, entry);
    QFETCH(QString, reason);
    QFETCH(int, shown);
    Rig rig;
    const QString name = QStringLiteral("B20250305_0922.dat");
    const QString pair = QStringLiteral("S20250305_0922.dat");
    const QString outside = rig.sandbox.filePath(QStringLiteral("outside"));
    qvtest::writeFile(outside + QStringLiteral("/kept.dat"), "kept outside");
    QDir().mkpath(rig.sandbox.dataDir());
    const QByteArray path = QFile::encodeName(rig.dataPath(name));
    if (entry == QStringLiteral("link")) {
        QVERIFY(QFile::link(outside, rig.dataPath(name)));
    } else if (entry == QStringLiteral("full folder")) {
        qvtest::writeFile(rig.dataPath(name) + QStringLiteral("/kept.dat"), "kept inside");
    } else if (entry == QStringLiteral("immutable file")) {
        qvtest::writeFile(rig.dataPath(name), "kept file");
    } else {
        QVERIFY(QDir().mkpath(rig.dataPath(name)));
    }
    // The scope guard runs undo on every way out, QSKIP and failures included, so no mount or
    // immutable flag outlives the test.
    std::function<void()> undo;
    auto runUndo = qScopeGuard([&undo] {
        if (undo) {
            undo();
        }
    });
    if (entry == QStringLiteral("mount point")) {
        // Needs privileges; without them the row is skipped with the system's reason.
        if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") != 0) {
            QSKIP(
                qPrintable(QStringLiteral("cannot mount a tmpfs here: ") + qt_error_string(errno)));
        }
        undo = [path] { ::umount2(path.constData(), MNT_DETACH); };
    } else if (entry.startsWith(QStringLiteral("immutable"))) {
        if (!setImmutable(path, true)) {
            QSKIP(qPrintable(QStringLiteral("cannot make it immutable here: ") +
                             qt_error_string(errno)));
        }
        undo = [path] { setImmutable(path, false); };
    }
    // Encoded with qv::encodeDataFile, so the stored file can be checked through
    // decryptAndLoadFile.
    const QByteArray record = QStringLiteral("005930,삼성전자,100\r\n").toUtf8();

    for (int pass = 0; pass < 3; ++pass) {
        rig.peer.send(wire::fileReply(name, qv::encodeDataFile(record)) +
                      wire::fileReply(pair, qv::encodeDataFile(record)));
        QVERIFY(rig.settle());
    }
    // The pair is stored every pass, between the held name's failures.
    QVERIFY(qv::isDataFile(qv::dataTestPath(pair)));
    if (reason.isEmpty()) {
        // A folder or link that gave way was replaced by the data file itself.
        QCOMPARE(qv::decryptAndLoadFile(qv::dataLoadPath(name)), record);
    } else if (entry == QStringLiteral("immutable file")) {
        QCOMPARE(qvtest::readFile(rig.dataPath(name)), QByteArray("kept file"));
    } else {
        QVERIFY(QFileInfo(rig.dataPath(name)).isDir());
        QCOMPARE(dataFolderEntries(rig.dataPath(name)),
                 entry == QStringLiteral("full folder") ? QStringList{QStringLiteral("kept.dat")}
                                                        : QStringList());
    }
    // QStringList(n, text) holds n copies, so an empty reason with 0 expects no message at all.
    QCOMPARE(rig.messages.messages(),
             QStringList(shown, QStringLiteral("Error receiving file: ") + reason));
    // Only the two names remain in the data folder, so no temporary file was left behind.
    QCOMPARE(dataFolderEntries(rig.sandbox.dataDir()), (QStringList{name, pair})); // no temporary
    QCOMPARE(qvtest::readFile(outside + QStringLiteral("/kept.dat")), QByteArray("kept outside"));
    QCOMPARE(dataFolderEntries(outside), QStringList{QStringLiteral("kept.dat")});
    QVERIFY(!rig.peer.clientClosed());
}

void ReceiverTest::nameHeldAgainAfterItsFileWasStoredIsShownAgain()
{
    Rig rig;
    const QString name = QStringLiteral("B20250305_0923.dat");
    const QString pair = QStringLiteral("S20250305_0923.dat");
    const QString inside = rig.dataPath(name) + QStringLiteral("/kept.dat");
    const QString held = QStringLiteral("Error receiving file: Is a directory");
    // Two passes of the held name plus its pair, failing early if a pass does not settle.
    auto twoPasses = [&] {
        for (int pass = 0; pass < 2; ++pass) {
            rig.peer.send(wire::fileReply(name, "served") + wire::fileReply(pair, "served"));
            if (!rig.settle()) {
                return false;
            }
        }
        return true;
    };
    qvtest::writeFile(inside, "kept inside");
    QVERIFY(twoPasses());
    // The held name is shown once over two passes.
    QCOMPARE(rig.messages.messages(), QStringList{held});

    QVERIFY(QDir(rig.dataPath(name)).removeRecursively());
    // With the folder gone, the same name stores normally.
    QVERIFY(twoPasses());
    QCOMPARE(qvtest::readFile(rig.dataPath(name)), QByteArray("served"));

    QVERIFY(QFile::remove(rig.dataPath(name)));
    qvtest::writeFile(inside, "kept inside");
    QVERIFY(twoPasses());
    // Held again after its file was stored, the name is shown once more, two messages in all.
    QCOMPARE(rig.messages.messages(), (QStringList{held, held}));
}

void ReceiverTest::storingWaitsOnNoDiskSync()
{
    Rig rig;
    // An existing file, so storing has to replace one.
    qvtest::writeFile(rig.dataPath(QStringLiteral("B20250305_0921.dat")), "old");
    const int before = diskSyncs.load();
    rig.peer.send(wire::fileReply(QStringLiteral("B20250305_0921.dat"), QByteArray(9000, 'n')) +
                  wire::fileReply(QStringLiteral("S20250305_0921.dat"), QByteArray(10, 'n')));
    QVERIFY(rig.settle());
    QCOMPARE(qvtest::readFile(rig.dataPath(QStringLiteral("B20250305_0921.dat"))),
             QByteArray(9000, 'n'));
    // Replacing one file and creating another must make no fsync or fdatasync calls.
    QCOMPARE(diskSyncs.load() - before, 0);
}

void ReceiverTest::stalledReplyTimesOutReportsOnceAndCloses()
{
    Rig rig;
    // 300 ms, so a stalled read fails quickly.
    rig.frm->IdTCPClient1.setReadTimeout(300);
    const QString name = QStringLiteral("B20250305_0915.dat");
    // The header plus 10 of the 100 content bytes arrive, and then nothing more.
    rig.peer.send(wire::fileReply(name, QByteArray(100, 'c')).first(270 + 10));
    QTRY_VERIFY(rig.peer.clientClosed());
    // Exactly one message, with the read timeout's text.
    QCOMPARE(rig.messages.messages(),
             QStringList{QStringLiteral("Error receiving file: Read timed out.")});
    QTRY_VERIFY(!rig.frm->receiverRunning());
    QVERIFY(!QFile::exists(rig.dataPath(name)));
    QCOMPARE(dataFolderEntries(rig.sandbox.dataDir()), QStringList());
}

void ReceiverTest::unknownTagClosesConnectionQuietly()
{
    Rig rig;
    // An unknown 6-byte tag closes the connection; the reply behind it is never read.
    rig.peer.send("[XXXX]" + wire::fileReply(QStringLiteral("behind.dat"), "b"));
    QTRY_VERIFY(rig.peer.clientClosed());
    QTRY_VERIFY(!rig.frm->receiverRunning());
    QVERIFY(!QFile::exists(rig.dataPath(QStringLiteral("behind.dat"))));
    QVERIFY(rig.messages.entries().isEmpty());
}

void ReceiverTest::peerCloseEndsTaskQuietlyAndLaterRequestsReportOnce()
{
    Rig rig;
    QVERIFY(rig.peer.waitForClient());
    QVERIFY(rig.frm->receiverRunning());
    // A close from the peer ends the task without any message.
    rig.peer.close();
    QTRY_VERIFY(!rig.frm->receiverRunning());
    QVERIFY(rig.messages.entries().isEmpty());
    for (int i = 0; i < 3; ++i) {
        RequestDataFile(QStringLiteral("B20250305_0916.dat"), nullptr);
    }
    // Three requests after the close give one "Not connected" message, not three.
    QCOMPARE(rig.messages.messages(),
             QStringList{QStringLiteral("Error sending file request: Not connected.")});
}

void ReceiverTest::unreachableServerAtStartGivesOneErrorBoxAndNoTask()
{
    qvtest::Sandbox sandbox;
    qv::MessageRecorder messages;
    // A port nothing listens on, so the window's connect is refused.
    const quint16 port = qvtest::closedPort();
    pointConfigAt(port);
    TfrmReceive frm;
    frmReceive = &frm;
    // The refused connect shows one error box naming host and port.
    QCOMPARE(
        messages.errors(),
        QStringList{
            QStringLiteral("Could not connect to 127.0.0.1:%1: Connection refused").arg(port)});
    QVERIFY(messages.messages().isEmpty());
    QVERIFY(!frm.receiverRunning());
    // The window stays hidden and no receive task is started.
    QVERIFY(frm.isHidden());
    for (int i = 0; i < 5; ++i) {
        RequestDataFile(QStringLiteral("S20250305_0917.dat"), nullptr);
    }
    // Five requests give one message, and no further error box.
    QCOMPARE(messages.messages(),
             QStringList{QStringLiteral("Error sending file request: Not connected.")});
    QCOMPARE(messages.errors().size(), 1);
    frmReceive = nullptr;
}

void ReceiverTest::closingWindowDisconnects()
{
    Rig rig;
    QVERIFY(rig.peer.waitForClient());
    // Closing the window must close the connection and end the task, without messages.
    rig.frm->close();
    QTRY_VERIFY(rig.peer.clientClosed());
    QTRY_VERIFY(!rig.frm->receiverRunning());
    QVERIFY(rig.messages.entries().isEmpty());
}

void ReceiverTest::destroyingWindowStopsTaskBeforeConnectionGoes()
{
    Rig rig;
    QVERIFY(rig.peer.waitForClient());
    QByteArray replies;
    // 200 replies of 3000 bytes, so the task is still reading when the window goes.
    for (int i = 0; i < 200; ++i) {
        replies += wire::fileReply(QStringLiteral("f%1.dat").arg(i), QByteArray(3000, 'r'));
    }
    rig.peer.send(replies);
    // Waits until the first file is stored, so the task is known to be mid-stream.
    QTRY_VERIFY(QFile::exists(rig.dataPath(QStringLiteral("f0.dat"))));
    QElapsedTimer timer;
    timer.start();
    // Cleared first, so nothing reaches the window while it is being destroyed.
    frmReceive = nullptr;
    rig.frm.reset(); // would deadlock or touch freed memory if the task were left running
    // Destruction must finish within 2 seconds.
    QVERIFY(timer.elapsed() < 2000);
    QTRY_VERIFY(rig.peer.clientClosed());
    // The last reply was never stored, so the task stopped before the end of the stream.
    QVERIFY(!QFile::exists(rig.dataPath(QStringLiteral("f199.dat"))));
}

void ReceiverTest::sendAllRequestsEveryFileByPathAndDeletesIt()
{
    Rig rig;
    qvtest::writeFile(rig.dataPath(QStringLiteral("a.dat")), "content A");
    qvtest::writeFile(rig.dataPath(QStringLiteral("b.dat")), "content B");
    // Button2Click requests every file in ./Data by its path and then deletes it.
    rig.frm->Button2Click();
    QVERIFY(rig.peer.waitForReceived(2 * 262));
    const QByteArray got = rig.peer.received();
    QCOMPARE(got.size(), 2 * 262);
    // Each name field starts 6 bytes into its 262-byte request.
    QStringList names{wire::decodeNameField(QByteArrayView(got).sliced(6, 256)),
                      wire::decodeNameField(QByteArrayView(got).sliced(262 + 6, 256))};
    // Sorted, because the test does not rely on the order the files are sent in.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("./Data/a.dat"), QStringLiteral("./Data/b.dat")}));
    QVERIFY(got.startsWith(wire::kRequestTag) && got.sliced(262).startsWith(wire::kRequestTag));
    QCOMPARE(dataFolderEntries(rig.sandbox.dataDir()), QStringList());
    QCOMPARE(rig.messages.messages(),
             QStringList{QStringLiteral("All files in the directory have been sent and deleted.")});
}

void ReceiverTest::sendAllReportsMissingFolder()
{
    Rig rig;
    rig.frm->Button2Click();
    // The message names the relative folder ./Data.
    QCOMPARE(rig.messages.messages(),
             QStringList{QStringLiteral("Directory does not exist: ./Data")});
}

void ReceiverTest::fileServerServesItsFolderEndToEnd()
{
    qvtest::Sandbox sandbox;
    const QString served = sandbox.filePath(QStringLiteral("served"));
    QByteArray content(10000, '\0');
    for (int i = 0; i < content.size(); ++i) {
        // The values 0 to 250 repeating, so a shifted or lost byte changes the content.
        content[i] = char(i % 251);
    }
    qvtest::writeFile(served + QStringLiteral("/B20250305_0918.dat"), content);
    // A file just outside the served folder; the "../secret.dat" request must not fetch it.
    qvtest::writeFile(sandbox.filePath(QStringLiteral("secret.dat")), "secret");

    QProcess server;
    qvtest::endWithTest(server);
    // Port 0 lets the server choose a port; it prints that port as its first line.
    server.start(QStringLiteral(QUORVENT_FILESERVER),
                 {QStringLiteral("--root"), served, QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(server.waitForStarted());
    QVERIFY(server.waitForReadyRead(5000));
    const quint16 port = quint16(server.readLine().trimmed().toUInt());
    QVERIFY(port != 0);

    qv::MessageRecorder messages;
    pointConfigAt(port);
    {
        TfrmReceive frm;
        frmReceive = &frm;
        RequestDataFile(QStringLiteral("S20250305_0918.dat"), nullptr); // not served: "[ERRO]"
        RequestDataFile(QStringLiteral("../secret.dat"), nullptr);
        RequestDataFile(QStringLiteral("B20250305_0918.dat"), nullptr);
        const QString stored = sandbox.dataDir() + QStringLiteral("/B20250305_0918.dat");
        // Only the served file is stored; the unserved name and the path outside the root leave
        // nothing.
        QTRY_COMPARE(qvtest::readFile(stored), content);
        QCOMPARE(dataFolderEntries(sandbox.dataDir()),
                 QStringList{QStringLiteral("B20250305_0918.dat")});
        QVERIFY(frm.receiverRunning());
        frmReceive = nullptr;
    }
    // Neither refused request showed a message.
    QVERIFY(messages.entries().isEmpty());
    server.kill();
    server.waitForFinished();
}

QTEST_MAIN(ReceiverTest)
#include "tst_receiver.moc"
