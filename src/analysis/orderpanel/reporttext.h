#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace qv
{

class MemoLines;
class StringGrid;

// Text utilities over the comparison report's line formats. A difference line
// is "<code> - <name>: <buy> - <sell> = <buy - sell>".

// Counts lines "time:code:...:name" per stock (code + name) into grid: 4
// columns, a title row "Time", "Stock Code", "Stock Name", "Occurrences", then
// one row a stock with its latest time (greatest text) and its count, ordered
// by time then count, both descending.
void saveMemoDataToGrid(const MemoLines &memo, StringGrid &grid);

// A report line's code (before the first " - ", trimmed) and name (after it up
// to the line's first "(", trimmed). Both empty when the line has no " - ".
void splitCodeAndName(QStringView line, QString &name, QString &code);

// A report line's count: after "(Occurrences:" for a new stock, after ", New: "
// for a grown one, up to the line's first ")"; 0 when there is none or it is
// not an integer.
qint32 extractCount(QStringView line);

// The difference lines of the buy report against the sell report: one line for
// every code (compared without regard to case) whose buy count exceeds its sell
// count, buy codes first in the order met, then codes of the sell report alone.
// Replaces result's lines with them.
void compareMemoBoxes(const MemoLines &buyReport, const MemoLines &sellReport, MemoLines &result);

// Loads difference lines into a 5-column grid: title row "종목코드", "종목명",
// "총매수", "총매도", "매수", then a row per non-empty line.
void populateGridFromMemo(const MemoLines &memo, StringGrid &grid);

// Lines kept with the number after their first "=" for sorting.
struct NumberedLines {
    QStringList lines;
    QList<qint32> numbers;
};

// Positive when the number of line index2 is greater than that of index1,
// negative when smaller, 0 when equal (no subtraction, so no overflow).
int compareByNumberDesc(const NumberedLines &list, int index1, int index2);

// Keeps the lines whose text after the first "=", trimmed, is a 32-bit integer
// and replaces memo's lines with them, ordered by that number, descending.
void sortMemoByNumber(MemoLines &memo);

} // namespace qv
