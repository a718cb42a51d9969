/*
 * Error stores its message plus a UTF-8 copy for what() to point into; errorText prefers the
 * QString message.
 */
#include "errors.h"

namespace qv {

Error::Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

QString errorText(const std::exception &e)
{
    if (auto *own = dynamic_cast<const Error *>(&e)) {
        return own->message();
    }
    return QString::fromUtf8(e.what());
}

void raise(const QString &message)
{
    throw Error(message);
}

} // namespace qv
