#include "lineedit.h"

#include <QValidator>
#include <algorithm>

namespace qv
{

namespace
{

qsizetype firstLineBreak(const QString &text)
{
    const auto at = std::find_if(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n');
    });
    return at == text.cend() ? -1 : at - text.cbegin();
}

// The edit validates its whole text after each change, with the cursor just
// after what came in; of that, what precedes its first break is kept.
class FirstLineValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        for (qsizetype brk = firstLineBreak(input); brk >= 0; brk = firstLineBreak(input)) {
            // A break after the cursor, which none of the edit's own ways of
            // putting text in leaves, goes with all that follows it.
            const qsizetype end = brk < pos ? pos : input.size();
            input.remove(brk, end - brk);
            pos = int(std::min<qsizetype>(pos, brk));
        }
        return Acceptable;
    }
};

} // namespace

LineEdit::LineEdit(QWidget *parent) : LineEdit(QString(), parent) {}

LineEdit::LineEdit(const QString &text, QWidget *parent) : QLineEdit(parent)
{
    setValidator(new FirstLineValidator(this));
    setText(text);
}

} // namespace qv
