// The stock master file "Stock.txt": records built from fuzzed fields read
// back to those fields and land in the grid rows they name; any text at all
// loads without harm, failing only with the row-number error.
#include "analysis/orderpanel/stockmaster.h"
#include "fuzzcheck.h"
#include "platform/errors.h"
#include "platform/inttext.h"
#include "platform/memolines.h"
#include "platform/stringgrid.h"
#include "platform/texttrim.h"

#include <QStringList>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <map>
#include <optional>

namespace
{

// Characters the fields are made of: blanks and controls that trimming
// removes, signs and hex markers the number rule looks at, hangul.
const char16_t kPalette[] = u" \t\x01+-$xX0123456789AaFfKk가한_.,";

// The length is drawn from 0 to width; the index bound is size minus 2 because std::size counts
// the literal's terminating null.
QString fuzzText(FuzzedDataProvider &in, int width)
{
    QString s;
    const int len = in.ConsumeIntegralInRange(0, width);
    for (int i = 0; i < len; ++i) {
        s += QChar(kPalette[in.ConsumeIntegralInRange<size_t>(0, std::size(kPalette) - 2)]);
    }
    return s;
}

// A number right- or left-aligned in its width, with a '+' or zeros before it.
QString fuzzNumber(FuzzedDataProvider &in, int width, qint64 &value)
{
    value = in.ConsumeIntegral<qint64>();
    QString digits = QString::number(value);
    // A '+' goes only before a non-negative value, so no "+-5" appears.
    if (in.ConsumeBool() && value >= 0) {
        digits.prepend(QLatin1Char('+'));
    }
    // Zeros go after any sign: "-42" in width 6 may become "-00042" while value stays -42.
    while (digits.size() < width && in.ConsumeBool()) {
        digits.insert(
            digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')) ? 1 : 0,
            QLatin1Char('0'));
    }
    // Text that is too wide to fit, such as the 20 characters of the qint64 minimum in an 18-wide
    // field, makes both text and value become zero so they stay in step.
    if (digits.size() > width) {
        value = 0;
        digits = QStringLiteral("0");
    }
    return in.ConsumeBool() ? digits.rightJustified(width) : digits.leftJustified(width);
}

// One generated line plus what reading it should give: the expected field values, and the raw
// market and row columns that decide placement.
struct Record {
    QString line;
    QStringList values;
    QChar market;
    QString rowField;
};

// Column map: kLayout fills 0..83, the market is 84, the row field 85..92 and an unread
// 17-character field 93..109, then the 40- and 16-wide fields end at 166, the full-record length
// that checkRecords tests.
Record fuzzRecord(FuzzedDataProvider &in)
{
    static constexpr struct {
        int width;
        bool number;
    } kLayout[] = {{6, false}, {9, true}, {12, true}, {18, true},
                   {9, true},  {9, true}, {9, true},  {12, false}};
    Record r;
    for (const auto &f : kLayout) {
        if (f.number) {
            qint64 v = 0;
            r.line += fuzzNumber(in, f.width, v);
            r.values << QString::number(v);
        } else {
            const QString text = fuzzText(in, f.width);
            r.line += text.leftJustified(f.width);
            // Text fields are expected back with blanks and controls trimmed from both ends.
            r.values << qv::trimControls(text).toString();
        }
    }
    // Index 0..3 never reaches the terminator; only 'K' and 'k' records are expected to be placed.
    r.market = QChar(u"KkX "[in.ConsumeIntegralInRange(0, 3)]);
    r.line += r.market;
    if (in.ConsumeBool()) {
        // Values -5..20 reach past both ends of the 16-row grids, so out-of-range rows are
        // exercised.
        r.rowField = QString::number(in.ConsumeIntegralInRange(-5, 20)).rightJustified(8);
    } else {
        r.rowField = fuzzText(in, 8).leftJustified(8);
    }
    r.line += r.rowField;
    r.line += fuzzText(in, 17).leftJustified(17);
    for (int width : {40, 16}) {
        const QString text = fuzzText(in, width);
        r.line += text.leftJustified(width);
        r.values << qv::trimControls(text).toString();
    }
    // A record may end early: fields past the end are cut or empty.
    if (in.ConsumeBool()) {
        // After a cut, the expected values come from the reader itself, so only placement and the
        // error are checked for this record.
        const int keep = in.ConsumeIntegralInRange(0, int(r.line.size()));
        r.line.truncate(keep);
        r.values = qv::stockMasterValues(r.line);
    }
    return r;
}

void checkRecords(FuzzedDataProvider &in)
{
    constexpr int rows = 16;
    qv::StringGrid upper(qv::kStockMasterGridColumns, rows);
    qv::StringGrid lower(qv::kStockMasterGridColumns, rows);
    // A marker cell that must stay unless a record lands on upper row 3, which shows that the
    // loader leaves other cells alone.
    upper.setCell(0, 3, QStringLiteral("before"));
    // Keyed by (upper grid, row); a later record for the same key replaces the earlier one.
    std::map<std::pair<bool, int>, QStringList> expected;
    std::optional<QString> expectedError;
    qv::MemoLines lines;
    while (in.remaining_bytes() > 0) {
        const Record r = fuzzRecord(in);
        lines.add(r.line);
        if (r.line.size() >= 166) {
            FUZZ_CHECK_EQ(qv::stockMasterValues(r.line), r.values);
        }
        // Records after the first bad row field are not expected to load, nor are records of
        // another market or records too short to reach column 85.
        if (expectedError || (r.market != u'K' && r.market != u'k') || r.line.size() < 85) {
            continue;
        }
        const QString field = QStringView(r.line).mid(85, 8).toString();
        const std::optional<qint32> row = qv::parseInt32(field);
        if (!row) {
            expectedError = QStringLiteral("'%1' is not a valid integer value").arg(field);
        } else if (*row >= 0 && *row < rows) {
            expected[{r.market == u'K', *row}] = qv::stockMasterValues(r.line);
        }
    }
    // Loading must throw exactly when a bad row field was seen, and with the exact message.
    try {
        qv::loadStockMaster(lines, upper, lower);
        FUZZ_CHECK(!expectedError);
    } catch (const std::exception &e) {
        FUZZ_CHECK(expectedError.has_value());
        FUZZ_CHECK_EQ(qv::errorText(e), *expectedError);
    }
    for (int upperGrid = 0; upperGrid < 2; ++upperGrid) {
        const qv::StringGrid &grid = upperGrid ? upper : lower;
        for (int row = 0; row < rows; ++row) {
            const auto it = expected.find({bool(upperGrid), row});
            // One column past the record fields is checked too and must stay empty.
            for (int c = 0; c < qv::kStockMasterColumns + 1; ++c) {
                QString want;
                if (it != expected.end() && c < qv::kStockMasterColumns) {
                    want = it->second[c];
                } else if (upperGrid && row == 3 && c == 0) {
                    want = QStringLiteral("before");
                }
                FUZZ_CHECK_EQ(grid.cell(c, row), want);
            }
        }
    }
}

// Any bytes as a file: decoded by its byte order mark, then loaded.
void checkRawFile(QByteArrayView bytes)
{
    const QString text = qv::decodeTextFile(bytes.toByteArray());
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        const QByteArrayView body = bytes.sliced(3);
        // The texts are compared only when the body is valid UTF-8, that is, when it survives a
        // round trip unchanged.
        if (QString::fromUtf8(body).toUtf8() == body) {
            FUZZ_CHECK_EQ(text, QString::fromUtf8(body));
        }
    }
    qv::MemoLines lines;
    lines.setText(text);
    qv::StringGrid upper(qv::kStockMasterGridColumns, qv::kStockMasterGridRows);
    qv::StringGrid lower(qv::kStockMasterGridColumns, qv::kStockMasterGridRows);
    try {
        qv::loadStockMaster(lines, upper, lower);
    } catch (const std::exception &e) {
        FUZZ_CHECK(qv::errorText(e).endsWith(QStringLiteral("' is not a valid integer value")));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The low bit of the first byte picks the mode; the rest of the bytes is the input.
    if (data[0] & 1) {
        checkRawFile(QByteArrayView(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)));
    } else {
        FuzzedDataProvider in(data + 1, size - 1);
        checkRecords(in);
    }
    return 0;
}
