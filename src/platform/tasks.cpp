#include "tasks.h"

#include "messages.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace qv {

void runOnPool(std::function<void()> task)
{
    QThreadPool::globalInstance()->start(std::move(task));
}

bool onWindowThread()
{
    auto *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void finishPoolTasks()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    while (!pool->waitForDone(5)) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

void syncCall(const std::function<void()> &step)
{
    if (onWindowThread()) {
        guarded(step);
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&step] { guarded(step); }, Qt::BlockingQueuedConnection);
}

} // namespace qv
