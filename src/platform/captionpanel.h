#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace qv
{

// A raised panel with a centred bold caption in the given colour, as the
// windows title their buy and sell halves; a pointSize of 0 keeps the font's.
QLabel *captionPanel(const QString &caption, const QColor &color, QWidget *parent,
                     const QRect &geometry, int pointSize = 0);

} // namespace qv
