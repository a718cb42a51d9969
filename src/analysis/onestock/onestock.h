#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace qv
{

class MemoLines;
class StringGrid;

// The fields of the stock's line in a data file: field 2 (the name) and
// field 3 (the count), untrimmed.
struct StockLine {
    QString name;
    QString count;
};

// The one-stock window's reading of one line: taken when it contains code
// (case-sensitive, anywhere; an empty code is contained nowhere) and, split
// at every "," without quoting, gives at least 4 fields. A comma at the end
// adds one more, empty field; an empty line gives none.
std::optional<StockLine> stockLineOf(QStringView line, QStringView code);

// What loading one data file gives for one stock: whether it decoded and,
// when it did, the stock's line; when it did not, the error line the loader
// adds to its memo.
struct FileScan {
    bool loaded = false;
    std::optional<StockLine> line;
    QString errorLine;
};

// Loads path and picks code's line, as the memo below would. Safe on any
// thread; never throws.
FileScan scanDataFile(const QString &path, QStringView code);

// scanDataFile for every path, spread over the thread pool; returns when all
// are done, results in the order of paths.
QList<FileScan> scanDataFiles(const QStringList &paths, const QString &code);

// The hidden memo that holds the decoded text of the data file loaded last,
// kept as one text so that a search through hundreds of files splits none of
// them into lines: load() and the line search work on the whole text, and
// writeTo() gives a memo exactly the lines the loader would have left in it.
class DecodedFileMemo
{
public:
    // Empties the memo.
    void clear();
    // Loads path as the analysis window's loader does: on success the memo
    // holds the decoded text's lines; on failure it keeps its lines and gains
    // one error line. Returns whether the load succeeded. Never throws.
    bool load(const QString &path);
    // Leaves the memo as load(path) would have, from a scan of path made
    // before; the text of a loaded file is decoded again only when needed.
    void takeScan(const QString &path, const FileScan &scan);
    // The first line, in memo order, that stockLineOf() takes.
    std::optional<StockLine> findStockLine(QStringView code) const;
    // Replaces memo's lines with this memo's.
    void writeTo(MemoLines &memo) const;

private:
    const QString &text() const;

    mutable QString m_text;        // the last decoded text, not split
    mutable QString m_pendingPath; // a scanned file whose text is not read yet
    QStringList m_appended;        // error lines added after it
};

// Column 0 of a minute row: characters 11-12, " : ", characters 13-14 (1-based)
// of the file name; "B20250305_0910.dat" gives "09 : 10".
QString slotTimeText(QStringView fileName);

// Kind of a data file: the side it fills.
enum class SlotKind { Buy = 1, Sell = 2 };

// Writes count into the kind's column of row, then puts "0" into column 1
// and 2 when their trimmed text reads as 0, and column 3 := column 1 - column 2
// (both read untrimmed, so a trailing blank reads as 0).
void fillStockRow(StringGrid &grid, int row, SlotKind kind, const QString &count);

// The grid reset: every cell empty, 2 rows, titles in row 0.
void resetOneStockGrid(StringGrid &grid);

// The background of a minute row against the row above.
enum class OneStockPaint {
    Title,     // row 0: button face, bold
    Default,   // rows 1 and 2: the grid's own background
    LightRed,  // buy rose, sell unchanged: (254,194,210)
    LightBlue, // sell rose, buy unchanged: (172,171,233)
    Grey,      // both rose: (199,199,199)
    White      // anything else
};
OneStockPaint oneStockRowPaint(const StringGrid &grid, int row);
// 0xRRGGBB of the four fixed colours (White for the other two).
quint32 oneStockRgb(OneStockPaint paint);

// The scroll rule: with more than 15 rows the first row below the title
// shown becomes rowCount - 14; otherwise -1 (leave the position).
int oneStockTopRow(int rowCount);

} // namespace qv
