/*
 * Checks the generated trading day three ways. A Buy file is written and read back through the
 * program's own loader. Sell counts at a later minute cover every earlier stock with no lower
 * count. writeFiles clips a range and writes both sides of each minute.
 */
#include "daygen.h"
#include "minutefiles/datafile.h"
#include "platform/inttext.h"
#include "platform/memolines.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

using qvtools::TradingDay;

class DayGenTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filesDecodeToTitleAndRecords();
    void countsNeverFallAndStocksStay();
    void writesBothSidesOfTheRangeOnly();
};

void DayGenTest::filesDecodeToTitleAndRecords()
{
    const TradingDay day(QDate(2025, 3, 5));
    QTemporaryDir dir;
    // Minute 10 is 09:10 and minute 380, the last, is 15:20; the name carries the date and the
    // minute's clock time.
    QCOMPARE(day.fileName(10, TradingDay::Side::Buy), QStringLiteral("B20250305_0910.dat"));
    QCOMPARE(day.fileName(380, TradingDay::Side::Sell), QStringLiteral("S20250305_1520.dat"));
    const QString path = dir.filePath(day.fileName(10, TradingDay::Side::Buy));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(day.file(10, TradingDay::Side::Buy));
    }
    qv::MemoLines memo;
    qv::loadDatFile(path, memo);
    // The bounds hold the title line plus the roughly 92% of 2850 stocks that trade from the
    // opening, and the few that join by minute 10.
    QVERIFY2(memo.count() > 2500 && memo.count() < 3000, qPrintable(QString::number(memo.count())));
    QCOMPARE(memo.line(0), QStringLiteral("시간,종목코드,종목명,건수"));
    for (int i = 1; i < memo.count(); ++i) {
        const QList<QStringView> f = qv::splitFields(memo.lineView(i));
        QCOMPARE(f.size(), 4);
        // Each listed stock last changed at or before 09:10, so its time starts with 09.
        QCOMPARE(f[0].size(), 6);
        QVERIFY(f[0].startsWith(u"09"));
        QCOMPARE(f[1].size(), 6);
        // Each Hangul syllable is one UTF-16 unit, so the length equals the name's 3 to 8
        // syllables.
        QVERIFY(f[2].size() >= 3 && f[2].size() <= 8);
        QVERIFY(qv::strToIntDef(f[3]) > 0);
    }
    // The same date gives the same day.
    QCOMPARE(TradingDay(QDate(2025, 3, 5)).text(10, TradingDay::Side::Buy),
             day.text(10, TradingDay::Side::Buy));
}

void DayGenTest::countsNeverFallAndStocksStay()
{
    const TradingDay day(QDate(2025, 3, 5));
    auto counts = [&](int minute) {
        QHash<QByteArray, qint64> out;
        const QList<QByteArray> lines = day.text(minute, TradingDay::Side::Sell).split('\n');
        // Index 0 is the title. trimmed drops the CR, and the empty piece after the final line
        // break is skipped by the size test.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].trimmed().split(',');
            if (f.size() == 4) {
                out.insert(f[1], f[3].toLongLong());
            }
        }
        return out;
    };
    const auto early = counts(0);
    const auto late = counts(200);
    QVERIFY(late.size() > early.size()); // stocks join during the day
    bool grew = false;
    for (auto it = early.cbegin(); it != early.cend(); ++it) {
        QVERIFY(late.contains(it.key()));
        QVERIFY(late.value(it.key()) >= it.value());
        grew = grew || late.value(it.key()) > it.value();
    }
    QVERIFY(grew);
}

void DayGenTest::writesBothSidesOfTheRangeOnly()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("served");
    // 15:18 is minute 378 and 16:00 clips to 380: three minutes, two sides each, gives 6.
    QCOMPARE(TradingDay(QDate(2026, 1, 2)).writeFiles(folder, QTime(15, 18), QTime(16, 0)), 6);
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"B20260102_1518.dat", "B20260102_1519.dat", "B20260102_1520.dat",
                          "S20260102_1518.dat", "S20260102_1519.dat", "S20260102_1520.dat"}));
}

QTEST_GUILESS_MAIN(DayGenTest)
#include "tst_daygen.moc"
