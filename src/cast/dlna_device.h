#pragma once
#include "cast/device_description.h"

#include <QCoro/QCoroTask>
#include <QSharedPointer>
#include <QString>

class DlnaDevice;
/// The control point's handle of a device; it stays usable after the control point stopped.
using DlnaDevicePtr = QSharedPointer<DlnaDevice>;

/// A device found on the network and the AVTransport actions it is sent.
class DlnaDevice
{
public:
    explicit DlnaDevice(DeviceDescription description);

    [[nodiscard]] const DeviceDescription &description() const { return m_description; }
    [[nodiscard]] QString baseAddress() const { return m_description.baseAddress(); }
    [[nodiscard]] QString deviceType() const { return m_description.deviceType; }
    [[nodiscard]] QString friendlyName() const { return m_description.friendlyName; }
    /// The second line of the device's row: base address, "\r\n", device type.
    [[nodiscard]] QString subtitle() const;
    /// True when the subtitle names a renderer, a transport or a media server.
    [[nodiscard]] bool isSupported() const;

    /// SetAVTransportURI with `url` and a video item titled `title`. Answers the device's
    /// answer text; throws KetraError with "errorCode errorDescription" of a fault, or why
    /// no answer came.
    [[nodiscard]] QCoro::Task<QString> setTransportUri(QString url, QString title) const;
    /// Play at normal speed; answers and throws as setTransportUri.
    [[nodiscard]] QCoro::Task<QString> play() const;

private:
    [[nodiscard]] QCoro::Task<QString> invoke(QString action, QByteArray body) const;
    DeviceDescription m_description;
};

/// True when `subtitle`, in lower case, contains "mediarenderer", "avtransport" or "mediaserver".
[[nodiscard]] bool isCastSupported(const QString &subtitle);
