/*
 * Builds http links to the machine's own addresses, from a given list of interfaces or from the
 * system's present one. An interface that is down, not running or loopback is skipped whole; the
 * addresses of the others are checked one by one, turned into links and collected by family.
 */
#include "web/addresses.h"

#include <QHostAddress>

namespace web {

namespace {

bool reachable(const QNetworkInterface& interface) {
    const auto flags = interface.flags();
    return flags.testFlag(QNetworkInterface::IsUp) &&
           flags.testFlag(QNetworkInterface::IsRunning) &&
           !flags.testFlag(QNetworkInterface::IsLoopBack);
}

QString link(const QHostAddress& address, quint16 port) {
    QHostAddress plain = address;
    // A scope would be written after the address, as in "%eth0", and has no place in these links.
    plain.setScopeId({});
    // An IPv6 address has colons of its own, so brackets keep it apart from the port's.
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(plain.toString())
                             : plain.toString();
    return QStringLiteral("http://%1:%2").arg(host).arg(port);
}

} // namespace

QStringList pageAddresses(const QList<QNetworkInterface>& interfaces, quint16 port) {
    QStringList ipv4;
    QStringList ipv6;
    for (const QNetworkInterface& interface : interfaces) {
        if (!reachable(interface)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.isLoopback() || address.isLinkLocal()) {
                continue;
            }
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                ipv4 << link(address, port);
            } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
                ipv6 << link(address, port);
            }
        }
    }
    return ipv4 + ipv6;
}

QStringList pageAddresses(quint16 port) {
    return pageAddresses(QNetworkInterface::allInterfaces(), port);
}

} // namespace web
