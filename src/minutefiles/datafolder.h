#pragma once

#include <QString>

namespace qv
{

// The folder "Data" that holds the day's data files, in the three forms the
// program names it:
// - the receiver writes beside the program file: programDir() + "Data/";
// - existence tests (and the deletion at close) use "./Data/" + name and "./Data";
// - loads join the working folder with "Data/" + name.
// The forms name the same folder when the program is started in its own folder.

QString receiverDataFolder();                  // programDir() + "Data/"
QString dataTestPath(const QString &fileName); // "./Data/" + fileName
inline QString dataTestFolder()
{
    return QStringLiteral("./Data");
}
QString dataLoadPath(const QString &fileName); // <cwd>/Data/<fileName>

// True only when path names a regular file itself: a folder, a symbolic link
// (whatever it leads to) or anything else under a data file's name counts as
// missing, for the requesters and the loads alike. The receiver stores a file
// by replacing the name itself, so a requested file replaces a link (never
// touching what it leads to), any other entry that is no folder, and an empty
// folder. A folder with contents is left whole: the name stays missing, the
// replies for it are read and dropped, and the receiver shows that failure
// once for the name, until its file is stored.
bool isDataFile(const QString &path);

} // namespace qv
