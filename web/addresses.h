#pragma once

#include <QList>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>

namespace web {

// The addresses at which phones on the hall's network reach the page, "http://192.168.1.20:8090"
// and "http://[2001:db8::20]:8090": those of the interfaces that are up, not the loopback, IPv4
// first, then IPv6 but for link-local addresses, which a phone cannot be given in a link.
QStringList pageAddresses(const QList<QNetworkInterface>& interfaces, quint16 port);
QStringList pageAddresses(quint16 port);

} // namespace web
