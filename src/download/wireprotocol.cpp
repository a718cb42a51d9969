/*
 * Builds and reads the fixed-size fields of the file-server protocol: a zero-padded 256-byte UTF-8
 * name and an 8-byte little-endian size. Whole file and error replies are assembled from these
 * fields and the tag constants.
 */
#include "wireprotocol.h"

#include <QtEndian>

#include <cstring>

namespace qv::wire {

QByteArray encodeNameField(const QString &name)
{
    QByteArray field(kNameFieldSize, '\0');
    const QByteArray utf8 = name.toUtf8();
    // Copies at most 256 bytes, and the rest keeps the zero fill; a 300-byte name gives its first
    // 256 bytes and no zero at all.
    std::memcpy(field.data(), utf8.constData(), size_t(qMin(utf8.size(), kNameFieldSize)));
    return field;
}

QString decodeNameField(QByteArrayView field)
{
    const QString text = QString::fromUtf8(field);
    qsizetype first = 0;
    qsizetype last = text.size();
    // Trimming both ends drops the zero fill, while a blank inside the name stays.
    while (first < last && text.at(first).unicode() <= 32) {
        ++first;
    }
    while (last > first && text.at(last - 1).unicode() <= 32) {
        --last;
    }
    return text.mid(first, last - first);
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 ||
            c.unicode() == 127) {
            return false;
        }
    }
    return true;
}

QByteArray encodeSize(qint64 size)
{
    QByteArray field(kSizeFieldSize, '\0');
    qToLittleEndian<qint64>(size, field.data());
    return field;
}

qint64 decodeSize(QByteArrayView field)
{
    return qFromLittleEndian<qint64>(field.data());
}

QByteArray fileReply(const QString &name, QByteArrayView content)
{
    // A 10-byte content gives 6 + 256 + 8 + 10 = 280 bytes.
    return QByteArray(kFileTag) + encodeNameField(name) + encodeSize(content.size()) +
           content.toByteArray();
}

QByteArray errorReply()
{
    return QByteArray(kErrorTag) + QByteArray(kNameFieldSize, '\0');
}

} // namespace qv::wire
