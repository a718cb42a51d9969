#pragma once

#include <QChar>
#include <QObject>

#include <functional>

class QWidget;

namespace qv {

// The typed-character event of an input field: the handler sees each character
// before the field does and may replace it, or set it to QChar() (zero) to drop
// it. Characters arrive from key presses (printable keys, Backspace, Enter, the
// clipboard keys as control characters U+0003/U+0016/U+0018) and from the
// committed text of an input method, which is how Hangul reaches a field.
// Navigation keys, Tab and Delete are not characters and bypass the handler.
// An error the handler raises goes to the error box and drops the character.
using KeyPressHandler = std::function<void(QObject *Sender, QChar &Key)>;

class KeyPressFilter : public QObject
{
    Q_OBJECT
public:
    // Installs itself on field and becomes its child (the field owns it).
    KeyPressFilter(QWidget *field, KeyPressHandler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The text after the handler saw each character of text.
    QString filtered(const QString &text);

    QWidget *m_field;
    KeyPressHandler m_handler;
    bool m_resending = false;
};

// Convenience: new KeyPressFilter(field, handler).
void onKeyPress(QWidget *field, KeyPressHandler handler);

} // namespace qv
