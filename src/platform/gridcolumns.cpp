#include "gridcolumns.h"

#include <QFontMetrics>
#include <algorithm>

namespace qv
{

namespace
{

// The character of chars that the font draws widest.
QChar widestOf(const QFontMetrics &fm, QStringView chars)
{
    QChar widest = chars.front();
    for (QChar c : chars) {
        if (fm.horizontalAdvance(c) > fm.horizontalAdvance(widest)) {
            widest = c;
        }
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
        QString number(column.digits, widestOf(fm, u"0123456789"));
        number.prepend(column.prefix);
        text = std::max(text, fm.horizontalAdvance(number));
    }
    if (column.syllables > 0) {
        // Hangul syllables are all one width in the usual fonts; a few spread
        // over the block guard against one that is not.
        const QChar widest = widestOf(fm, u"가깋나다뷁삼성쀍읽힣");
        text = std::max(text, fm.horizontalAdvance(QString(column.syllables, widest)));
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
