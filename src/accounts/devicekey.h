#pragma once

#include <QString>
#include <QStringList>

namespace qv {

// The device key of the verification rate limit: the hardware address of the
// first network interface that has one, upper-case with ":" between the bytes
// ("00:1A:2B:3C:4D:5E"). The empty text when no interface has one, "Unknown"
// when the interfaces cannot be listed.
QString GetMACAddress();

// The rule on a list of hardware addresses in interface order: the first that
// is a real address (not empty, not all zeros as the loopback reports it),
// upper-cased; the empty text when there is none.
QString deviceKeyFrom(const QStringList &hardwareAddresses);

} // namespace qv
