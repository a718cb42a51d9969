// The comparison report read back: a report made from two fuzzed sources
// parses into exactly the rows it was made of; the difference lines built from
// two reports parse into their own numbers; any text at all parses without
// harm into at most one row a line.
#include "analysis/mainwindow/comparison.h"
#include "analysis/orderpanel/reporttext.h"
#include "fuzzcheck.h"
#include "platform/inttext.h"
#include "platform/memolines.h"
#include "platform/stringgrid.h"
#include "platform/texttrim.h"

#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

namespace
{

QString fuzzText(FuzzedDataProvider &in, int maxLen)
{
    // Few characters, so codes repeat and the report's own marks turn up.
    static const char16_t kPalette[] = u"0A5 -():,=Ok가\t";
    QString s;
    const int len = in.ConsumeIntegralInRange(0, maxLen);
    for (int i = 0; i < len; ++i) {
        s += QChar(kPalette[in.ConsumeIntegralInRange<size_t>(0, std::size(kPalette) - 2)]);
    }
    return s;
}

// What a report line can carry back: a code that the line's first " - "
// ends and that has no blank at either end; a name that its first " (" ends.
bool carried(const QString &code, const QString &name)
{
    return !code.isEmpty() && code == qv::trimControls(code) &&
           QString(code + u" - ").indexOf(u" - ") == code.size() &&
           QString(name + u" (").indexOf(u" (") == name.size() && !name.contains(u'\t');
}

void fillMap(FuzzedDataProvider &in, qv::StockMap &map, bool &usable)
{
    const int n = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < n; ++i) {
        qv::TStockData d;
        d.StockCode = fuzzText(in, 4);
        d.StockName = fuzzText(in, 6);
        d.Occurrences = in.ConsumeIntegral<qint32>();
        usable = usable && carried(d.StockCode, d.StockName);
        map.addOrSet(std::move(d));
    }
}

void checkRoundTrip(FuzzedDataProvider &in)
{
    qv::StockMap map1;
    qv::StockMap map2;
    bool usable = true;
    fillMap(in, map1, usable);
    fillMap(in, map2, usable);
    qv::MemoLines memo;
    qv::compareStockData(map1, map2, memo);
    qv::StringGrid newStocks;
    qv::StringGrid increased;
    qv::populateGrids(memo, newStocks, increased);
    if (!usable) {
        return;
    }
    int row = 1;
    for (const qv::TStockData &d : map2) {
        if (map1.find(d.StockCode)) {
            continue;
        }
        FUZZ_CHECK_EQ(newStocks.cell(0, row), d.StockCode);
        FUZZ_CHECK_EQ(newStocks.cell(1, row), d.StockName);
        FUZZ_CHECK_EQ(newStocks.cell(2, row), u' ' + QString::number(d.Occurrences));
        ++row;
    }
    FUZZ_CHECK_EQ(newStocks.rowCount(), row);
    row = 1;
    for (const qv::TStockData &old : map1) {
        const qv::TStockData *now = map2.find(old.StockCode);
        if (!now || now->Occurrences <= old.Occurrences) {
            continue;
        }
        FUZZ_CHECK_EQ(increased.cell(0, row), now->StockCode);
        FUZZ_CHECK_EQ(increased.cell(1, row), now->StockName);
        FUZZ_CHECK_EQ(increased.cell(2, row), QString::number(old.Occurrences));
        FUZZ_CHECK_EQ(increased.cell(3, row), QString::number(now->Occurrences));
        FUZZ_CHECK_EQ(increased.cell(4, row), QString::number(qint32(quint32(now->Occurrences) -
                                                                     quint32(old.Occurrences))));
        ++row;
    }
    FUZZ_CHECK_EQ(increased.rowCount(), row);

    // The utilities read the same lines: code and name, and the count.
    for (int i = 0; i < memo.count(); ++i) {
        const QString line = memo.line(i);
        if (!line.contains(u" - ")) {
            continue;
        }
        QString code;
        QString name;
        qv::splitCodeAndName(line, name, code);
        const qint32 count = qv::extractCount(line);
        if (!line.contains(u"(Occurrences:") && !line.contains(u"(Old:")) {
            continue;
        }
        // The count the line was made with, when no mark of the name gets in the way.
        const QString tail = line.mid(line.lastIndexOf(u' ') + 1).chopped(1);
        if (!code.isEmpty() && line.indexOf(u')') == line.size() - 1 &&
            line.count(u"(Occurrences:") + line.count(u", New:") == 1) {
            FUZZ_CHECK_EQ(count, qv::strToIntDef(tail));
        }
    }
}

// Two lists of report lines from the fuzzer, compared and read back.
void checkDifferences(FuzzedDataProvider &in)
{
    qv::MemoLines buy;
    qv::MemoLines sell;
    const int n = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < n; ++i) {
        (in.ConsumeBool() ? buy : sell).add(fuzzText(in, 30));
    }
    qv::MemoLines result;
    qv::compareMemoBoxes(buy, sell, result);
    qv::StringGrid grid;
    qv::populateGridFromMemo(result, grid);
    FUZZ_CHECK(grid.rowCount() <= result.count() + 1);
    for (int r = 1; r < grid.rowCount(); ++r) {
        const qint64 b = qv::strToInt64Def(grid.cell(2, r));
        const qint64 s = qv::strToInt64Def(grid.cell(3, r));
        // Every line says buy exceeds sell; when the parts read back, they agree.
        const std::optional<qint32> diff = qv::parseInt32(grid.cell(4, r));
        if (b - s == qint32(b - s) && diff && *diff != 0) {
            FUZZ_CHECK_EQ(qint64(*diff), b - s);
        }
    }
    qv::sortMemoByNumber(result);
    for (int i = 1; i < result.count(); ++i) {
        const auto number = [&](int k) {
            const QString line = result.line(k);
            return *qv::parseInt32(
                qv::trimControls(QStringView(line).sliced(line.indexOf(u'=') + 1)));
        };
        FUZZ_CHECK(number(i - 1) >= number(i));
    }
}

void checkRawText(QByteArrayView bytes)
{
    qv::MemoLines memo;
    memo.setText(QString::fromUtf8(bytes));
    qv::StringGrid newStocks;
    qv::StringGrid increased;
    qv::populateGrids(memo, newStocks, increased);
    FUZZ_CHECK(newStocks.rowCount() + increased.rowCount() <= memo.count() + 2);
    qv::StringGrid differences;
    qv::populateGridFromMemo(memo, differences);
    FUZZ_CHECK(differences.rowCount() <= memo.count() + 1);
    qv::StringGrid counts;
    qv::saveMemoDataToGrid(memo, counts);
    FUZZ_CHECK(counts.rowCount() <= memo.count() + 1);
    qv::MemoLines result;
    qv::compareMemoBoxes(memo, memo, result);
    FUZZ_CHECK_EQ(result.count(), 0); // nothing exceeds itself
    const int before = memo.count();
    qv::sortMemoByNumber(memo);
    FUZZ_CHECK(memo.count() <= before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    FuzzedDataProvider in(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        checkRoundTrip(in);
        break;
    case 1:
        checkDifferences(in);
        break;
    default:
        checkRawText(QByteArrayView(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)));
        break;
    }
    return 0;
}
