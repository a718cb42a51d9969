/*
 * Builds a deterministic trading day. The constructor derives 2850 stocks from a fixed seed, then,
 * for the date, fills two flat tables per side, minute and stock: one of running counts and one of
 * last-change minutes. text() reads one minute's slice, drops untraded stocks, sorts the rest
 * busiest first and formats CR LF records. file() encodes that text, and writeFiles() writes both
 * sides for each minute of a clipped range. Every random choice is a splitmix64 hash of its
 * inputs, so nothing changes between calls.
 */
#include "daygen.h"

#include "minutefiles/datafile.h"
#include "minutefiles/timeslot.h"
#include "platform/errors.h"
#include "platform/exclusivefile.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <set>

namespace qvtools
{

namespace
{

constexpr int kStocks = 2850;
constexpr std::uint64_t kUniverseSeed = 0x51a7e5eedULL;

// splitmix64: a small, portable generator, so a date gives the same day everywhere.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Mixes after each argument in turn, so a change in any one argument gives an unrelated value.
std::uint64_t hash(std::uint64_t a, std::uint64_t b, std::uint64_t c = 0, std::uint64_t d = 0)
{
    return mix(mix(mix(mix(a) ^ b) ^ c) ^ d);
}

// Uniform in [0, 1).
double unit(std::uint64_t h)
{
    // Keeps the top 53 bits, which a double holds exactly, and scales them so the result stays
    // below 1.
    return double(h >> 11) * (1.0 / 9007199254740992.0);
}

// Syllables common in Korean company names.
const char16_t *const kSyllables[] = {
    u"삼", u"성", u"전", u"자", u"현", u"대", u"기", u"아", u"엘", u"지", u"화", u"학",
    u"에", u"스", u"케", u"이", u"하", u"닉", u"셀", u"트", u"리", u"온", u"바", u"오",
    u"로", u"직", u"스", u"제", u"약", u"금", u"융", u"증", u"권", u"보", u"험", u"건",
    u"설", u"중", u"공", u"업", u"카", u"오", u"네", u"버", u"신", u"한", u"국", u"우",
    u"리", u"산", u"동", u"서", u"남", u"북", u"텍", u"소", u"프", u"디", u"스", u"플",
    u"레", u"미", u"래", u"에", u"너", u"지", u"솔", u"루", u"션", u"반", u"도", u"체",
    u"정", u"밀", u"통", u"운", u"항", u"식", u"품", u"유", u"통", u"철", u"강", u"해",
};
constexpr int kSyllableCount = int(sizeof(kSyllables) / sizeof(kSyllables[0]));

} // namespace

TradingDay::TradingDay(QDate date) : m_date(date)
{
    // The universe: distinct codes in ascending order, names of 3 to 8 syllables.
    std::set<int> codes;
    // Draws until 2850 distinct codes exist. The set drops duplicates and iterates in ascending
    // order.
    for (std::uint64_t i = 0; int(codes.size()) < kStocks; ++i) {
        // Codes range from 10 to 999989; rightJustified below pads them to six digits.
        codes.insert(10 + int(hash(kUniverseSeed, i) % 999980));
    }
    m_stocks.reserve(kStocks);
    int s = 0;
    for (int code : codes) {
        // Names hash only the fixed seed and the stock's position, never the date, so codes and
        // names are the same on every day.
        const std::uint64_t h = hash(kUniverseSeed, 1000000 + std::uint64_t(s));
        const int syllables = 3 + int(h % 6);
        QString name;
        for (int k = 0; k < syllables; ++k) {
            name += QStringView(kSyllables[hash(h, std::uint64_t(k)) % kSyllableCount]);
        }
        m_stocks.push_back({QByteArray::number(code).rightJustified(6, '0'), name.toUtf8()});
        ++s;
    }

    // The counts: each stock trades at its own rate from its first minute on;
    // most are traded from the opening, some join later in the day.
    const std::uint64_t day = std::uint64_t(date.toJulianDay());
    m_counts.assign(std::size_t(2) * kMinutes * kStocks, 0);
    m_changed.assign(std::size_t(2) * kMinutes * kStocks, 0);
    for (int side = 0; side < 2; ++side) {
        for (int st = 0; st < kStocks; ++st) {
            const std::uint64_t h = hash(day, std::uint64_t(side), std::uint64_t(st));
            // Rates run from 0.2 (unit 0) to just under 100, spread evenly on a log scale.
            const double rate = 0.2 * std::pow(500.0, unit(mix(h ^ 1)));
            // A stock starts at minute 0 with probability 0.92; otherwise it starts at a minute
            // from 1 to 380.
            const int first = unit(mix(h ^ 2)) < 0.92 ? 0 : 1 + int(mix(h ^ 3) % (kMinutes - 1));
            std::uint32_t count = 0;
            int last = first;
            for (int m = 0; m < kMinutes; ++m) {
                if (m >= first) {
                    const std::uint64_t hm = hash(h, std::uint64_t(m));
                    // The added value truncates to its whole part and averages about rate + 0.5,
                    // so slow stocks often add nothing in a minute.
                    auto inc = std::uint32_t(rate * 2.0 * unit(hm) + unit(mix(hm)));
                    if (m == first) {
                        // The first minute always adds at least 1. So a nonzero count means the
                        // stock has traded, and zero means it has not started.
                        inc += 1 + std::uint32_t(rate * 10.0 * unit(mix(hm ^ 4)));
                    }
                    if (inc > 0) {
                        count += inc;
                        last = m;
                    }
                }
                // Entries run by side, then minute, then stock. For example, Sell (1), minute 10,
                // stock 5 sits at (381 + 10) * 2850 + 5. counts() and changed() use the same
                // formula with Buy as 0.
                const std::size_t at =
                    (std::size_t(side) * kMinutes + std::size_t(m)) * kStocks + std::size_t(st);
                m_counts[at] = count;
                m_changed[at] = std::uint16_t(last);
            }
        }
    }
}

int TradingDay::minuteIndex(QTime t)
{
    // 09:10 gives 10 and 15:20 gives 380. Both 08:59 and 15:21 fall outside and give -1.
    const int m = (t.hour() - 9) * 60 + t.minute();
    return m >= 0 && m < kMinutes ? m : -1;
}

QTime TradingDay::minuteTime(int minute)
{
    return QTime(9, 0).addSecs(minute * 60);
}

QString TradingDay::fileName(int minute, Side side) const
{
    const QString key = qv::timeSlotKey(QDateTime(m_date, minuteTime(minute)));
    return side == Side::Buy ? qv::buyFileName(key) : qv::sellFileName(key);
}

const std::uint32_t *TradingDay::counts(int minute, Side side) const
{
    return m_counts.data() +
           (std::size_t(side == Side::Sell) * kMinutes + std::size_t(minute)) * kStocks;
}

const std::uint16_t *TradingDay::changed(int minute, Side side) const
{
    return m_changed.data() +
           (std::size_t(side == Side::Sell) * kMinutes + std::size_t(minute)) * kStocks;
}

QByteArray TradingDay::text(int minute, Side side) const
{
    const std::uint32_t *count = counts(minute, side);
    const std::uint16_t *last = changed(minute, side);

    // Busiest first, as a ranking feed lists them.
    std::vector<int> order;
    order.reserve(kStocks);
    for (int st = 0; st < kStocks; ++st) {
        if (count[st] > 0) {
            order.push_back(st);
        }
    }
    // The sort is stable, so equal counts keep ascending code order and the output is the same
    // every run.
    std::stable_sort(order.begin(), order.end(),
                     [count](int a, int b) { return count[a] > count[b]; });

    QByteArray out;
    out.reserve(qsizetype(order.size()) * 40 + 64);
    out += QStringLiteral("시간,종목코드,종목명,건수\r\n").toUtf8();
    const std::uint64_t day = std::uint64_t(m_date.toJulianDay());
    for (int st : order) {
        const QTime t = minuteTime(last[st]);
        // Seconds come from the date, the stock and its change minute, so a record shows the same
        // time in every later file until its count changes.
        const int second = int(hash(day, std::uint64_t(st), last[st]) % 60);
        char time[8];
        // Six digits plus the terminating null fit in the eight bytes.
        std::snprintf(time, sizeof time, "%02d%02d%02d", t.hour(), t.minute(), second);
        out += time;
        out += ',';
        out += m_stocks[std::size_t(st)].code;
        out += ',';
        out += m_stocks[std::size_t(st)].name;
        out += ',';
        out += QByteArray::number(count[st]);
        out += "\r\n";
    }
    return out;
}

QByteArray TradingDay::file(int minute, Side side) const
{
    return qv::encodeDataFile(text(minute, side));
}

int TradingDay::writeFiles(const QString &folder, QTime from, QTime to) const
{
    if (!QDir().mkpath(folder)) {
        qv::raise(QStringLiteral("Cannot create folder \"%1\"").arg(folder));
    }
    // For 15:18 to 16:00 this gives minutes 378 to 380. A from later than to, or a range wholly
    // outside the day, leaves first above last and returns 0.
    const int first = std::max(0, (from.hour() - 9) * 60 + from.minute());
    const int last = std::min(kMinutes - 1, (to.hour() - 9) * 60 + to.minute());
    int written = 0;
    for (int m = first; m <= last; ++m) {
        for (Side side : {Side::Buy, Side::Sell}) {
            // A write failure raises out of the loop, and files already written stay in place.
            qv::writeFileExclusive(QDir(folder).filePath(fileName(m, side)), file(m, side));
            ++written;
        }
    }
    return written;
}

} // namespace qvtools
