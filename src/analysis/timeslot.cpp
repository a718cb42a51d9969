/*
 * Builds minute keys and the buy and sell file names made from them, and lists the keys of a
 * trading day.
 */
#include "timeslot.h"

namespace qv {

QString timeSlotKey(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyyMMdd_HHmm"));
}

QString buyFileName(const QString &key)
{
    return QStringLiteral("B") + key + QStringLiteral(".dat");
}

QString sellFileName(const QString &key)
{
    return QStringLiteral("S") + key + QStringLiteral(".dat");
}

QStringList timeSlotWindow(const QDateTime &now)
{
    const QDate day = now.date();
    const QDateTime start(day, QTime(9, 0));
    // Example: at 15:21 hhnn is 1521, so the window stops at 15:20. At 15:20:40 hhnn is 1520, so
    // the window ends at now and still includes 15:20:00.
    const int hhnn = now.time().hour() * 100 + now.time().minute();
    const QDateTime end = hhnn > 1520 ? QDateTime(day, QTime(15, 20)) : now;
    QStringList keys;
    for (QDateTime cur = start; cur <= end; cur = cur.addSecs(60)) {
        keys << timeSlotKey(cur);
    }
    return keys;
}

} // namespace qv
