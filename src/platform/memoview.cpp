/*
 * Keeps an editor and its MemoLines in step: a change to the lines schedules one deferred push
 * while the control is visible, and typing copies the editor's text back into the lines; m_pushing
 * keeps a push from echoing back as typing.
 */
#include "memoview.h"

#include <QTimer>

namespace qv {

MemoView::MemoView(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    m_lines.setChangeHook([this] { scheduleRefresh(); });
    // Typing into a visible memo changes its lines, as with the original control.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_pushing) {
            return;
        }
        // Unhooked during the copy back, so typing schedules no push of the same text.
        m_lines.setChangeHook({});
        m_lines.setText(toPlainText());
        m_lines.setChangeHook([this] { scheduleRefresh(); });
    });
}

void MemoView::scheduleRefresh()
{
    if (m_pending || !isVisible()) {
        return;
    }
    m_pending = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void MemoView::refresh()
{
    m_pending = false;
    if (!isVisible()) {
        return;
    }
    m_pushing = true;
    setPlainText(m_lines.toStringList().join(QLatin1Char('\n')));
    m_pushing = false;
}

void MemoView::showEvent(QShowEvent *event)
{
    QPlainTextEdit::showEvent(event);
    refresh();
}

} // namespace qv
