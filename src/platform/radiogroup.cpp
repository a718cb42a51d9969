/*
 * Builds a framed column of radio buttons whose button ids are their item positions, so the
 * group's checked id is the item index, and -1 when none is checked.
 */
#include "radiogroup.h"

#include "messages.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv {

RadioGroup::RadioGroup(const QString &caption, const QStringList &items, QWidget *parent)
    : QGroupBox(caption, parent), m_buttons(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        m_buttons->addButton(b, i);
        layout->addWidget(b);
    }
    // Only a click by the member emits idClicked, so setItemIndex never reaches the handler;
    // guarded keeps the handler's errors away from Qt's event loop.
    connect(m_buttons, &QButtonGroup::idClicked, this, [this](int) {
        if (m_click) {
            guarded(m_click);
        }
    });
}

int RadioGroup::itemIndex() const
{
    return m_buttons->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (auto *b = m_buttons->button(index)) {
        b->setChecked(true);
    } else if (auto *checked = m_buttons->checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // the moment to leave no item checked when index names no button.
        m_buttons->setExclusive(false);
        checked->setChecked(false);
        m_buttons->setExclusive(true);
    }
}

int RadioGroup::count() const
{
    return int(m_buttons->buttons().size());
}

} // namespace qv
