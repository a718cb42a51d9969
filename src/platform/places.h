#pragma once

#include <QString>
#include <QStringList>

namespace qv
{

// Where each file of the program lives, decided in one place.
//
// A program file with the marker file beside it is a portable copy: it keeps
// settings.ini and the Data folder beside itself (the build tree's program
// has the marker). Without the marker the program is installed: an installed
// program cannot write beside itself (/usr/bin), so it keeps them in the
// user's data folder, $XDG_DATA_HOME/quorvent/ (by default
// ~/.local/share/quorvent/), and writes nothing outside the user's home. The
// marker decides, not whether the folder is writable: as root every folder is.

// The marker's file name, looked for beside the program file.
QString portableMarkerName();

// What the places depend on. placeInputs() gathers them from the running
// program; decidePlaces() depends on nothing else, so every case can be
// decided without touching the real home.
struct PlaceInputs {
    QString programDir;       // the program file's folder
    bool portable = false;    // the marker lies beside the program file
    QString workingDir;       // the process's working folder
    QString home;             // the user's home folder
    QString xdgDataHome;      // $XDG_DATA_HOME as set (empty: unset)
    QString xdgConfigHome;    // $XDG_CONFIG_HOME as set (empty: unset)
    QString configVariable;   // $QUORVENT_CONFIG as set (empty: unset)
    QString systemConfigDir;  // the install prefix's sysconfdir: /etc for /usr
    QString installedDataDir; // the install prefix's datadir: /usr/share for /usr
};

struct Places {
    bool portable = false;

    // The folder of the program's own files (settings.ini and Data/), ending
    // in '/': the program's folder when portable, the user's data folder when
    // installed. Whoever writes there first creates it.
    QString userDir;
    QString settingsFile; // userDir + "settings.ini"

    // The Data folder in the forms its users name it, each ending in '/'.
    // Portable, as the program always did: the receiver writes beside the
    // program file, the existence tests (and the deletion at close) look in
    // "./Data/", the loads in the working folder's Data/; they agree when the
    // program is started in its own folder. Installed, all three are
    // userDir + "Data/", wherever the program is started from.
    QString receiverDataFolder;
    QString dataTestFolder;
    QString dataLoadFolder;

    // The configuration files looked at, in order; the first that exists is
    // read. QUORVENT_CONFIG, when set, is the only one: a file named on
    // purpose that is missing is reported, not replaced by another. Otherwise:
    // beside the program, $XDG_CONFIG_HOME/quorvent/quorvent.ini (by default
    // ~/.config/...), then the system's <sysconfdir>/quorvent/quorvent.ini.
    QStringList configFiles;
    bool configNamedByVariable = false;

    // The folders the manual PDF is looked for in, in order, each ending in
    // '/': beside the program, then the installed data folder's quorvent/.
    QStringList manualFolders;
};

// The XDG variables count only when they hold an absolute path (the XDG Base
// Directory rules); otherwise their defaults under home hold.
Places decidePlaces(const PlaceInputs &in);

// The inputs of the running program: programDir() and programIsPortable(),
// the working folder, the environment, the home folder ($HOME, else the
// account's) and the install folders the build was configured with.
PlaceInputs placeInputs();

// The first of paths that exists (a file or anything else under that name),
// or an empty text when none does: how a configuration or the manual is
// picked from its places.
QString firstExisting(const QStringList &paths);

// decidePlaces(placeInputs()): the places of the running program, decided
// anew at each call so tests may change the folder and the environment.
Places places();

} // namespace qv
