#include "accounts/uLogin.h"
#include "platform/config.h"
#include "platform/desktopurlopener.h"
#include "platform/environment.h"
#include "platform/qtmessagesink.h"

#include <QApplication>
#include <QEvent>

namespace {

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
    qv::setConfig(qv::Config::load(qv::Config::defaultPath()));
    qv::QtMessageSink messages;
    qv::setMessageSink(&messages);
    qv::DesktopUrlOpener browser;
    qv::setUrlOpener(&browser);

    frmLogin = new TfrmLogin();
    MainFormCloseWatcher watcher;
    frmLogin->installEventFilter(&watcher);
    frmLogin->show();
    const int rc = QApplication::exec();
    frmLogin->removeEventFilter(&watcher);
    return rc;
}

} // namespace

int main(int argc, char *argv[])
{
    return ProgramMain(argc, argv);
}
