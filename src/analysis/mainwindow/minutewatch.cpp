#include "minutewatch.h"

#include "minutefiles/datafolder.h"
#include "minutefiles/timeslot.h"

#include <QFileInfo>

namespace qv
{

namespace
{

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

std::optional<QString> newMinuteToReload(const QDateTime &now, const MinuteWatch &watch)
{
    const QString key = timeSlotKey(now);
    if (key == watch.lastKey()) {
        return std::nullopt;
    }
    if (!fileExists(dataTestPath(buyFileName(key)))) {
        return std::nullopt;
    }
    if (!fileExists(dataTestPath(sellFileName(key)))) {
        return std::nullopt;
    }
    return key;
}

QDateTime reloadMoment(const QString &key, const QDateTime &now)
{
    if (timeSlotKey(now) == key) {
        return now;
    }
    return QDateTime::fromString(key, QStringLiteral("yyyyMMdd_HHmm"));
}

} // namespace qv
