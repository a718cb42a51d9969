/*
 * Builds the data folder paths by appending file names to the folders places() reports, and tests
 * entries without following links.
 */
#include "datafolder.h"

#include "platform/places.h"

#include <QFile>
#include <sys/stat.h>

namespace qv
{

QString receiverDataFolder()
{
    return places().receiverDataFolder;
}

QString dataTestPath(const QString &fileName)
{
    return places().dataTestFolder + fileName;
}

QString dataTestFolder()
{
    QString folder = places().dataTestFolder;
    // Drops the trailing '/', so "./Data/" becomes "./Data".
    folder.chop(1);
    return folder;
}

QString dataLoadPath(const QString &fileName)
{
    return places().dataLoadFolder + fileName;
}

bool isDataFile(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace qv
