/*
 * Turns user entries of "address:port" into SSDP search targets, dropping and logging any that
 * fail to parse or are not unicast. When asked, the standard multicast group goes first;
 * SearchTarget names itself for display and picks the HOST header of its family.
 */
#include "cast/search_targets.h"
#include "cast/ssdp_message.h"
#include "core/log.h"

namespace {
std::optional<SearchTarget> parseEntry(const QString &entry)
{
    // The last colon splits host from port, so IPv6 needs brackets: "[fe80::1]:1900" gives host
    // "fe80::1", port 1900, while a bare "fe80::1" splits into "fe80:" and "1" and fails
    // setAddress.
    const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    QString host = entry.left(colon).trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = entry.mid(colon + 1).trimmed().toUInt(&ok);
    QHostAddress address;
    if (!ok || port == 0 || port > 65535 || !address.setAddress(host))
        return std::nullopt;
    return SearchTarget{address, static_cast<quint16>(port)};
}

bool isUnicast(const QHostAddress &address)
{
    return !address.isMulticast() && !address.isBroadcast() && !address.isNull()
           && address != QHostAddress::AnyIPv4 && address != QHostAddress::AnyIPv6;
}
}

QString SearchTarget::name() const
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    return host + QLatin1Char(':') + QString::number(port);
}

QByteArray SearchTarget::hostHeader() const
{
    return address.protocol() == QAbstractSocket::IPv6Protocol ? QByteArray(ssdpHostV6) : QByteArray(ssdpHostV4);
}

QList<SearchTarget> unicastTargets(const QStringList &entries)
{
    QList<SearchTarget> out;
    for (const QString &entry : entries) {
        const auto target = parseEntry(entry);
        if (!target || !isUnicast(target->address)) {
            qCWarning(lcCast).noquote() << "dlna search target ignored (needs a unicast address:port):" << entry;
            continue;
        }
        // Repeats of an address and port already kept are dropped, so the first order survives.
        if (!out.contains(*target))
            out.append(*target);
    }
    return out;
}

QList<SearchTarget> searchTargets(bool multicast, const QStringList &entries)
{
    QList<SearchTarget> out;
    if (multicast)
        out.append(SearchTarget{QHostAddress(QString::fromLatin1(ssdpMulticastGroup)), ssdpPort});
    out.append(unicastTargets(entries));
    return out;
}
