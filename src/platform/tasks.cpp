#include "tasks.h"

#include "messages.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace qv {

QThreadPool *taskPool()
{
    static QThreadPool *const pool = [] {
        QThreadPool *p = QThreadPool::globalInstance();
        p->setMaxThreadCount(std::max(p->maxThreadCount(), 4));
        return p;
    }();
    return pool;
}

void runOnPool(std::function<void()> task)
{
    taskPool()->start(std::move(task));
}

bool onWindowThread()
{
    auto *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void finishPoolTasks()
{
    QThreadPool *pool = taskPool();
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
