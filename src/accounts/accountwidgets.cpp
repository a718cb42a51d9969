/*
 * Makes the labels the account windows share: a bold title at 1.3 times the default size and a red
 * note, each created without a parent for the caller to place.
 */
#include "accountwidgets.h"

#include <QLabel>

namespace qv {

QLabel *titleLabel(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    return label;
}

QLabel *noteLabel(const QString &text)
{
    auto *label = new QLabel(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    return label;
}

} // namespace qv
