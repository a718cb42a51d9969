/*
 * Checks the minute time-slot helpers of qv: a moment's key cuts it to its minute as date,
 * underscore, hour and minute; formatDateTime expands date and time letters in a pattern; buy and
 * sell file names wrap a key; and timeSlotWindow lists the keys from the opening minute up to now.
 * Every moment is built from QDate and QTime, so no clock is read and results do not depend on
 * when the tests run.
 */
#include "minutefiles/timeslot.h"

#include <QTest>

class TimeSlotTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keyCutsSecondsNotRounds_data();
    void keyCutsSecondsNotRounds();
    void formatsDateTimeSpecifiers_data();
    void formatsDateTimeSpecifiers();
    void fileNamesJoinSideKeyAndExtension();
    void windowCoversTradingDaySoFar_data();
    void windowCoversTradingDaySoFar();
};

// Seconds and milliseconds are dropped, never rounded: 09:10:59.999 still gives minute 0910.
void TimeSlotTest::keyCutsSecondsNotRounds_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("key");
    QTest::newRow("seconds dropped")
        << QDateTime(QDate(2025, 3, 5), QTime(9, 10, 42)) << "20250305_0910";
    QTest::newRow("minute cut, not rounded")
        << QDateTime(QDate(2025, 3, 5), QTime(9, 10, 59, 999)) << "20250305_0910";
    QTest::newRow("midnight") << QDateTime(QDate(2025, 12, 31), QTime(0, 0)) << "20251231_0000";
    QTest::newRow("afternoon on 24-hour clock")
        << QDateTime(QDate(2026, 1, 2), QTime(15, 20, 1)) << "20260102_1520";
    QTest::newRow("last minute of the day")
        << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)) << "20240229_2359";
}

void TimeSlotTest::keyCutsSecondsNotRounds()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, key);
    QCOMPARE(qv::timeSlotKey(time), key);
    // The default format and both named formats must give the same key, whether the minute is
    // spelled MM after the hour or NN.
    QCOMPARE(qv::timeSlotKey(time, qv::kTimeSlotFormatMM), key);
    QCOMPARE(qv::timeSlotKey(time, qv::kTimeSlotFormatNN), key);
}

// mm is the minute right after an hour token, even across a separator such as ':', but a letter
// between them or no hour before it makes it the month; letters match in any case, and single
// letters print without a leading zero, y as two digits.
void TimeSlotTest::formatsDateTimeSpecifiers_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    // 5 March 2025, 09:07:04
    QTest::newRow("mm after hour is minute") << "YYYYMMDD_HHMM"
                                             << "20250305_0907";
    QTest::newRow("nn is minute") << "YYYYMMDD_HHNN"
                                  << "20250305_0907";
    QTest::newRow("lower case") << "yyyymmdd_hhnn"
                                << "20250305_0907";
    QTest::newRow("separator between hour and mm") << "hh:mm:ss"
                                                   << "09:07:04";
    QTest::newRow("letter between hour and mm") << "HH x MM"
                                                << "09 x 03";
    QTest::newRow("mm before hour is month") << "MM HH"
                                             << "03 09";
    QTest::newRow("single letters without leading zero") << "y-m-d h:n:s"
                                                         << "25-3-5 9:7:4";
    QTest::newRow("other characters copied") << "B_YYYY-x!"
                                             << "B_2025-x!";
}

void TimeSlotTest::formatsDateTimeSpecifiers()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(qv::formatDateTime(format, QDateTime(QDate(2025, 3, 5), QTime(9, 7, 4))), text);
}

void TimeSlotTest::fileNamesJoinSideKeyAndExtension()
{
    // B marks the buy file and S the sell file; both add .dat after the key.
    QCOMPARE(qv::buyFileName("20250305_0910"), QStringLiteral("B20250305_0910.dat"));
    QCOMPARE(qv::sellFileName("20250305_0910"), QStringLiteral("S20250305_0910.dat"));
}

// The window runs from 09:00 to the current minute and stops at 15:20: 09:00 to 15:20 is 380
// minutes, plus the first minute, 381 keys; at 09:10:59 there are 11, before 09:00 none.
void TimeSlotTest::windowCoversTradingDaySoFar_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("last");
    QTest::newRow("before the opening") << QTime(8, 59, 59) << 0 << "";
    QTest::newRow("first minute") << QTime(9, 0, 30) << 1 << "20250305_0900";
    QTest::newRow("mid morning") << QTime(9, 10, 59) << 11 << "20250305_0910";
    QTest::newRow("last minute") << QTime(15, 20, 59) << 381 << "20250305_1520";
    QTest::newRow("after the close") << QTime(18, 0) << 381 << "20250305_1520";
}

void TimeSlotTest::windowCoversTradingDaySoFar()
{
    QFETCH(QTime, now);
    QFETCH(int, count);
    QFETCH(QString, last);
    const QStringList keys = qv::timeSlotWindow(QDateTime(QDate(2025, 3, 5), now));
    QCOMPARE(keys.size(), count);
    // First and last keys are checked only when the list is not empty.
    if (count > 0) {
        QCOMPARE(keys.first(), QStringLiteral("20250305_0900"));
        QCOMPARE(keys.last(), last);
    }
}

QTEST_APPLESS_MAIN(TimeSlotTest)
#include "tst_timeslot.moc"
