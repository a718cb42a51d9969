#pragma once

#include <QStringView>

namespace qv
{

// s without its leading and trailing blanks and control characters (every
// character up to U+0020), as the grids' cells are trimmed before a test.
inline QStringView trimControls(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 0x20) {
        ++b;
    }
    while (e > b && s[e - 1].unicode() <= 0x20) {
        --e;
    }
    return s.sliced(b, e - b);
}

} // namespace qv
