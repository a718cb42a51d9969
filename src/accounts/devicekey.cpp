#include "devicekey.h"

#include <QNetworkInterface>
#include <QRegularExpression>

namespace qv {

QString deviceKeyFrom(const QStringList &hardwareAddresses)
{
    static const QRegularExpression zeros(QStringLiteral("^[0:]*$"));
    for (const QString &address : hardwareAddresses) {
        if (!zeros.match(address).hasMatch()) {
            return address.toUpper();
        }
    }
    return QString();
}

QString GetMACAddress()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    // Every Linux system lists at least its loopback: an empty list means the
    // listing itself failed.
    if (interfaces.isEmpty()) {
        return QStringLiteral("Unknown");
    }
    QStringList addresses;
    for (const QNetworkInterface &i : interfaces) {
        // Adapter addresses only; the loopback reports none where this key
        // was first defined.
        if (i.type() != QNetworkInterface::Loopback) {
            addresses << i.hardwareAddress();
        }
    }
    return deviceKeyFrom(addresses);
}

} // namespace qv
