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
        QMessageBox::information(QApplication::activeWindow(), title, text);
    }
}

} // namespace qv
