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
// by replacing the name itself, so a requested file replaces such an entry.
bool isDataFile(const QString &path);

} // namespace qv
