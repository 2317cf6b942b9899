/*
 * Finds this machine's source address toward a peer. Loopback peers get the loopback address of
 * their family. Otherwise the first up interface whose subnet holds the peer is used, and failing
 * that, the address the routing table picks for a UDP socket connected to the peer.
 */
#include "cast/relay_address.h"

#include <QNetworkInterface>
#include <QUdpSocket>

namespace {
std::optional<QHostAddress> bySubnet(const QHostAddress &peer)
{
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            // Interfaces are tried in the order allInterfaces returns them, and the first match
            // wins.
            if (entry.ip().protocol() == peer.protocol() && peer.isInSubnet(entry.ip(), entry.prefixLength()))
                return entry.ip();
        }
    }
    return std::nullopt;
}

std::optional<QHostAddress> byRoute(const QHostAddress &peer)
{
    QUdpSocket probe;
    // Port 9 is the discard port; connecting a UDP socket only picks a route and a local address.
    probe.connectToHost(peer, 9);
    // A zero timeout never blocks; a UDP connect usually completes at once.
    if (!probe.waitForConnected(0) && probe.state() != QAbstractSocket::ConnectedState)
        return std::nullopt;
    const QHostAddress local = probe.localAddress();
    return local.isNull() ? std::nullopt : std::optional(local);
}
}

std::optional<QHostAddress> localAddressToward(const QHostAddress &peer)
{
    const QHostAddress ip(peer.toIPv4Address() ? QHostAddress(peer.toIPv4Address()) : peer);
    if (ip.isLoopback())
        return ip.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(QHostAddress::LocalHostIPv6)
                                                               : QHostAddress(QHostAddress::LocalHost);
    if (auto local = bySubnet(ip))
        return local;
    return byRoute(ip);
}

std::optional<QHostAddress> deviceAddress(const QUrl &location)
{
    QHostAddress address;
    // A host name fails to parse as an address, so names give no address.
    if (!address.setAddress(location.host()))
        return std::nullopt;
    return address;
}
