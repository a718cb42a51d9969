#pragma once

#include <QLineEdit>

namespace qv
{

// The one-line edit every window of the program uses. Text that comes in with
// line breaks (a paste by keys or context menu, a drop, an insert) is taken up
// to its first CR or LF and the rest of it dropped, so the field never holds a
// line break: what it shows is what is checked and stored. The cut comes after
// the field's length limit, which gives the same text as cutting first. It is
// the edit's validator: setting another one removes the rule.
class LineEdit : public QLineEdit
{
public:
    explicit LineEdit(QWidget *parent = nullptr);
    explicit LineEdit(const QString &text, QWidget *parent = nullptr);
};

} // namespace qv
