#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/errors.h"
#include "platform/exclusivefile.h"
#include "platform/messages.h"
#include "platform/tasks.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <stdexcept>

class PlatformServicesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void guardSendsEscapedErrorsToTheErrorBox();
    void recorderKeepsKindsAndOrder();
    void legacyCodePageDecodesKorean_data();
    void legacyCodePageDecodesKorean();
    void legacyCodePageKeepsTheByteAfterEveryPair();
    void legacyCodePageUndefinedPairAnywhereInALongText();
    void legacyCodePageGivingMoreUnitsThanBytes();
    void syncCallRunsOnWindowThreadAndBlocks();
    void configReadsKeysAndKeepsDefaults_data();
    void configReadsKeysAndKeepsDefaults();
    void exampleConfigurationLoads();
    void configRefusesPortsOutOfRangeNamingTheKey_data();
    void configRefusesPortsOutOfRangeNamingTheKey();
    void finishingPoolTasksDeliversTheirSynchronisedCalls();
    void poolRunsShortTasksBesideLongOnesOnAnyMachine();
    void readsWholeFilesIntoReusedStorage();
};

void PlatformServicesTest::guardSendsEscapedErrorsToTheErrorBox()
{
    qv::MessageRecorder rec;
    qv::guarded([] { qv::raise(QStringLiteral("한글 오류")); });
    qv::guarded([] { throw std::runtime_error("plain"); });
    qv::guarded([] {});
    QCOMPARE(rec.errors(), (QStringList{QStringLiteral("한글 오류"), QStringLiteral("plain")}));
    QVERIFY(rec.messages().isEmpty());
}

void PlatformServicesTest::recorderKeepsKindsAndOrder()
{
    qv::MessageRecorder outer;
    {
        qv::MessageRecorder inner;
        qv::showMessage("m1");
        qv::showErrorBox("e1");
        QCOMPARE(inner.entries().size(), 2);
        QCOMPARE(inner.messages(), QStringList{"m1"});
    }
    qv::showMessage("m2");
    QCOMPARE(outer.messages(), QStringList{"m2"});
}

void PlatformServicesTest::legacyCodePageDecodesKorean_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // "삼성전자" in CP949 (EUC-KR range) and a UHC-only syllable "똠".
    QTest::newRow("euc-kr range") << QByteArray("\xBB\xEF\xBC\xBA\xC0\xFC\xC0\xDA")
                                  << QStringLiteral("삼성전자");
    QTest::newRow("uhc extension") << QByteArray("\x8C\x63") << QStringLiteral("똠");
    QTest::newRow("ascii passes") << QByteArray("A,1") << QStringLiteral("A,1");
    QTest::newRow("cut lead byte") << QByteArray("A\xB0") << QStringLiteral("A\uFFFD");
    QTest::newRow("cut lead byte after a pair")
        << QByteArray("\xBB\xEF\xB0") << QStringLiteral("삼\uFFFD");
    QTest::newRow("cut lead byte after a long text")
        << QByteArray(QByteArray(600, 'a') + "\xB0")
        << QString(QString(600, u'a') + QStringLiteral("\uFFFD"));
    // A2 E8 is a pair glibc's converter swallows whole while it reports it
    // undefined: each byte is one U+FFFD, and nothing after them is lost.
    QTest::newRow("undefined pair at the end")
        << QByteArray("x\xA2\xE8") << QStringLiteral("x\uFFFD\uFFFD");
    QTest::newRow("undefined pair before a line feed")
        << QByteArray("\xA2\xE8\ny") << QStringLiteral("\uFFFD\uFFFD\ny");
    QTest::newRow("undefined pair before a comma")
        << QByteArray("a\xA2\xE8,b") << QStringLiteral("a\uFFFD\uFFFD,b");
    QTest::newRow("lead byte before an ASCII byte it cannot pair with")
        << QByteArray("\x81@1") << QStringLiteral("\uFFFD@1");
    QTest::newRow("empty") << QByteArray() << QString();
}

void PlatformServicesTest::legacyCodePageDecodesKorean()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(qv::decodeLegacy(bytes, QStringLiteral("CP949")), text);
    // Loaders decode views into reused buffers: the bytes after the view
    // (here ones that would end a cut lead byte as "가") are not the text's.
    const QByteArray buffer = bytes + "\xA1\xA1";
    QCOMPARE(qv::decodeLegacy(QByteArrayView(buffer).first(bytes.size()), QStringLiteral("CP949")),
             text);
}

void PlatformServicesTest::legacyCodePageKeepsTheByteAfterEveryPair()
{
    // Every lead byte with every second byte, alone, after a character and
    // before a line feed or a comma. A pair is one character of the Windows
    // table or two characters, each byte on its own: U+FFFD, or the ASCII
    // byte itself. Nothing from past the text, nothing dropped.
    const QString codePage = QStringLiteral("CP949");
    QStringDecoder windows949("windows-949", QStringConverter::Flag::Stateless);
    QVERIFY(windows949.isValid());
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int second = 0; second <= 0xFF; ++second) {
            QByteArray pair(2, char(lead));
            pair[1] = char(second);
            const QByteArray where = pair.toHex(' ');
            const QString text = qv::decodeLegacy(pair, codePage);
            if (text.size() == 1) {
                QVERIFY2(text != u"\uFFFD", where.constData());
                QVERIFY2(text == windows949.decode(pair), where.constData());
            } else {
                const QChar alone = second < 0x80 ? QChar(second) : QChar(u'\uFFFD');
                QVERIFY2(text == QString(QChar(u'\uFFFD')) + alone, where.constData());
            }
            QVERIFY2(qv::decodeLegacy(QByteArray("x" + pair), codePage) == u'x' + text,
                     where.constData());
            for (const char *after : {"\n", ","}) {
                QVERIFY2(qv::decodeLegacy(QByteArray(pair + after), codePage) ==
                             text + QLatin1String(after),
                         where.constData());
            }
        }
    }
}

void PlatformServicesTest::legacyCodePageUndefinedPairAnywhereInALongText()
{
    // Lines of records and long runs of Hangul with no ASCII byte between
    // them, some kilobytes in all; the undefined pair and a comma go in before
    // every character in turn.
    QStringList chars;
    for (int line = 0; line < 30; ++line) {
        const QString record =
            QStringLiteral("0910%1,005930,삼성전자,%2\r\n").arg(line).arg(line * 7);
        for (QChar c : record) {
            chars += c;
        }
        for (int k = 0; k < line * 3; ++k) {
            chars += QStringView(u"똠삼성전자하이닉스").mid(k % 9, 1).toString();
        }
    }
    QStringEncoder toWindows949("windows-949");
    QList<QByteArray> encoded;
    for (const QString &c : std::as_const(chars)) {
        encoded += toWindows949.encode(c);
        QVERIFY(!toWindows949.hasError());
    }
    const QString text = chars.join(QString());
    const QByteArray bytes = encoded.join();
    QCOMPARE(qv::decodeLegacy(bytes, QStringLiteral("CP949")), text);
    qsizetype at = 0;
    for (qsizetype k = 0; k <= chars.size(); ++k) {
        const QByteArray withPair = bytes.left(at) + "\xA2\xE8," + bytes.mid(at);
        const QString expected = text.left(k) + QStringLiteral("\uFFFD\uFFFD,") + text.mid(k);
        QVERIFY2(qv::decodeLegacy(withPair, QStringLiteral("CP949")) == expected,
                 qPrintable(QString::number(k)));
        if (k < chars.size()) {
            at += encoded[k].size();
        }
    }
}

void PlatformServicesTest::legacyCodePageGivingMoreUnitsThanBytes()
{
    // In TSCII one byte is a Tamil syllable of four characters: the text
    // outgrows any buffer sized by its bytes.
    const QString syllable = QStringLiteral("\u0BB8\u0BCD\u0BB0\u0BC0");
    QCOMPARE(qv::decodeLegacy(QByteArray(1000, '\x82'), QStringLiteral("TSCII")),
             syllable.repeated(1000));
}

void PlatformServicesTest::syncCallRunsOnWindowThreadAndBlocks()
{
    std::atomic<bool> ranOnWindow{false};
    std::atomic<bool> returnedAfter{false};
    QSemaphore done;
    qv::runOnPool([&] {
        bool stepRan = false;
        qv::syncCall([&] {
            ranOnWindow = qv::onWindowThread();
            stepRan = true;
        });
        returnedAfter = stepRan;
        done.release();
    });
    QTRY_VERIFY(done.available() == 1);
    QVERIFY(ranOnWindow);
    QVERIFY(returnedAfter);

    bool direct = false;
    qv::syncCall([&] { direct = true; });
    QVERIFY(direct);
}

void PlatformServicesTest::configReadsKeysAndKeepsDefaults_data()
{
    QTest::addColumn<QByteArray>("host"); // null: the key is left out
    QTest::addColumn<QByteArray>("codepage");
    QTest::addColumn<QString>("expectedHost");
    QTest::addColumn<QString>("expectedCodepage");
    QTest::newRow("given") << QByteArray("127.0.0.2") << QByteArray("EUC-KR") << "127.0.0.2"
                           << "EUC-KR";
    QTest::newRow("empty") << QByteArray("") << QByteArray("") << "127.0.0.1"
                           << "CP949";
    QTest::newRow("absent") << QByteArray() << QByteArray() << "127.0.0.1"
                            << "CP949";
}

void PlatformServicesTest::configReadsKeysAndKeepsDefaults()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, codepage);
    QFETCH(QString, expectedHost);
    QFETCH(QString, expectedCodepage);
    QTemporaryDir dir;
    const QString path = dir.filePath("q.ini");
    const qvtest::ConfigKeys required = qvtest::requiredConfigKeys();
    qvtest::ConfigKeys keys = required;
    if (!host.isNull()) {
        keys.prepend({"fileserver/host", host});
    }
    if (!codepage.isNull()) {
        keys.append({"legacy/codepage", codepage});
    }
    qvtest::writeConfig(path, keys);
    const qv::Config c = qv::Config::load(path);
    QCOMPARE(c.fileServerHost, expectedHost);
    QCOMPARE(c.fileServerPort, quint16(5000));
    QCOMPARE(c.legacyCodePage, expectedCodepage);
    QStringList lines;
    for (const auto &[key, value] : required.first(7)) {
        lines << QString::fromLatin1(value);
    }
    QCOMPARE(c.dbConnectionLines, lines);
    QCOMPARE(c.noticeHost, QString::fromLatin1(required.last().second));
    QVERIFY(c.smsEndpoint.isEmpty());
}

// The example in the source tree loads as it stands, its connection lines in
// their order and every SMS key set, so a copy of it needs new values only.
void PlatformServicesTest::exampleConfigurationLoads()
{
    const qv::Config c =
        qv::Config::load(QStringLiteral(QUORVENT_SOURCE_DIR "/quorvent.ini.example"));
    const QByteArrayList starts = {"Server=",         "Database=CustomerDB", "User_Name=root",
                                   "Password=",       "Port=3306",           "UseSSL=False",
                                   "SSLMode=DISABLED"};
    QCOMPARE(c.dbConnectionLines.size(), starts.size());
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const QByteArray line = QByteArray::fromBase64(c.dbConnectionLines[i].toLatin1());
        QVERIFY2(line.startsWith(starts[i]), line.constData());
    }
    QCOMPARE(c.noticeHost, QStringLiteral("notice.example.com"));
    QVERIFY(c.smsEndpoint.startsWith(QStringLiteral("https://")));
    QVERIFY(!c.smsApiKey.isEmpty() && !c.smsApiSecret.isEmpty() && !c.smsSender.isEmpty());
    QVERIFY(c.smsCaFile.isEmpty());
}

void PlatformServicesTest::configRefusesPortsOutOfRangeNamingTheKey_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("port"); // 0: refused
    QTest::newRow("lowest") << QByteArray("1") << 1;
    QTest::newRow("highest") << QByteArray("65535") << 65535;
    QTest::newRow("blanks around") << QByteArray(" 6000 ") << 6000;
    QTest::newRow("above range, once wrapped to 4464") << QByteArray("70000") << 0;
    QTest::newRow("65536") << QByteArray("65536") << 0;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("negative") << QByteArray("-1") << 0;
    QTest::newRow("not a number") << QByteArray("http") << 0;
    QTest::newRow("number with text") << QByteArray("5000x") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
}

void PlatformServicesTest::configRefusesPortsOutOfRangeNamingTheKey()
{
    QFETCH(QByteArray, value);
    QFETCH(int, port);
    QTemporaryDir dir;
    const QString path = dir.filePath("q.ini");
    qvtest::writeConfig(path, qvtest::ConfigKeys{{"fileserver/port", value}} +
                                  qvtest::requiredConfigKeys());
    try {
        const qv::Config c = qv::Config::load(path);
        QVERIFY2(port != 0, qPrintable(QString::number(c.fileServerPort)));
        QCOMPARE(int(c.fileServerPort), port);
    } catch (const qv::Error &e) {
        QVERIFY2(port == 0, qPrintable(e.message()));
        QVERIFY2(e.message().contains("[fileserver] port"), qPrintable(e.message()));
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
}

void PlatformServicesTest::finishingPoolTasksDeliversTheirSynchronisedCalls()
{
    // As at program end: no event loop runs while a task waits for the window thread.
    // More tasks than the pool may have threads (2 on a 2-core machine): the
    // later ones start only after earlier ones were let through.
    const int tasks = QThreadPool::globalInstance()->maxThreadCount() + 2;
    std::atomic<int> stepsRun{0};
    QSemaphore firstWaiting;
    for (int i = 0; i < tasks; ++i) {
        qv::runOnPool([&] {
            firstWaiting.release();
            qv::syncCall([&] { ++stepsRun; });
        });
    }
    firstWaiting.acquire(1); // at least one task waits for the window thread now
    qv::finishPoolTasks();
    QCOMPARE(stepsRun.load(), tasks);
}

void PlatformServicesTest::poolRunsShortTasksBesideLongOnesOnAnyMachine()
{
    // Three tasks that hold their threads (as the receiver's polling task does
    // for the whole run) must not keep a fourth from running, whatever the
    // number of cores.
    QSemaphore release;
    QSemaphore held;
    // Lets the holders go however the test ends, so the pool can be emptied.
    const auto letGo = qScopeGuard([&] {
        release.release(3);
        qv::taskPool()->waitForDone();
    });
    for (int i = 0; i < 3; ++i) {
        qv::runOnPool([&] {
            held.release();
            release.acquire();
        });
    }
    std::atomic<bool> shortRan{false};
    qv::runOnPool([&] { shortRan = true; });
    QTRY_VERIFY_WITH_TIMEOUT(shortRan.load(), 5000);
    QVERIFY(held.tryAcquire(3, 5000));
}

void PlatformServicesTest::readsWholeFilesIntoReusedStorage()
{
    // One buffer read into again and again: files shorter than its storage,
    // exactly as long, one byte longer, far longer, empty; then a folder.
    QTemporaryDir dir;
    QByteArray buffer;
    buffer.reserve(1000);
    const qsizetype room = buffer.capacity();
    for (const qsizetype size :
         {room / 2, room, room + 1, room - 1, 5 * room + 3, qsizetype(0), qsizetype(1), room}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) {
            bytes[i] = char('a' + (i * 7 + size) % 26);
        }
        const QString path = dir.filePath(QStringLiteral("f%1").arg(size));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == size);
        f.close();
        qv::readFileExclusive(path, buffer);
        QCOMPARE(buffer, bytes);
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    try {
        qv::readFileExclusive(dir.filePath(QStringLiteral("sub")), buffer);
        QFAIL("a folder was read");
    } catch (const qv::Error &e) {
        QVERIFY2(qv::errorText(e).contains(QStringLiteral("sub")), qPrintable(qv::errorText(e)));
    }
}

QTEST_GUILESS_MAIN(PlatformServicesTest)
#include "tst_platformservices.moc"
