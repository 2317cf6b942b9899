#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <optional>

/// The standard SSDP multicast group and port.
inline constexpr char ssdpMulticastGroup[] = "239.255.255.250";
inline constexpr quint16 ssdpPort = 1900;
/// The HOST header of every M-SEARCH, by address family (link-local scope for IPv6).
inline constexpr char ssdpHostV4[] = "239.255.255.250:1900";
inline constexpr char ssdpHostV6[] = "[FF02::C]:1900";
/// The search targets of every search round.
inline constexpr char mediaRendererType[] = "urn:schemas-upnp-org:device:MediaRenderer:1";
inline constexpr char ssdpAll[] = "ssdp:all";

/// One answer to an M-SEARCH, read tolerantly.
struct SsdpAnswer {
    QUrl location;
    QString st;
    QString usn;

    /// An answer of status 200 with an http LOCATION; nothing for anything else.
    [[nodiscard]] static std::optional<SsdpAnswer> parse(const QByteArray &datagram);
};

/// The header lines of an SSDP message: names in lower case, values trimmed; the first of
/// repeated names wins. Lines without a colon are skipped.
[[nodiscard]] QHash<QByteArray, QByteArray> ssdpHeaders(const QByteArray &message);

/// An M-SEARCH request for `searchTarget` with the HOST header `host`.
[[nodiscard]] QByteArray mSearchRequest(const QByteArray &host, const QByteArray &searchTarget,
                                        const QByteArray &userAgent);
