/*
 * Decides where the program's settings, data, configuration and manual live. placeInputs() reads
 * the environment, the home folder and the folders fixed at build time; decidePlaces() turns those
 * inputs into Places without reading anything else, so tests can feed it any case; places() chains
 * the two on every call. withSlash() keeps each folder ending in '/' so that names can be appended
 * directly.
 */
#include "places.h"

#include "environment.h"

#include <QDir>
#include <QFileInfo>
#include <pwd.h>
#include <unistd.h>

namespace qv
{

namespace
{

QString withSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/'))) {
        dir += QLatin1Char('/');
    }
    return dir;
}

// An XDG base folder: the variable when it holds an absolute path; a relative
// one is invalid and ignored, as the XDG Base Directory rules ask.
QString xdgBase(const QString &variable, const QString &home, const char *fallback)
{
    if (QDir::isAbsolutePath(variable)) {
        return withSlash(variable);
    }
    // With XDG_DATA_HOME unset and home "/home/u", this gives "/home/u/" followed by
    // ".local/share/".
    return withSlash(home) + QLatin1String(fallback);
}

QString homeFolder()
{
    const QString fromEnv = qEnvironmentVariable("HOME");
    if (QDir::isAbsolutePath(fromEnv)) {
        return fromEnv;
    }
    // Started without HOME (a service, a bare su): the account's own home,
    // never the root folder that QDir::homePath() would fall back to. The
    // reentrant call: places() also runs on pool threads.
    passwd account;
    passwd *found = nullptr;
    char buffer[4096];
    // A non-zero result or a null found means no account entry was found; the home is then empty.
    if (::getpwuid_r(::getuid(), &account, buffer, sizeof buffer, &found) != 0 || !found) {
        return QString();
    }
    return QFile::decodeName(found->pw_dir);
}

} // namespace

QString portableMarkerName()
{
    return QStringLiteral("quorvent.portable");
}

Places decidePlaces(const PlaceInputs &in)
{
    const QString programDir = withSlash(in.programDir);
    const QString configName = QStringLiteral("quorvent.ini");

    Places p;
    p.portable = in.portable;
    // Installed, for example with no XDG_DATA_HOME and home "/home/u", userDir becomes
    // "/home/u/.local/share/quorvent/".
    p.userDir = in.portable ? programDir
                            : xdgBase(in.xdgDataHome, in.home, ".local/share/") +
                                  QStringLiteral("quorvent/");
    p.settingsFile = p.userDir + QStringLiteral("settings.ini");
    p.receiverDataFolder = p.userDir + QStringLiteral("Data/");
    if (in.portable) {
        p.dataTestFolder = QStringLiteral("./Data/");
        p.dataLoadFolder = withSlash(in.workingDir) + QStringLiteral("Data/");
    } else {
        p.dataTestFolder = p.receiverDataFolder;
        p.dataLoadFolder = p.receiverDataFolder;
    }

    // A set QUORVENT_CONFIG yields a single candidate, so firstExisting finds nothing when that
    // file is missing rather than falling back to another.
    if (!in.configVariable.isEmpty()) {
        p.configFiles = QStringList{in.configVariable};
        p.configNamedByVariable = true;
    } else {
        // With programDir "/opt/q", the first candidate is "/opt/q/quorvent.ini".
        p.configFiles = QStringList{
            programDir + configName,
            xdgBase(in.xdgConfigHome, in.home, ".config/") + QStringLiteral("quorvent/") +
                configName,
            withSlash(in.systemConfigDir) + QStringLiteral("quorvent/") + configName,
        };
    }

    p.manualFolders =
        QStringList{programDir, withSlash(in.installedDataDir) + QStringLiteral("quorvent/")};
    return p;
}

QString firstExisting(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return QString();
}

PlaceInputs placeInputs()
{
    PlaceInputs in;
    in.programDir = programDir();
    in.portable = programIsPortable();
    in.workingDir = QDir::currentPath();
    in.home = homeFolder();
    in.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    in.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    in.configVariable = qEnvironmentVariable("QUORVENT_CONFIG");
    // Both come from the QUORVENT_SYSCONFDIR and QUORVENT_INSTALL_DATADIR macros set at build
    // time; only the other inputs come from the running process.
    in.systemConfigDir = QStringLiteral(QUORVENT_SYSCONFDIR);
    in.installedDataDir = QStringLiteral(QUORVENT_INSTALL_DATADIR);
    return in;
}

Places places()
{
    return decidePlaces(placeInputs());
}

} // namespace qv
