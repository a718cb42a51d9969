#pragma once

#include <QWidget>

namespace qv
{

// A window with a fixed single border: a top-level window (also when it has
// a parent) that can be minimised but not maximised or resized.
inline void setFixedSingleBorder(QWidget *window, const QSize &size)
{
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    window->setFixedSize(size);
}

} // namespace qv
