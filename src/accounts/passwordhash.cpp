/*
 * Hashes the password's UTF-8 bytes with SHA-256 and returns lowercase hexadecimal text.
 */
#include "passwordhash.h"

#include <QCryptographicHash>

namespace qv {

QString hashPassword(const QString &password)
{
    const QByteArray digest =
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

} // namespace qv
