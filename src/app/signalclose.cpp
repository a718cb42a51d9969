#include "signalclose.h"

#include <QApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace qv
{

namespace
{

// [0] is written by the handler, [1] read by the window thread.
int signalPair[2] = {-1, -1};

void onSignal(int sig)
{
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    // Async-signal-safe; a full pair (signals far faster than the loop reads)
    // loses only repeats of a request already waiting.
    [[maybe_unused]] const ssize_t n = ::write(signalPair[0], &byte, 1);
    errno = saved;
}

// Installs onSignal for sig unless sig is ignored; keeps the earlier action in old.
void install(int sig, struct sigaction *old)
{
    ::sigaction(sig, nullptr, old);
    if (old->sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(sig, &action, nullptr);
}

} // namespace

SignalCloser::SignalCloser(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPair) != 0) {
        signalPair[0] = signalPair[1] = -1;
        return; // the signals keep their default action
    }
    m_notifier = new QSocketNotifier(signalPair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalCloser::closeWindows);
    install(SIGINT, &m_oldInt);
    install(SIGTERM, &m_oldTerm);
}

SignalCloser::~SignalCloser()
{
    if (!m_notifier) {
        return;
    }
    ::sigaction(SIGINT, &m_oldInt, nullptr);
    ::sigaction(SIGTERM, &m_oldTerm, nullptr);
    delete m_notifier;
    ::close(signalPair[0]);
    ::close(signalPair[1]);
    signalPair[0] = signalPair[1] = -1;
}

void SignalCloser::closeWindows()
{
    char bytes[16];
    while (::read(signalPair[1], bytes, sizeof bytes) > 0) {
    }
    // As the member closes them: the analysis window's close deletes the data
    // folder's files and ends the program, the login window's close ends it
    // before a login; the others only hide. Should none of them be open, the
    // program still ends.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

} // namespace qv
