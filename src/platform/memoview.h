#pragma once

#include "memolines.h"

#include <QPlainTextEdit>

namespace qv {

// A memo control: owns its lines (lines()) and shows them without wrapping.
// Most memos of the program are hidden line buffers, so the text is pushed to
// the editor only while the control is visible, once per event-loop turn.
class MemoView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit MemoView(QWidget *parent = nullptr);

    MemoLines &lines() { return m_lines; }
    const MemoLines &lines() const { return m_lines; }

    // Pushes the lines to the editor now (when visible).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRefresh();

    MemoLines m_lines;
    bool m_pending = false;
    bool m_pushing = false;
};

} // namespace qv
