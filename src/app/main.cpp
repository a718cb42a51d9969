#include "platform/config.h"
#include "platform/environment.h"
#include "platform/qtmessagesink.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvent"));
    qv::setConfig(qv::Config::load(qv::Config::defaultPath()));
    qv::QtMessageSink messages;
    qv::setMessageSink(&messages);
    // The login window becomes the main form once it exists; until then the
    // program starts and ends cleanly.
    return 0;
}
