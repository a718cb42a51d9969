#pragma once

#include <QString>

class QLabel;

namespace qv {

// The looks the account windows share.
QLabel *titleLabel(const QString &text); // bold, larger
QLabel *noteLabel(const QString &text);  // red text

// Example values the input fields show while empty.
inline const QString kExamplePhone = QStringLiteral("01012345678");
inline const QString kExampleEmail = QStringLiteral("tavrune@naver.com");

} // namespace qv
