/*
 * Passes every character typed into one widget through a handler before the widget sees it.
 * eventFilter takes key presses and committed input-method text, and filtered() runs the handler
 * on each character. When the result differs, the original event is swallowed and a rebuilt one is
 * sent straight to the field, with m_resending set so the filter lets its own event through.
 */
#include "keypressfilter.h"

#include "messages.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

namespace qv {

KeyPressFilter::KeyPressFilter(QWidget *field, KeyPressHandler handler)
    : QObject(field), m_field(field), m_handler(std::move(handler))
{
    // The filter is the field's child, so it is deleted with the field.
    field->installEventFilter(this);
}

QString KeyPressFilter::filtered(const QString &text)
{
    QString out;
    for (QChar ch : text) {
        bool handled = false;
        // handled turns true only after the handler returns, so a character whose handler does not
        // return normally is left out, as is one set to QChar().
        guarded([&] {
            m_handler(m_field, ch);
            handled = true;
        });
        if (handled && !ch.isNull()) {
            out += ch;
        }
    }
    return out;
}

bool KeyPressFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || m_resending) {
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int code = key->key();
        if (key->text().isEmpty() || code == Qt::Key_Tab || code == Qt::Key_Backtab ||
            code == Qt::Key_Delete) {
            return false;
        }
        QString typed = key->text();
        // Control-letter combinations arrive as their control character
        // (Ctrl+V as U+0016), whichever text the platform plugin attached.
        if (typed.size() == 1 && (key->modifiers() & Qt::ControlModifier) &&
            !(key->modifiers() & Qt::AltModifier) && code >= Qt::Key_At &&
            code <= Qt::Key_Underscore) {
            // Qt::Key_At through Key_Underscore map onto U+0000 to U+001F; Ctrl+V (Key_V, 0x56)
            // gives 0x56 - 0x40 = U+0016.
            typed = QChar(char16_t(code - Qt::Key_At));
        }
        const QString text = filtered(typed);
        // Unchanged text reaches the field in its original event.
        if (text == typed) {
            return false;
        }
        if (text.isEmpty()) {
            // Every character was dropped, so the key is consumed.
            return true;
        }
        // A replaced character reaches the field as if it had been typed.
        QKeyEvent replaced(QEvent::KeyPress, Qt::Key_unknown, key->modifiers(), text);
        m_resending = true;
        QCoreApplication::sendEvent(m_field, &replaced);
        m_resending = false;
        return true;
    }
    if (event->type() == QEvent::InputMethod) {
        auto *im = static_cast<QInputMethodEvent *>(event);
        if (im->commitString().isEmpty()) {
            return false;
        }
        const QString text = filtered(im->commitString());
        if (text == im->commitString()) {
            return false;
        }
        // Preedit and attributes carry over, so only the committed text changes.
        QInputMethodEvent replaced(im->preeditString(), im->attributes());
        replaced.setCommitString(text, im->replacementStart(), im->replacementLength());
        m_resending = true;
        QCoreApplication::sendEvent(m_field, &replaced);
        m_resending = false;
        return true;
    }
    return false;
}

void onKeyPress(QWidget *field, KeyPressHandler handler)
{
    new KeyPressFilter(field, std::move(handler));
}

} // namespace qv
