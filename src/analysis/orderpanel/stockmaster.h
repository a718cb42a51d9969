#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qv
{

class MemoLines;
class StringGrid;

// The stock master file "Stock.txt": one fixed-width record a line. Positions
// count characters of the line as read; a field running past the end of a
// short line is cut there, one starting past it is empty.
constexpr int kStockMasterColumns = 10;
constexpr int kStockMasterGridColumns = 100;
constexpr int kStockMasterGridRows = 10'000;

// The ten column texts of a record: code, previous close, previous volume,
// previous trading value, base price, upper limit, lower limit, standard code,
// Korean name and the untitled last field. Text fields are trimmed; number
// fields are trimmed and written back as decimal text, 0 for anything that is
// not an integer.
QStringList stockMasterValues(QStringView line);

// The record's market flag at character 85: 'K' or 'k' for a record, any other
// character (or a line too short to have one) for a line to skip.
QChar stockMasterMarket(QStringView line);

// Reads every record of lines into upper ('K') or lower ('k'), columns 0 to 9
// of the row its row number (characters 86-93) names. The row number is read
// strictly: a field that is not an integer raises "'<field>' is not a valid
// integer value" and stops the load at that record, whose cells stay unwritten
// and whose following lines are not read. A row number outside the grid's
// rows skips that record. Other rows and columns keep what they held.
void loadStockMaster(const MemoLines &lines, StringGrid &upper, StringGrid &lower);

// Text of a file as a text editor of the legacy platform reads it: a byte order
// mark selects UTF-8, UTF-16 LE or UTF-16 BE; without one the legacy code page.
QString decodeTextFile(const QByteArray &bytes);

// Reads the file at path and decodes it by decodeTextFile. Raises
// "Cannot open file "<absolute path>". <reason>" when it cannot be read.
QString readTextFile(const QString &path);

} // namespace qv
