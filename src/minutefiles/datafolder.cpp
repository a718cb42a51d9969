#include "datafolder.h"

#include "platform/environment.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace qv
{

QString receiverDataFolder()
{
    return programDir() + QStringLiteral("Data/");
}

QString dataTestPath(const QString &fileName)
{
    return QStringLiteral("./Data/") + fileName;
}

QString dataLoadPath(const QString &fileName)
{
    QString dir = QDir::currentPath();
    if (!dir.endsWith(QLatin1Char('/'))) {
        dir += QLatin1Char('/');
    }
    return dir + QStringLiteral("Data/") + fileName;
}

bool isDataFile(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace qv
