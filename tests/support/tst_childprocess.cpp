#include "childprocess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Run as this program's own child: starts a long sleep through endWithTest,
// writes its process id and dies at once, as a test killed mid-run would.
int startChildAndDie(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QProcess child;
    qvtest::endWithTest(child);
    child.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    if (!child.waitForStarted()) {
        return 2;
    }
    std::printf("%lld\n", static_cast<long long>(child.processId()));
    std::fflush(stdout);
    ::kill(::getpid(), SIGKILL);
    return 3;
}

} // namespace

class ChildProcessTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void childEndsWhenTheTestIsKilled();
};

void ChildProcessTest::childEndsWhenTheTestIsKilled()
{
    // The orphaned sleep comes to this process, so it can be waited for here
    // whatever the machine's first process does with orphans.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QProcess dying;
    dying.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-child-and-die")});
    QVERIFY(dying.waitForFinished(30000));
    QCOMPARE(dying.exitStatus(), QProcess::CrashExit);
    const pid_t child = pid_t(dying.readAllStandardOutput().trimmed().toLongLong());
    QVERIFY(child > 0);

    int status = 0;
    pid_t reaped = 0;
    for (int tries = 0; tries < 500 && reaped == 0; ++tries) {
        reaped = ::waitpid(child, &status, WNOHANG);
        if (reaped == 0) {
            QTest::qWait(10);
        }
    }
    if (reaped == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    QCOMPARE(reaped, child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--start-child-and-die") == 0) {
        return startChildAndDie(argc, argv);
    }
    QCoreApplication app(argc, argv);
    ChildProcessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_childprocess.moc"
