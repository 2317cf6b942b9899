#pragma once
#include "cast/device_description.h"
#include "cast/soap_envelope.h"
#include "core/guard.h"

#include <QCoro/QCoroTask>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class DlnaDevice;
/// The control point's handle of a device; it stays usable after the control point stopped.
using DlnaDevicePtr = QSharedPointer<DlnaDevice>;

/// A device that answered an action with an error (a UPnP fault or another HTTP status), as
/// opposed to one that did not answer at all.
class DeviceFault : public KetraError
{
public:
    using KetraError::KetraError;
};

/// Where the device's transport stands, from GetTransportInfo and GetPositionInfo.
struct TransportStatus {
    /// "PLAYING", "PAUSED_PLAYBACK", "STOPPED", "TRANSITIONING", "NO_MEDIA_PRESENT", ...
    QString state;
    /// Track position and duration in milliseconds; -1 when the device does not tell.
    qint64 position = -1;
    qint64 duration = -1;
};

/// A device found on the network and the actions it is sent. Every action throws DeviceFault
/// with "errorCode errorDescription" of a UPnP fault, or KetraError with why no answer came.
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

    /// SetAVTransportURI with `url` and a video item titled `title` of type `mime` (with its
    /// side-car subtitle at `subtitleUrl`, when given); answers the device's answer text.
    [[nodiscard]] QCoro::Task<QString> setTransportUri(QString url, QString title, QString mime,
                                                       QString subtitleUrl = {}) const;
    /// Play at normal speed; answers the device's answer text.
    [[nodiscard]] QCoro::Task<QString> play() const;
    [[nodiscard]] QCoro::Task<QString> pause() const;
    [[nodiscard]] QCoro::Task<QString> stop() const;
    /// Seek to the track time `milliseconds` (REL_TIME).
    [[nodiscard]] QCoro::Task<QString> seek(qint64 milliseconds) const;
    /// GetTransportInfo, then GetPositionInfo.
    [[nodiscard]] QCoro::Task<TransportStatus> status(std::chrono::milliseconds timeout) const;
    /// The Sink list of ConnectionManager.GetProtocolInfo, asked once per device and kept for
    /// the run; nothing when the device has no ConnectionManager or did not tell.
    [[nodiscard]] QCoro::Task<std::optional<QStringList>> sinkProtocols() const;
    /// Forgets every Sink list kept (tests: a new fake device may reuse a port).
    static void forgetSinkLists();

private:
    [[nodiscard]] QCoro::Task<QString> transport(QString action, Soap::Arguments arguments) const;
    [[nodiscard]] QCoro::Task<QHash<QString, QString>> query(QString action, std::chrono::milliseconds timeout) const;
    DeviceDescription m_description;
};

/// True when `subtitle`, in lower case, contains "mediarenderer", "avtransport" or "mediaserver".
[[nodiscard]] bool isCastSupported(const QString &subtitle);
