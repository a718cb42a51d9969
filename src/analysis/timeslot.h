#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qv {

// The minute key "YYYYMMDD_HHMM" (13 characters); seconds are dropped, not rounded.
QString timeSlotKey(const QDateTime &t);

// The data file names of a key: "B" + key + ".dat" and "S" + key + ".dat".
QString buyFileName(const QString &key);
QString sellFileName(const QString &key);

// The keys of the trading day so far at `now`: from 09:00 on, one a minute, up
// to and including the current minute; the whole day (09:00 to 15:20, 381 keys)
// from 15:21 on; none before 09:00.
QStringList timeSlotWindow(const QDateTime &now);

} // namespace qv
