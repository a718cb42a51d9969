/*
 * Decides, on any thread, whether a new minute's buy and sell files are ready for reload, and
 * picks the moment that the reload uses.
 */
#include "minutewatch.h"

#include "minutefiles/datafolder.h"
#include "minutefiles/timeslot.h"

namespace qv
{

std::optional<QString> newMinuteToReload(const QDateTime &now, const MinuteWatch &watch)
{
    const QString key = timeSlotKey(now);
    // The same minute as the last reload returns early without touching the file system.
    if (key == watch.lastKey()) {
        return std::nullopt;
    }
    if (!isDataFile(dataTestPath(buyFileName(key)))) {
        return std::nullopt;
    }
    if (!isDataFile(dataTestPath(sellFileName(key)))) {
        return std::nullopt;
    }
    return key;
}

QDateTime reloadMoment(const QString &key, const QDateTime &now)
{
    if (timeSlotKey(now) == key) {
        return now;
    }
    // Parsed with the key's own pattern, which gives the start of that minute.
    return QDateTime::fromString(key, QStringLiteral("yyyyMMdd_HHmm"));
}

} // namespace qv
