#include "gridcolumns.h"

#include <QFontMetrics>
#include <algorithm>

namespace qv
{

namespace
{

// The width of the widest run of count copies of one of chars after prefix.
// The runs themselves are measured: one character's advance is rounded, so two
// that round alike may make runs of different widths.
int widestRun(const QFontMetrics &fm, const QString &prefix, QStringView chars, int count)
{
    int widest = 0;
    for (QChar c : chars) {
        widest = std::max(widest, fm.horizontalAdvance(prefix + QString(count, c)));
    }
    return widest;
}

} // namespace

int columnWidthFor(const ColumnContent &column, const QFont &font, const QFont &titleFont)
{
    const QFontMetrics fm(font);
    int text = fm.horizontalAdvance(column.text);
    if (column.digits > 0) {
        // Proportional figures differ in width: n of the widest bounds any n.
        text = std::max(text, widestRun(fm, column.prefix, u"0123456789", column.digits));
    }
    if (column.syllables > 0) {
        // Hangul syllables are all one width in the usual fonts; a few spread
        // over the block guard against one that is not.
        text = std::max(text, widestRun(fm, {}, u"가깋나다뷁삼성쀍읽힣", column.syllables));
    }
    text = std::max(text, QFontMetrics(titleFont).horizontalAdvance(column.title));
    return text + kCellTextMargin;
}

QList<int> columnWidthsFor(const QList<ColumnContent> &columns, const QFont &font,
                           const QFont &titleFont)
{
    QList<int> out;
    out.reserve(columns.size());
    for (const ColumnContent &c : columns) {
        out << columnWidthFor(c, font, titleFont);
    }
    return out;
}

int columnsWidthFor(const QList<ColumnContent> &columns, const QFont &font, const QFont &titleFont)
{
    int sum = 0;
    for (int w : columnWidthsFor(columns, font, titleFont)) {
        sum += w;
    }
    return sum;
}

} // namespace qv
