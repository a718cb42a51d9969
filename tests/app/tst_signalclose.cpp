#include "analysis/mainwindow/Unit1.h"
#include "app/signalclose.h"
#include "platform/messages.h"
#include "testenv.h"

#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <csignal>
#include <memory>

// The program's answer to SIGINT and SIGTERM: the windows close as the member
// closes them, so the analysis window deletes the day's minute files and ends
// the program. The signal is sent to this process for real.
class SignalCloseTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void signalClosesTheAnalysisWindowAsTheMemberDoes_data();
    void signalClosesTheAnalysisWindowAsTheMemberDoes();
    void signalIgnoredAtTheStartStaysIgnored();

private:
    QStringList dataFiles() const;

    std::unique_ptr<qvtest::Sandbox> m_box;
    std::unique_ptr<qv::MessageRecorder> m_messages;
    std::unique_ptr<TfrmMain> m_w;
    int m_terminated = 0;
};

void SignalCloseTest::init()
{
    m_box = std::make_unique<qvtest::Sandbox>(qvtest::today(10, 5, 30));
    m_messages = std::make_unique<qv::MessageRecorder>();
    for (const char *name : {"B20261214_1004.dat", "S20261214_1004.dat", "other.txt"}) {
        qvtest::writeFile(m_box->dataDir() + "/" + name, "x");
    }
    m_w = std::make_unique<TfrmMain>();
    m_terminated = 0;
    m_w->setTerminateHandler([this] { ++m_terminated; });
    m_w->show();
}

void SignalCloseTest::cleanup()
{
    m_w.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    m_messages.reset();
    m_box.reset();
}

QStringList SignalCloseTest::dataFiles() const
{
    return QDir(m_box->dataDir()).entryList(QDir::Files);
}

void SignalCloseTest::signalClosesTheAnalysisWindowAsTheMemberDoes_data()
{
    QTest::addColumn<int>("sig");
    QTest::addColumn<bool>("modalBox"); // a message box waits for the member meanwhile
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGTERM while a message box waits") << int(SIGTERM) << true;
}

void SignalCloseTest::signalClosesTheAnalysisWindowAsTheMemberDoes()
{
    QFETCH(int, sig);
    QFETCH(bool, modalBox);
    qv::SignalCloser closer;
    if (modalBox) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Quorvent"),
                        QStringLiteral("waiting"), QMessageBox::Ok, m_w.get());
        QTimer::singleShot(0, [sig] { ::raise(sig); });
        // Should the signal not reach the box's own loop, the test fails
        // instead of hanging.
        QTimer::singleShot(5000, &box, &QMessageBox::reject);
        box.exec();
    } else {
        ::raise(sig);
    }
    QTRY_COMPARE(m_terminated, 1);
    QCOMPARE(dataFiles(), QStringList());
    QVERIFY(!m_w->isVisible());
}

void SignalCloseTest::signalIgnoredAtTheStartStaysIgnored()
{
    struct sigaction ignore = {};
    struct sigaction old = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &old);
    {
        qv::SignalCloser closer;
        ::raise(SIGINT);
        QTest::qWait(300);
    }
    ::sigaction(SIGINT, &old, nullptr);
    QCOMPARE(m_terminated, 0);
    QCOMPARE(dataFiles().size(), 3);
    QVERIFY(m_w->isVisible());
}

QTEST_MAIN(SignalCloseTest)
#include "tst_signalclose.moc"
