#pragma once

#include <functional>

class QThreadPool;

namespace qv {

// The shared thread pool (QThreadPool::globalInstance()) with room for at
// least four tasks at once: the receiver's polling task holds one thread for
// the whole run, so a pool sized to a one- or two-core machine would leave the
// refresh checks and the one-stock search waiting behind it.
QThreadPool *taskPool();

// Starts task on the shared thread pool.
void runOnPool(std::function<void()> task);

// Runs step on the window thread and returns when it has run: from another
// thread it blocks until the window thread has run it; on the window thread it
// runs at once. An exception thrown by step is reported through the error box
// and does not cross threads.
void syncCall(const std::function<void()> &step);

// True when the caller is on the window (application) thread.
bool onWindowThread();

// Waits, on the window thread, until every pool task has ended, delivering the
// synchronised calls they wait in meanwhile (the event loop no longer runs at
// program end, and the application waits for the pool when it is destroyed).
void finishPoolTasks();

} // namespace qv
