#pragma once

#include <QGroupBox>
#include <QStringList>

#include <functional>

class QButtonGroup;

namespace qv {

// A framed group of radio buttons with an item index (-1 when none is checked).
class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    RadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr);

    int itemIndex() const;
    void setItemIndex(int index);
    int count() const;

    // Called after the member checks an item (not for setItemIndex).
    void setClickHandler(std::function<void()> h) { m_click = std::move(h); }

private:
    QButtonGroup *m_buttons;
    std::function<void()> m_click;
};

} // namespace qv
