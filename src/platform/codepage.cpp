#include "codepage.h"

#include "config.h"
#include "environment.h"

#include <QByteArray>

#include <cerrno>
#include <iconv.h>

namespace qv {

QString decodeLegacy(QByteArrayView bytes)
{
    return decodeLegacy(bytes, config().legacyCodePage);
}

QString decodeLegacy(QByteArrayView bytes, const QString &codePage)
{
    if (bytes.isEmpty()) {
        return {};
    }
    iconv_t cd = iconv_open("UTF-16LE", codePage.toLatin1().constData());
    if (cd == iconv_t(-1)) {
        // Unknown code page: Latin-1 keeps every byte readable.
        return QString::fromLatin1(bytes.data(), bytes.size());
    }
    QString out;
    out.resize(bytes.size() + 1); // one UTF-16 unit per byte at most
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char *dst = reinterpret_cast<char *>(out.data());
    size_t dstLeft = size_t(out.size()) * 2;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != size_t(-1)) {
            break;
        }
        if (errno == EILSEQ || errno == EINVAL) {
            // Undefined or cut-off sequence: one replacement character, one byte.
            *reinterpret_cast<char16_t *>(dst) = u'\uFFFD';
            dst += 2;
            dstLeft -= 2;
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else {
            break; // E2BIG cannot happen with the size above
        }
    }
    iconv_close(cd);
    out.truncate(qsizetype((dst - reinterpret_cast<char *>(out.data())) / 2));
    return out;
}

} // namespace qv
