#pragma once

#include <QString>

namespace qv
{

// The folder "Data" that holds the day's data files, in the three forms the
// program names it (places.h says where each lies, portable or installed):
// - the receiver writes to receiverDataFolder();
// - existence tests (and the deletion at close) use dataTestPath() and
//   dataTestFolder(): "./Data/" + name and "./Data" for a portable copy;
// - loads use dataLoadPath(): the working folder joined with "Data/" + name
//   for a portable copy.
// A portable copy's forms name the same folder when it is started in its own
// folder; an installed program's always do.

QString receiverDataFolder();                  // ends in '/'
QString dataTestPath(const QString &fileName);
QString dataTestFolder(); // without the trailing '/'
QString dataLoadPath(const QString &fileName);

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
