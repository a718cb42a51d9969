#pragma once

#include <QString>

namespace qv
{

class MemoLines;
class StringGrid;

// Empties every cell inside the grid's current counts, then leaves 1 row and
// colCount columns. Cells stored beyond the old counts are kept (grid rule).
void gridReset(StringGrid &grid, int colCount);

// Fills a source grid from the lines of a decoded data file: one row a line,
// the column count taken from line 0's fields alone, column 0 cut to its first
// four characters. A later line with more fields writes beyond the last
// column (kept, not shown); one with fewer leaves the rest of its row as it was.
void loadStringGridFromMemo(StringGrid &grid, const MemoLines &memo);

// Reads a text file (UTF-8, a byte order mark skipped) into the grid: one row a
// line, every field uncut; the column count follows each line in turn, so the
// last line's count remains. Raises qv::Error when the file cannot be read.
void loadStringGridFromFile(StringGrid &grid, const QString &fileName);

// Writes rows 0..last as lines of their cells joined by "," (no quoting), in
// UTF-8 with CR LF after every line. Raises qv::Error on failure.
void saveStringGridToFile(const StringGrid &grid, const QString &fileName);

// Lists the files directly in dirPath into memo as dirPath joined with each
// name, "\" turned into "/", sorted by name. A missing folder adds one status
// line and keeps memo; an empty folder gives one status line; an error adds
// "오류 발생: " + its text.
void loadFilesIntoMemo(const QString &dirPath, MemoLines &memo);

} // namespace qv
