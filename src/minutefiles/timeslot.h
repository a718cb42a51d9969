#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace qv
{

// The two format texts callers build a minute key with; both give the same key.
inline constexpr QStringView kTimeSlotFormatMM = u"YYYYMMDD_HHMM";
inline constexpr QStringView kTimeSlotFormatNN = u"YYYYMMDD_HHNN";

// Formats t by a date-time format text of the kind the data file names are
// written with. Specifiers, in either case: YYYY four-digit year, YY two-digit
// year, MM/M month, DD/D day, HH/H hour (24-hour clock), NN/N minute, SS/S
// second (the doubled forms with a leading zero). An M run that follows an hour
// specifier, with no other letter between, is the minute. Every other
// character is copied.
QString formatDateTime(QStringView format, const QDateTime &t);

// The minute key "YYYYMMDD_HHMM" (13 characters); seconds are dropped, not rounded.
QString timeSlotKey(const QDateTime &t);
// The same key through either format text above.
QString timeSlotKey(const QDateTime &t, QStringView format);

// The data file names of a key: "B" + key + ".dat" and "S" + key + ".dat".
QString buyFileName(const QString &key);
QString sellFileName(const QString &key);

// The keys of the trading day so far at `now`: from 09:00 on, one a minute, up
// to and including the current minute; the whole day (09:00 to 15:20, 381 keys)
// from 15:21 on; none before 09:00.
QStringList timeSlotWindow(const QDateTime &now);

} // namespace qv
