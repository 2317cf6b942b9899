#include "cast/device_description.h"
#include "cast/safe_xml.h"

#include <QList>

namespace {
struct DeviceNode {
    QString deviceType;
    QString friendlyName;
    QString udn;
    QString avTransportType;
    QString avTransportControl;  // as written, resolved later
};

struct RawDescription {
    QList<DeviceNode> devices;  // root first, embedded devices in document order
    QString urlBase;
};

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
    if (device.avTransportType.isEmpty() && type.startsWith(QLatin1String("urn:schemas-upnp-org:service:AVTransport:"))) {
        device.avTransportType = type;
        device.avTransportControl = control;
    }
}

// Real devices nest one or two levels; the bound keeps hostile input off the stack.
constexpr int kMaxDeviceDepth = 8;

// Reads one <device>; embedded devices are appended after it. False when nested too deep.
bool readDevice(SafeXmlReader &xml, RawDescription &out, int depth = 0)
{
    if (depth >= kMaxDeviceDepth)
        return false;
    const qsizetype index = out.devices.size();
    out.devices.append(DeviceNode{});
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
    bool inRoot = false;
    while (xml.next()) {
        if (!inRoot) {
            inRoot = xml.isStart(u"root");
            continue;
        }
        if (xml.isStart(u"device") && raw.devices.isEmpty() && !readDevice(xml, raw))
            return QStringLiteral("devices nested too deep");
        else if (xml.isStart(u"URLBase"))
            raw.urlBase = xml.elementText().trimmed();
    }
    if (xml.failed())
        return xml.error();
    if (!inRoot || raw.devices.isEmpty())
        return QStringLiteral("no root device in the description");
    return raw;
}
}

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
    if (!isDeviceUrl(location, location))
        return QStringLiteral("the location is not an http address");
    auto raw = readRaw(xml);
    if (auto *fault = std::get_if<QString>(&raw))
        return *fault;
    const RawDescription &description = std::get<RawDescription>(raw);

    DeviceDescription out;
    out.urlBase = description.urlBase.isEmpty() ? location : location.resolved(QUrl(description.urlBase));
    if (!isDeviceUrl(out.urlBase, location))
        return QStringLiteral("URLBase names another host or scheme: ") + description.urlBase;

    const DeviceNode *chosen = &description.devices.first();
    for (const DeviceNode &node : description.devices) {
        if (!node.avTransportType.isEmpty()) {
            chosen = &node;
            break;
        }
    }
    out.deviceType = chosen->deviceType;
    out.friendlyName = chosen->friendlyName;
    out.udn = chosen->udn;
    if (!chosen->avTransportType.isEmpty()) {
        out.avTransportType = chosen->avTransportType;
        out.avTransportControl = out.urlBase.resolved(QUrl(chosen->avTransportControl));
        if (chosen->avTransportControl.isEmpty() || !isDeviceUrl(out.avTransportControl, location))
            return QStringLiteral("the AVTransport control URL names another host or scheme: ")
                   + chosen->avTransportControl;
    }
    return out;
}
