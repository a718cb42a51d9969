#pragma once

#include "platform/clock.h"
#include "platform/environment.h"

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QPair>
#include <QTemporaryDir>

namespace qvtest
{

// Puts the program's folder and the working folder into one fresh temporary
// folder and the clock at a set time, for the lifetime of the object. The
// user's XDG data and configuration folders point into it too (xdg-data/,
// xdg-config/, not created), so no test reaches the real home.
class Sandbox
{
public:
    explicit Sandbox(const QDateTime &start = QDateTime::currentDateTime());
    ~Sandbox();
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString dataDir() const { return m_dir.filePath(QStringLiteral("Data")); }
    qv::ManualClock &clock() { return m_clock; }

    // Makes the program an installed one (no marker) in bin/, not created;
    // the working folder stays the sandbox.
    void installProgram();
    QString binDir() const { return m_dir.filePath(QStringLiteral("bin")); }
    // The installed program's folder of settings.ini and Data/, ending in '/'.
    QString userDir() const { return m_dir.filePath(QStringLiteral("xdg-data/quorvent/")); }
    QString xdgConfigHome() const { return m_dir.filePath(QStringLiteral("xdg-config")); }

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
    qv::ManualClock m_clock;
    QList<QPair<const char *, QByteArray>> m_savedEnv; // name, value (null: unset)
};

// Today at hh:mm:ss on the local clock.
QDateTime today(int h, int m, int s = 0);

// The buy and the sell data file name of each minute key, in that order.
QStringList pairNames(const QStringList &keys);

// Keys of a configuration file, "section/key" and value, in file order.
using ConfigKeys = QList<QPair<QString, QByteArray>>;

// The keys that the start needs and nothing else: the seven connection lines
// and the notice host, both at a loopback port on which nothing listens.
ConfigKeys requiredConfigKeys();

// Writes keys as an INI file to path, a section header where the section changes.
void writeConfig(const QString &path, const ConfigKeys &keys);

// Writes bytes to path, creating parent folders; fails the test on error.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// text's UTF-16 code units after mark, in the byte order the mark names (FF FE
// little-endian; FE FF, or no mark, big-endian).
QByteArray utf16(const QByteArray &mark, const QString &text);

} // namespace qvtest
