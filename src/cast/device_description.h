#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <variant>

/// What a device's description tells the control point.
struct DeviceDescription {
    QString deviceType;
    QString friendlyName;
    QString udn;
    /// The base of the description's relative URLs: URLBase, else the LOCATION.
    QUrl urlBase;
    /// The AVTransport service's type and control URL; both empty when the device has none.
    QString avTransportType;
    QUrl avTransportControl;
    /// The ConnectionManager service of the same device, likewise.
    QString connectionManagerType;
    QUrl connectionManagerControl;

    /// The key of the device: scheme, host and port of its base ("http://10.0.0.5:49494").
    [[nodiscard]] QString baseAddress() const;

    /// Reads a description fetched from `location`. The device that offers AVTransport (the
    /// root first, then embedded devices) gives type, name and control URL; without one the
    /// root device does. Answers the fault text for a malformed or unsafe description: one
    /// naming a URL (base or control) that is not http or is on another host than `location`.
    [[nodiscard]] static std::variant<DeviceDescription, QString> parse(const QByteArray &xml,
                                                                        const QUrl &location);
};

/// True when `url` is http and on the same host as `origin`: the only URLs a device may name.
[[nodiscard]] bool isDeviceUrl(const QUrl &url, const QUrl &origin);
