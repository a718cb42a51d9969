#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

namespace qv
{

// Ends the program on SIGINT and SIGTERM (Ctrl-C in its terminal, a session's
// logout, kill) as the member's close does: the open windows are closed, so the
// analysis window deletes the day's minute files from the data folder and ends
// the program, or before a login the login window ends it.
//
// The handler only writes the signal's number into a socket pair; the window
// thread's event loop (a modal box's included) reads it and does the closing.
// A signal that was ignored when the object was made stays ignored (a program a
// script started in the background keeps out of the terminal's Ctrl-C). After
// the first signal of a kind the next one has its default action, so a close
// that hangs (a blocking request on the window thread) can still be ended.
// One object at a time; its destruction puts the earlier handlers back.
class SignalCloser : public QObject
{
public:
    explicit SignalCloser(QObject *parent = nullptr);
    ~SignalCloser() override;
    SignalCloser(const SignalCloser &) = delete;
    SignalCloser &operator=(const SignalCloser &) = delete;

private:
    void closeWindows();

    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_oldInt = {};
    struct sigaction m_oldTerm = {};
};

} // namespace qv
