#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <optional>

namespace qv
{

// The minute that the automatic refresh reloaded last, as a key
// ("YYYYMMDD_HHMM"). The window thread writes it whenever the second buy
// picker changes; the refresh check reads it from a pool thread, so it never
// has to read a control off the window thread.
class MinuteWatch
{
public:
    void setLastKey(const QString &key)
    {
        QMutexLocker lock(&m_mutex);
        m_lastKey = key;
    }
    QString lastKey() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lastKey;
    }

private:
    mutable QMutex m_mutex;
    QString m_lastKey;
};

// The refresh check: the key of `now` when it differs from the last reloaded
// minute and both "./Data/B<key>.dat" and then "./Data/S<key>.dat" exist;
// nothing otherwise. Reads only the clock value given, the watch and the file
// system, so it may run on any thread.
std::optional<QString> newMinuteToReload(const QDateTime &now, const MinuteWatch &watch);

// The moment a reload sets its pickers to: now when it still lies in the
// minute of key, else the start of that minute (the clock moved on between
// the check and the reload; the checked minute is the one whose files exist).
QDateTime reloadMoment(const QString &key, const QDateTime &now);

} // namespace qv
