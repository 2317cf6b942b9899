/*
 * Reads a UPnP device description in two passes. readRaw walks the XML from the root element and
 * collects every device node, the root first and then embedded devices depth-first, each with its
 * first AVTransport and ConnectionManager service, plus the URLBase. parse then picks the device
 * to use and resolves the base and control URLs. It refuses any URL that is not http or is on a
 * host other than the location's. Faults come back as text in the variant; none are thrown.
 */
#include "cast/device_description.h"
#include "cast/safe_xml.h"

#include <QList>

namespace {
struct ServiceNode {
    QString type;
    QString control;  // as written, resolved later
};

// Fields stay empty when their element is absent; parse takes an empty service type to mean that
// service is missing.
struct DeviceNode {
    QString deviceType;
    QString friendlyName;
    QString udn;
    ServiceNode avTransport;
    ServiceNode connectionManager;
};

struct RawDescription {
    QList<DeviceNode> devices;  // root first, embedded devices in document order
    QString urlBase;
};

// Consumes the children of one service element up to its end tag and keeps the last serviceType
// and controlURL seen. Only the first AVTransport and the first ConnectionManager of a device are
// recorded; later ones and every other service are dropped. The type is matched by prefix, so any
// version suffix such as ":1" or ":2" is taken.
void readService(SafeXmlReader &xml, DeviceNode &device)
{
    QString type;
    QString control;
    while (xml.next() && !xml.isEnd(u"service")) {
        if (xml.isStart(u"serviceType"))
            type = xml.elementText().trimmed();
        else if (xml.isStart(u"controlURL"))
            control = xml.elementText().trimmed();
    }
    if (device.avTransport.type.isEmpty() && type.startsWith(QLatin1String("urn:schemas-upnp-org:service:AVTransport:")))
        device.avTransport = {type, control};
    else if (device.connectionManager.type.isEmpty()
             && type.startsWith(QLatin1String("urn:schemas-upnp-org:service:ConnectionManager:")))
        device.connectionManager = {type, control};
}

// Real devices nest one or two levels; the bound keeps hostile input off the stack.
constexpr int kMaxDeviceDepth = 8;

// Reads one <device>; embedded devices are appended after it. False when nested too deep.
bool readDevice(SafeXmlReader &xml, RawDescription &out, int depth = 0)
{
    // The root is depth 0, so eight nested levels (depths 0 to 7) are read and a ninth fails the
    // whole parse.
    if (depth >= kMaxDeviceDepth)
        return false;
    // An index is kept rather than a reference, because appending nested devices may reallocate
    // the list; it also puts each parent before its children.
    const qsizetype index = out.devices.size();
    out.devices.append(DeviceNode{});
    // A nested call consumes everything through its own end tag, so the end tag seen here is
    // always this device's own.
    while (xml.next() && !xml.isEnd(u"device")) {
        if (xml.isStart(u"device")) {
            if (!readDevice(xml, out, depth + 1))
                return false;
        } else if (xml.isStart(u"service")) {
            readService(xml, out.devices[index]);
        } else if (xml.isStart(u"deviceType")) {
            out.devices[index].deviceType = xml.elementText().trimmed();
        } else if (xml.isStart(u"friendlyName")) {
            out.devices[index].friendlyName = xml.elementText().trimmed();
        } else if (xml.isStart(u"UDN")) {
            out.devices[index].udn = xml.elementText().trimmed();
        }
    }
    return true;
}

std::variant<RawDescription, QString> readRaw(const QByteArray &xmlText)
{
    SafeXmlReader xml(xmlText);
    RawDescription raw;
    // Everything before the root start tag is skipped; if no root element ever starts, inRoot
    // stays false and the parse fails below.
    bool inRoot = false;
    while (xml.next()) {
        if (!inRoot) {
            inRoot = xml.isStart(u"root");
            continue;
        }
        // Only the first top-level device is read. Any device start tag met once the list is
        // filled is stepped over element by element.
        if (xml.isStart(u"device") && raw.devices.isEmpty() && !readDevice(xml, raw))
            return QStringLiteral("devices nested too deep");
        else if (xml.isStart(u"URLBase"))
            raw.urlBase = xml.elementText().trimmed();
    }
    // A reader error outranks the structural checks and returns the reader's own text.
    if (xml.failed())
        return xml.error();
    // This catches an empty document, or a root that holds no device.
    if (!inRoot || raw.devices.isEmpty())
        return QStringLiteral("no root device in the description");
    return raw;
}
}

// Only validity, scheme and host are compared, so the port and path may differ. https is refused
// like any scheme other than http.
bool isDeviceUrl(const QUrl &url, const QUrl &origin)
{
    return url.isValid() && url.scheme() == QLatin1String("http") && !url.host().isEmpty()
           && url.host().compare(origin.host(), Qt::CaseInsensitive) == 0;
}

QString DeviceDescription::baseAddress() const
{
    return urlBase.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

std::variant<DeviceDescription, QString> DeviceDescription::parse(const QByteArray &xml, const QUrl &location)
{
    // The location is compared with itself, so this only checks that it is valid http with a host.
    if (!isDeviceUrl(location, location))
        return QStringLiteral("the location is not an http address");
    auto raw = readRaw(xml);
    if (auto *fault = std::get_if<QString>(&raw))
        return *fault;
    const RawDescription &description = std::get<RawDescription>(raw);

    DeviceDescription out;
    // A relative URLBase resolves against the location; an absolute one replaces it, and the check
    // below then holds it to the location's host.
    out.urlBase = description.urlBase.isEmpty() ? location : location.resolved(QUrl(description.urlBase));
    if (!isDeviceUrl(out.urlBase, location))
        return QStringLiteral("URLBase names another host or scheme: ") + description.urlBase;

    // The root device, always appended first, is the default. The loop takes the first node in
    // document order that has an AVTransport, so a root that has one wins over its embedded
    // devices.
    const DeviceNode *chosen = &description.devices.first();
    for (const DeviceNode &node : description.devices) {
        if (!node.avTransport.type.isEmpty()) {
            chosen = &node;
            break;
        }
    }
    out.deviceType = chosen->deviceType;
    out.friendlyName = chosen->friendlyName;
    out.udn = chosen->udn;
    // Both services are checked before any is stored, so a bad ConnectionManager URL fails the
    // parse even when AVTransport's is fine.
    const std::pair<const ServiceNode &, const char *> services[] = {{chosen->avTransport, "AVTransport"},
                                                                     {chosen->connectionManager, "ConnectionManager"}};
    for (const auto &[service, name] : services) {
        if (service.type.isEmpty())
            continue;
        const QUrl control = out.urlBase.resolved(QUrl(service.control));
        if (service.control.isEmpty() || !isDeviceUrl(control, location))
            return QStringLiteral("the %1 control URL names another host or scheme: %2")
                .arg(QLatin1String(name), service.control);
    }
    out.avTransportType = chosen->avTransport.type;
    out.connectionManagerType = chosen->connectionManager.type;
    // Control URLs are filled only for present services, so an absent service leaves both its type
    // and its URL empty.
    if (!out.avTransportType.isEmpty())
        out.avTransportControl = out.urlBase.resolved(QUrl(chosen->avTransport.control));
    if (!out.connectionManagerType.isEmpty())
        out.connectionManagerControl = out.urlBase.resolved(QUrl(chosen->connectionManager.control));
    return out;
}
