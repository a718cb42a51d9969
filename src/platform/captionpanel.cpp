/*
 * Creates a child label of parent styled as a raised panel with a bold centred caption.
 */
#include "captionpanel.h"

#include <QLabel>

namespace qv
{

QLabel *captionPanel(const QString &caption, const QColor &color, QWidget *parent,
                     const QRect &geometry, int pointSize)
{
    auto *l = new QLabel(caption, parent);
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Raised);
    QFont f = l->font();
    if (pointSize > 0) {
        f.setPointSize(pointSize);
    }
    f.setBold(true);
    l->setFont(f);
    // The colour is set through the palette's WindowText role, which the label paints its text
    // with.
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

} // namespace qv
