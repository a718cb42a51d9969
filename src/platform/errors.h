#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace qv {

// An error raised by the program's own code. The message is the text the member
// sees (in a message box or the error box), so it is kept as QString.
class Error : public std::exception
{
public:
    explicit Error(QString message);

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The message text of any caught exception: an Error's own text, otherwise
// what() read as UTF-8.
QString errorText(const std::exception &e);

// Throws Error(message); for call sites that read as "raise".
[[noreturn]] void raise(const QString &message);

} // namespace qv
