#include "datafolder.h"

#include "platform/environment.h"

#include <QDir>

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

} // namespace qv
