#pragma once

#include <QByteArrayView>
#include <QString>

namespace qv {

// Decodes bytes in the legacy code page that stands in for the Windows "ANSI"
// code page (configuration, CP949 by default). Any bytes are accepted: a byte
// sequence the code page does not define becomes U+FFFD, as the Windows
// conversion does. Uses glibc iconv; Qt's "CP949" is a different table.
QString decodeLegacy(QByteArrayView bytes);
QString decodeLegacy(QByteArrayView bytes, const QString &codePage);

} // namespace qv
