#pragma once
#include <QHostAddress>
#include <QUrl>
#include <optional>

/// The address of this machine's interface that reaches `peer`: the one whose subnet holds it,
/// else the one the routing table picks (a connected UDP socket, which sends nothing); nothing
/// when no interface reaches it.
[[nodiscard]] std::optional<QHostAddress> localAddressToward(const QHostAddress &peer);

/// The host of a device's LOCATION as an address; nothing when it is a name or missing.
[[nodiscard]] std::optional<QHostAddress> deviceAddress(const QUrl &location);
