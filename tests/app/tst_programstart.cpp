#include "app/programstart.h"
#include "platform/messages.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The start of the program with a configuration that cannot be used: the
// reason is shown and no window opens, so nothing reaches a wrong address.
class ProgramStartTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusesToOpenOnABadFileServerPort_data();
    void refusesToOpenOnABadFileServerPort();
};

void ProgramStartTest::refusesToOpenOnABadFileServerPort_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::newRow("zero") << QByteArray("0");
    QTest::newRow("above 65535") << QByteArray("65536");
    QTest::newRow("not a number") << QByteArray("50x0");
    QTest::newRow("empty") << QByteArray("");
}

void ProgramStartTest::refusesToOpenOnABadFileServerPort()
{
    QFETCH(QByteArray, port);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quorvent.ini"));
    QFile ini(path);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[fileserver]\nhost=127.0.0.1\nport=" + port + "\n");
    ini.close();
    qputenv("QUORVENT_CONFIG", QFile::encodeName(path));

    qv::MessageRecorder recorder;
    QCOMPARE(qv::openMainForm(), nullptr);
    QCOMPARE(recorder.errors().size(), 1);
    const QString error = recorder.errors().first();
    QVERIFY2(
        error.contains(path) && error.contains(QStringLiteral("[fileserver] port")) &&
            error.contains(QStringLiteral("'") + QString::fromLatin1(port) + QStringLiteral("'")),
        qPrintable(error));
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

QTEST_MAIN(ProgramStartTest)
#include "tst_programstart.moc"
