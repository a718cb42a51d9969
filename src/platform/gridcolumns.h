#pragma once

#include <QFont>
#include <QList>
#include <QString>

namespace qv
{

// What a grid column shows, for sizing it from a font's metrics rather than
// from pixel counts that suit one font only.
struct ColumnContent {
    int digits = 0;    // numbers of up to this many digits
    QString prefix;    // ... written after this: "-" for a difference
    int syllables = 0; // names of up to this many Hangul syllables
    QString text;      // a text of fixed shape, such as a time "09 : 10"
    QString title;     // the column's title in row 0
};

// Room a cell needs beside its text: the text starts 2 pixels in from the
// cell's left edge, and 3 pixels and the grid line follow it.
inline constexpr int kCellTextMargin = 6;

// The width that shows every text the column can hold whole: cells in font,
// the title in titleFont.
int columnWidthFor(const ColumnContent &column, const QFont &font, const QFont &titleFont);

// The widths of columns in order, and their sum.
QList<int> columnWidthsFor(const QList<ColumnContent> &columns, const QFont &font,
                           const QFont &titleFont);
int columnsWidthFor(const QList<ColumnContent> &columns, const QFont &font, const QFont &titleFont);

// The smallest point size a grid font is taken down to.
inline constexpr qreal kMinGridPointSize = 6.5;

// base, or base made smaller in half points down to kMinGridPointSize, the
// first size at which fits(font) holds; the smallest when none does.
template<class Fits> QFont largestFittingFont(QFont base, Fits fits)
{
    for (qreal pt = base.pointSizeF(); pt >= kMinGridPointSize; pt -= 0.5) {
        base.setPointSizeF(pt);
        if (fits(base)) {
            break;
        }
    }
    return base;
}

} // namespace qv
