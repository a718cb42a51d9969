#pragma once

#include <QString>

namespace qv {

// The one password form of the system, stored in Customer.password and compared
// at login: the lowercase hexadecimal SHA-256 (64 characters) of the UTF-8 bytes
// of the password exactly as typed: no trimming, no salt, no signature bytes.
QString hashPassword(const QString &password);

} // namespace qv
