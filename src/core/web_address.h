#pragma once
#include <QString>

/// Whether an address that came from outside may be opened by a player, a renderer or the
/// browser: a valid http or https address with a host. Local paths and player protocols
/// ("file:", "av:", "lavfi:", "edl:", "memory:", "fd:", ...) are not.
[[nodiscard]] bool isWebAddress(const QString &address);
