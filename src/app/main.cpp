#include "accounts/uLogin.h"
#include "platform/desktopurlopener.h"
#include "platform/messages.h"
#include "platform/qtmessagesink.h"
#include "platform/tasks.h"
#include "programstart.h"
#include "signalclose.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

namespace
{

// The login window is the main form: closing it ends the program even while
// other windows are open.
class MainFormCloseWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close && event->isAccepted()) {
            QCoreApplication::quit();
        }
        return false;
    }
};

int ProgramMain(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvent"));
    qv::QtMessageSink messages;
    qv::setMessageSink(&messages);
    qv::DesktopUrlOpener browser;
    qv::setUrlOpener(&browser);

    TfrmLogin *login = qv::openMainForm();
    if (!login) {
        return 1;
    }
    MainFormCloseWatcher watcher;
    login->installEventFilter(&watcher);
    // Ctrl-C, a logout or kill closes the windows as the member does.
    qv::SignalCloser closeOnSignal;
    const int rc = QApplication::exec();
    login->removeEventFilter(&watcher);

    // The windows own tasks on the thread pool (the receiver's polling task,
    // the refresh checks); the application waits for the pool when it is
    // destroyed, so the windows go first, then the tasks are let finish.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        windows.append(w);
    }
    for (const QPointer<QWidget> &w : windows) {
        if (w && !w->parent()) {
            delete w.data();
        }
    }
    qv::finishPoolTasks();
    return rc;
}

} // namespace

int main(int argc, char *argv[])
{
    return ProgramMain(argc, argv);
}
