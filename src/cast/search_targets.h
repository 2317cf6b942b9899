#pragma once
#include <QHostAddress>
#include <QList>
#include <QStringList>

/// Where one search round sends its M-SEARCH requests.
struct SearchTarget {
    QHostAddress address;
    quint16 port = 0;
    /// "address:port" ("[v6]:port" for IPv6).
    [[nodiscard]] QString name() const;
    /// The HOST header of a request to this target: always the standard SSDP group of its
    /// address family, also for unicast, since libupnp and most renderers ignore any other.
    [[nodiscard]] QByteArray hostHeader() const;
    friend bool operator==(const SearchTarget &, const SearchTarget &) = default;
};

/// The unicast targets of "address:port" entries ("[v6]:port" for IPv6). Entries that are not
/// a literal unicast address with a port are dropped with a log line: multicast goes out only
/// through `searchTargets`'s flag, never through this list.
[[nodiscard]] QList<SearchTarget> unicastTargets(const QStringList &entries);

/// Every target of a search round: the multicast group when `multicast` is true, then the
/// unicast targets.
[[nodiscard]] QList<SearchTarget> searchTargets(bool multicast, const QStringList &entries);
