/*
 * Moves text between grids, memos and files. It resets a grid, fills one from memo lines or from a
 * UTF-8 file, writes a grid back as comma-joined lines, and lists a folder's files into a memo.
 * Each function stands alone. File failures are thrown through raise, while folder problems and
 * caught exceptions become memo lines.
 */
#include "gridops.h"

#include "minutefiles/datafile.h"
#include "platform/errors.h"
#include "platform/memolines.h"
#include "platform/stringgrid.h"

#include <QDir>
#include <QFile>
#include <QStringConverter>
#include <exception>

namespace qv
{

void gridReset(StringGrid &grid, int colCount)
{
    // Clearing comes before the counts shrink, so it empties every cell the old counts covered;
    // with the steps swapped only row 0 would be emptied.
    grid.clearVisible();
    grid.setRowCount(1);
    grid.setColCount(colCount);
}

void loadStringGridFromMemo(StringGrid &grid, const MemoLines &memo)
{
    const int lines = memo.count();
    grid.setRowCount(lines);
    // The same list is handed to splitFields for every line rather than a fresh one per line.
    QList<QStringView> fields;
    for (int r = 0; r < lines; ++r) {
        splitFields(memo.lineView(r), fields);
        if (r == 0) {
            grid.setColCount(int(fields.size()));
        }
        for (int c = 0; c < fields.size(); ++c) {
            // Column 0 keeps its first four characters, so "093015" is stored as "0930".
            grid.setCellText(c, r, c == 0 ? fields[c].left(4) : fields[c]);
        }
    }
}

void loadStringGridFromFile(StringGrid &grid, const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        raise(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    MemoLines lines;
    lines.setText(utf8.decode(f.readAll()));
    grid.setRowCount(lines.count());
    for (int r = 0; r < lines.count(); ++r) {
        const QList<QStringView> fields = splitFields(lines.lineView(r));
        // The count is reset on every line, so lines with 5, 5 and 3 fields leave 3 columns.
        grid.setColCount(int(fields.size()));
        for (int c = 0; c < fields.size(); ++c) {
            grid.setCell(c, r, fields[c].toString());
        }
    }
}

void saveStringGridToFile(const StringGrid &grid, const QString &fileName)
{
    QString text;
    for (int r = 0; r < grid.rowCount(); ++r) {
        for (int c = 0; c < grid.colCount(); ++c) {
            if (c > 0) {
                text += QLatin1Char(',');
            }
            // Cells are joined as they stand, with no quoting, so a cell holding a comma is
            // written unchanged.
            text += grid.cell(c, r);
        }
        text += QStringLiteral("\r\n");
    }
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        raise(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    }
    const QByteArray bytes = text.toUtf8();
    // A short write raises after Truncate has already emptied the old file.
    if (f.write(bytes) != bytes.size()) {
        raise(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
    }
}

void loadFilesIntoMemo(const QString &dirPath, MemoLines &memo)
{
    try {
        const QDir dir(dirPath);
        // The empty path is tested on its own because a QDir built from "" stands for the current
        // directory and would exist.
        if (dirPath.isEmpty() || !dir.exists()) {
            memo.add(QStringLiteral("디렉토리가 존재하지 않습니다: ") + dirPath);
            return;
        }
        // The memo is emptied only once the folder is known to exist.
        memo.clear();
        const QStringList names =
            dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        // This avoids a doubled separator: "C:\Data\" joined with "a.dat" gives "C:/Data/a.dat",
        // not "C:\Data\/a.dat".
        const bool endsWithSep =
            dirPath.endsWith(QLatin1Char('/')) || dirPath.endsWith(QLatin1Char('\\'));
        for (const QString &name : names) {
            QString path = dirPath;
            if (!endsWithSep) {
                path += QLatin1Char('/');
            }
            path += name;
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            memo.add(path);
        }
        // An empty folder leaves the memo cleared with just this one line.
        if (names.isEmpty()) {
            memo.add(QStringLiteral("디렉토리에 파일이 없습니다."));
        }
    } catch (const std::exception &e) {
        memo.add(QStringLiteral("오류 발생: ") + errorText(e));
    }
}

} // namespace qv
