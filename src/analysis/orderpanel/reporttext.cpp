/*
 * Parses and rewrites memo lines for the comparison report. saveMemoDataToGrid counts repeated
 * "time:code:…:name" lines into a grid. ReportTable reads "code - name (Occurrences: n)" or "(Old:
 * …, New: n)" entries. compareMemoBoxes subtracts a sell report from a buy report and writes "code
 * - name: buy - sell = diff" lines, which populateGridFromMemo is built to split back into a
 * five-column grid. sortMemoByNumber reorders lines by the number after "=". The small slicing
 * helpers are shared by these routines.
 */
#include "reporttext.h"

#include "platform/inttext.h"
#include "platform/memolines.h"
#include "platform/stringgrid.h"
#include "platform/texttrim.h"

#include <QHash>
#include <algorithm>
#include <numeric>
#include <vector>

namespace qv
{

namespace
{

// s[from, to), empty when the end comes before the start or either lies outside.
QStringView between(QStringView s, qsizetype from, qsizetype to)
{
    // Both ends are clamped first, so between("abc", 1, 10) gives "bc", and a -1 end from a failed
    // indexOf gives an empty view.
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, s.size());
    return to > from ? s.sliced(from, to - from) : QStringView();
}

// Takes a field off the front of rest: the text before the first sep (empty
// when there is none); then removes the text through the first cut, or the
// first cut.size() - 1 characters when there is no cut.
QString takeField(QString &rest, QStringView sep, QStringView cut)
{
    const qsizetype s = rest.indexOf(sep);
    QString field = s < 0 ? QString() : rest.left(s);
    const qsizetype c = rest.indexOf(cut);
    // When cut is missing, cut.size() - 1 characters are removed: two characters for " - ", one
    // for ": ".
    rest.remove(0, c < 0 ? cut.size() - 1 : c + cut.size());
    return field;
}

struct ReportEntry {
    QString code; // as first met
    QString name;
    qint32 count = 0;
};

// Report entries in the order their codes were first met; codes compared
// without regard to case; a repeated code takes the later name and count.
class ReportTable
{
public:
    // Only lines containing "(Occurrences:" or "(Old:" become entries; every other line is
    // skipped.
    explicit ReportTable(const MemoLines &report)
    {
        for (int i = 0; i < report.count(); ++i) {
            const QStringView line = report.lineView(i);
            if (!line.contains(u"(Occurrences:") && !line.contains(u"(Old:")) {
                continue;
            }
            ReportEntry e;
            splitCodeAndName(line, e.name, e.code);
            e.count = extractCount(line);
            // Keys are case-folded, so "a1" and "A1" are one entry, and the entry keeps the
            // spelling of the code as first met.
            const QString key = e.code.toCaseFolded();
            if (const auto it = m_index.constFind(key); it != m_index.cend()) {
                m_entries[*it].name = e.name;
                m_entries[*it].count = e.count;
            } else {
                // The index is inserted before the push, so each stored int equals the entry's
                // position in m_entries.
                m_index.insert(key, int(m_entries.size()));
                m_entries.push_back(std::move(e));
            }
        }
    }

    const ReportEntry *find(const QString &code) const
    {
        const auto it = m_index.constFind(code.toCaseFolded());
        // The returned pointer points into m_entries, which nothing changes after construction, so
        // it stays valid for the table's lifetime.
        return it == m_index.cend() ? nullptr : &m_entries[*it];
    }

    const std::vector<ReportEntry> &entries() const { return m_entries; }

private:
    QHash<QString, int> m_index;
    std::vector<ReportEntry> m_entries;
};

QString differenceLine(const ReportEntry &e, qint64 buy, qint64 sell)
{
    // The layout here is exactly what populateGridFromMemo splits. For example, code A1, name Foo,
    // 5 and 2 give "A1 - Foo: 5 - 2 = 3".
    return QStringLiteral("%1 - %2: %3 - %4 = %5")
        .arg(e.code, e.name)
        .arg(buy)
        .arg(sell)
        .arg(buy - sell);
}

} // namespace

void saveMemoDataToGrid(const MemoLines &memo, StringGrid &grid)
{
    struct Entry {
        QString key; // code ":" name
        QString time;
        qint32 count = 0;
    };
    std::vector<Entry> entries;
    QHash<QString, std::size_t> index;
    for (int i = 0; i < memo.count(); ++i) {
        const QStringView line = memo.lineView(i);
        const qsizetype first = line.indexOf(u':');
        // The time is the text before the first colon, the code lies between the first and second
        // colons, and the name follows the last colon. For example, "0930:A1:Foo" gives time
        // "0930", code "A1" and name "Foo". A line with one colon gets an empty code.
        const qsizetype second = first < 0 ? -1 : line.indexOf(u':', first + 1);
        const qsizetype last = line.lastIndexOf(u':');
        const QStringView time = first < 0 ? QStringView() : line.left(first);
        const QStringView code = second < 0 ? QStringView() : between(line, first + 1, second);
        // When the line has no colon, last is -1, so the whole line becomes the name and the key
        // is ":" followed by the line.
        const QStringView name = line.sliced(last + 1);
        const QString key = code.toString() + u':' + name;
        if (const auto it = index.constFind(key); it != index.cend()) {
            Entry &e = entries[*it];
            ++e.count;
            // Times compare as strings, so a repeated key keeps the lexically greatest time.
            if (time > QStringView(e.time)) {
                e.time = time.toString();
            }
        } else {
            index.insert(key, entries.size());
            entries.push_back({key, time.toString(), 1});
        }
    }
    // Entries are ordered by greatest time string first, then by higher count. The stable sort
    // keeps first-met order for full ties.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.time != b.time) {
            return a.time > b.time;
        }
        return a.count > b.count;
    });
    grid.setColCount(4);
    grid.setRowCount(int(entries.size()) + 1);
    grid.setCell(0, 0, QStringLiteral("Time"));
    grid.setCell(1, 0, QStringLiteral("Stock Code"));
    grid.setCell(2, 0, QStringLiteral("Stock Name"));
    grid.setCell(3, 0, QStringLiteral("Occurrences"));
    int row = 1;
    for (const Entry &e : entries) {
        // The code part came from between two colons and so holds none itself, which makes the
        // first colon of the key the code/name boundary.
        const qsizetype colon = e.key.indexOf(u':');
        grid.setCell(0, row, e.time);
        grid.setCell(1, row, e.key.left(colon));
        grid.setCell(2, row, e.key.mid(colon + 1));
        grid.setCell(3, row, QString::number(e.count));
        ++row;
    }
}

void splitCodeAndName(QStringView line, QString &name, QString &code)
{
    // A line without " - " clears both outputs.
    const qsizetype dash = line.indexOf(u" - ");
    if (dash < 0) {
        name.clear();
        code.clear();
        return;
    }
    code = trimControls(line.left(dash)).toString();
    // The name runs from after " - " to the first '('. When there is no '(', or it comes before
    // the dash, the name is empty.
    name = trimControls(between(line, dash + 3, line.indexOf(u'('))).toString();
}

qint32 extractCount(QStringView line)
{
    static constexpr QStringView kOccurrences = u"(Occurrences:";
    // close is the first ')' anywhere in the line, and it bounds the number in both formats.
    const qsizetype close = line.indexOf(u')');
    if (const qsizetype p = line.indexOf(kOccurrences); p >= 0) {
        return strToIntDef(between(line, p + kOccurrences.size(), close));
    }
    if (line.contains(u"(Old:")) {
        // After ", New: "; from the seventh character when the line has no ", New:".
        const qsizetype p = line.indexOf(u", New:");
        // p + 7 skips the seven characters of ", New: ".
        return strToIntDef(between(line, p < 0 ? 6 : p + 7, close));
    }
    return 0;
}

void compareMemoBoxes(const MemoLines &buyReport, const MemoLines &sellReport, MemoLines &result)
{
    const ReportTable buy(buyReport);
    const ReportTable sell(sellReport);
    QStringList lines;
    for (const ReportEntry &b : buy.entries()) {
        const ReportEntry *s = sell.find(b.code);
        // The counts are widened to qint64, so the difference of two qint32 counts cannot
        // overflow.
        const qint64 sellCount = s ? s->count : 0;
        // A buy entry is written only when it exceeds the matching sell count, or is positive when
        // the sell report lacks its code.
        if (qint64(b.count) - sellCount > 0) {
            lines << differenceLine(b, b.count, sellCount);
        }
    }
    for (const ReportEntry &s : sell.entries()) {
        // A code met only in the sell report is written only when its count is negative, since 0
        // minus the count must be positive.
        if (!buy.find(s.code) && 0 - qint64(s.count) > 0) {
            lines << differenceLine(s, 0, s.count);
        }
    }
    // result is cleared only after both reports have been copied into tables, so one of the inputs
    // may also be passed as result.
    result.clear();
    for (const QString &l : lines) {
        result.add(l);
    }
}

void populateGridFromMemo(const MemoLines &memo, StringGrid &grid)
{
    // The grid is reset to just the header row, and each non-blank memo line then appends one row.
    grid.setRowCount(1);
    grid.setColCount(5);
    const QStringList titles{QStringLiteral("종목코드"), QStringLiteral("종목명"),
                             QStringLiteral("총매수"), QStringLiteral("총매도"),
                             QStringLiteral("매수")};
    for (int c = 0; c < titles.size(); ++c) {
        grid.setCell(c, 0, titles[c]);
    }
    for (int i = 0; i < memo.count(); ++i) {
        QString rest = trimControls(memo.lineView(i)).toString();
        if (rest.isEmpty()) {
            continue;
        }
        // Worked example: "A1 - Foo: 5 - 2 = 3" yields code "A1", name "Foo", first "5", second
        // "2", and "3" left in rest for column 4.
        const QString code = takeField(rest, u" - ", u" - ");
        const QString name = takeField(rest, u":", u": ");
        const QString first = takeField(rest, u" - ", u" - ");
        const QString second = takeField(rest, u" = ", u" = ");
        const int row = grid.rowCount();
        grid.setRowCount(row + 1);
        grid.setCell(0, row, code);
        grid.setCell(1, row, name);
        grid.setCell(2, row, QString::number(strToIntDef(trimControls(first))));
        grid.setCell(3, row, QString::number(strToIntDef(trimControls(second))));
        grid.setCell(4, row, QString::number(strToIntDef(trimControls(rest))));
    }
}

int compareByNumberDesc(const NumberedLines &list, int index1, int index2)
{
    const qint32 a = list.numbers[index1];
    const qint32 b = list.numbers[index2];
    // The comparison is positive when the second number is larger, so sorting on a negative result
    // puts larger numbers first.
    return b > a ? 1 : b < a ? -1 : 0;
}

void sortMemoByNumber(MemoLines &memo)
{
    NumberedLines kept;
    // The lines are copied because the memo is cleared below before the kept lines are written
    // back.
    const QStringList copy = memo.toStringList();
    for (const QString &line : copy) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            continue;
        }
        // A line is dropped when it has no '=' or when the text after the first '=' does not parse
        // as a 32-bit integer.
        if (const std::optional<qint32> n =
                parseInt32(trimControls(QStringView(line).sliced(eq + 1)))) {
            kept.lines << line;
            kept.numbers << *n;
        }
    }
    std::vector<int> order(std::size_t(kept.lines.size()));
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable, so equal numbers keep their order. For example, "x=3", "y=10", "z=3"
    // become y, x, z.
    std::stable_sort(order.begin(), order.end(),
                     [&kept](int a, int b) { return compareByNumberDesc(kept, a, b) < 0; });
    memo.clear();
    for (int i : order) {
        memo.add(kept.lines[i]);
    }
}

} // namespace qv
