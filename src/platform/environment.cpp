/*
 * Holds the clock, the configuration and the program folder for the whole process behind free
 * functions. The clock is an atomic pointer that is swapped without the mutex; setConfig and the
 * folder functions take g_mutex.
 */
#include "environment.h"

#include "clock.h"
#include "config.h"
#include "places.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>

#include <atomic>

namespace qv {

namespace {
const SystemClock g_systemClock;
// Starts at the system clock, and setClock maps nullptr back to it, so clock() always has an
// object to dereference.
std::atomic<const Clock *> g_clock{&g_systemClock};

QMutex g_mutex;
Config &configStore()
{
    // A function-local static is built on first use, so it does not depend on the order in which
    // globals are initialised.
    static Config c;
    return c;
}
QString g_programDir;
bool g_programDirPortable = true;
} // namespace

const Clock &clock()
{
    return *g_clock.load();
}

QDateTime now()
{
    return clock().now();
}

void setClock(const Clock *c)
{
    g_clock.store(c ? c : &g_systemClock);
}

const Config &config()
{
    return configStore();
}

void setConfig(const Config &c)
{
    QMutexLocker lock(&g_mutex);
    configStore() = c;
}

QString programDir()
{
    QMutexLocker lock(&g_mutex);
    // An empty override means the application's own folder; the slash is added so that callers can
    // append file names, e.g. "/opt/qv" becomes "/opt/qv/".
    QString dir = g_programDir.isEmpty() ? QCoreApplication::applicationDirPath() : g_programDir;
    if (!dir.endsWith(QLatin1Char('/'))) {
        dir += QLatin1Char('/');
    }
    return dir;
}

bool programIsPortable()
{
    {
        QMutexLocker lock(&g_mutex);
        // When a folder has been set, the portability given to setProgramDir is returned and no
        // marker is looked for.
        if (!g_programDir.isEmpty()) {
            return g_programDirPortable;
        }
    }
    // Looked for once: the program file's folder does not change while it
    // runs, and every data file check asks for the places.
    static const bool portable = QFileInfo(programDir() + portableMarkerName()).isFile();
    return portable;
}

void setProgramDir(const QString &dir, bool portable)
{
    QMutexLocker lock(&g_mutex);
    g_programDir = dir;
    g_programDirPortable = portable;
}

} // namespace qv
