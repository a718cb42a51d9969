#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <vector>

namespace qvtools {

// A made-up but realistic trading day of minute data files, the same for the
// same date on every machine: about 2,700 stocks a file (six-digit code, a
// Hangul name of 3 to 8 syllables), counts that only grow through the day and
// stocks that join during the day. Codes and names stay the same across days;
// the counts depend on the date.
class TradingDay
{
public:
    enum class Side { Buy, Sell };

    static constexpr int kMinutes = 381; // 09:00 .. 15:20

    explicit TradingDay(QDate date);

    QDate date() const { return m_date; }

    // The minute index of a time of day (09:00 is 0), or -1 outside the day.
    static int minuteIndex(QTime t);
    static QTime minuteTime(int minute);

    // "B" or "S" + "YYYYMMDD_HHMM" + ".dat".
    QString fileName(int minute, Side side) const;

    // The decoded text: a title line, then one "time,code,name,count" record a
    // line, each line ending in CR LF, in UTF-8.
    QByteArray text(int minute, Side side) const;
    // The file's bytes: text() in the writer's base64 coding.
    QByteArray file(int minute, Side side) const;

    // Writes the B and S files of every minute from `from` to `to` (times of day,
    // clipped to 09:00 .. 15:20) into folder, which is created. Returns the
    // number of files written; raises qv::Error when one cannot be written.
    int writeFiles(const QString &folder, QTime from, QTime to) const;

private:
    struct Stock {
        QByteArray code; // six digits
        QByteArray name; // UTF-8
    };

    const std::uint32_t *counts(int minute, Side side) const;
    const std::uint16_t *changed(int minute, Side side) const;

    QDate m_date;
    std::vector<Stock> m_stocks;
    // Per side and minute, per stock: the count so far (0: not traded yet) and
    // the minute of its last change.
    std::vector<std::uint32_t> m_counts;
    std::vector<std::uint16_t> m_changed;
};

} // namespace qvtools
