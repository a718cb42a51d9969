/*
 * Formats date-times by letter-run format texts and builds the minute keys and data file names
 * from them. formatDateTime scans the format once, taking each run of one letter (case ignored) as
 * a specifier and copying everything else. timeSlotKey and timeSlotWindow produce keys through it,
 * and buyFileName and sellFileName wrap a key with its prefix and extension.
 */
#include "timeslot.h"

#include <algorithm>

namespace qv
{

namespace
{

// Pads with zeros up to minDigits but never cuts a wider number, so the year 12345 at width 4
// stays five digits.
void appendNumber(QString &out, int value, int minDigits)
{
    out += QString::number(value).rightJustified(minDigits, u'0');
}

} // namespace

QString formatDateTime(QStringView format, const QDateTime &t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    QString out;
    out.reserve(format.size() + 8);
    char16_t lastLetter = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        const char16_t c = QChar::toUpper(format[i].unicode());
        // Non-letters are copied without touching lastLetter, so in "HH:MM" the MM still follows
        // the hour and is read as the minute.
        if (c < u'A' || c > u'Z') {
            out += format[i];
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && QChar::toUpper(format[i + run].unicode()) == c) {
            ++run;
        }
        // Y runs take up to four letters, the others up to two.
        const qsizetype used = std::min<qsizetype>(run, c == u'Y' ? 4 : 2);
        // A longer run is split: "YYYYYY" is taken as YYYY and then YY, each formatted on its own.
        const int width = int(used);
        switch (c) {
        case u'Y':
            // Y and YY both give the year's last two digits with a leading zero: 2005 gives "05".
            if (used <= 2) {
                appendNumber(out, d.year() % 100, 2);
            } else {
                appendNumber(out, d.year(), 4);
            }
            break;
        case u'M':
            // lastLetter is H only when the previous letter run was an hour, so "HHMM" gives the
            // minute while "DDMM" gives the month.
            if (lastLetter == u'H') {
                appendNumber(out, tm.minute(), width);
            } else {
                appendNumber(out, d.month(), width);
            }
            break;
        case u'D':
            appendNumber(out, d.day(), width);
            break;
        case u'H':
            appendNumber(out, tm.hour(), width);
            break;
        case u'N':
            appendNumber(out, tm.minute(), width);
            break;
        case u'S':
            appendNumber(out, tm.second(), width);
            break;
        default:
            // An unknown letter run is copied as written, in its own case, up to two letters at a
            // time.
            out += format.mid(i, used);
            break;
        }
        lastLetter = c;
        i += used;
    }
    return out;
}

QString timeSlotKey(const QDateTime &t)
{
    return formatDateTime(kTimeSlotFormatMM, t);
}

QString timeSlotKey(const QDateTime &t, QStringView format)
{
    return formatDateTime(format, t);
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
    const int hhnn = now.time().hour() * 100 + now.time().minute();
    // From 15:21 on, the window ends at 15:20; otherwise it ends at now, seconds included.
    const QDateTime end = hhnn > 1520 ? QDateTime(day, QTime(15, 20)) : now;
    QStringList keys;
    // Steps one minute from 09:00 while at or before end: at 09:02:30 the keys are for 09:00,
    // 09:01 and 09:02; before 09:00 start is already after end and the loop never runs.
    for (QDateTime cur = start; cur <= end; cur = cur.addSecs(60)) {
        keys << timeSlotKey(cur);
    }
    return keys;
}

} // namespace qv
