#include "qtmessagesink.h"

#include <QApplication>
#include <QMessageBox>

namespace qv {

void QtMessageSink::show(MessageKind kind, const QString &text)
{
    const QString title = QApplication::applicationDisplayName();
    if (kind == MessageKind::Error) {
        QMessageBox::critical(QApplication::activeWindow(), title, text);
    } else {
        // A plain message box: the text and an OK button, no icon.
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }
}

} // namespace qv
