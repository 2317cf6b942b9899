#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

/// The UPnP control messages the control point sends and reads.
namespace Soap {
/// Arguments of an action, in order; values are plain text, escaped here.
using Arguments = QList<std::pair<QString, QString>>;

/// The request body of `action` of the service `serviceType`.
[[nodiscard]] QByteArray envelope(const QString &serviceType, const QString &action, const Arguments &arguments);
/// The SOAPACTION header value: the quoted "serviceType#action".
[[nodiscard]] QByteArray actionHeader(const QString &serviceType, const QString &action);

/// DIDL-Lite metadata of one video item at `url`: its title, class object.item.videoItem and
/// a res with the protocolInfo of `mime`; with `subtitleUrl`, an SRT side-car named by a res
/// of its own and by sec:CaptionInfoEx.
[[nodiscard]] QString videoMetadata(const QString &url, const QString &title, const QString &mime,
                                    const QString &subtitleUrl = {});
/// The protocolInfo of a stream of type `mime` sent over HTTP ("*" for an unknown type).
[[nodiscard]] QString protocolInfo(const QString &mime);

/// The arguments of SetAVTransportURI for instance 0.
[[nodiscard]] Arguments setAVTransportUri(const QString &url, const QString &title, const QString &mime,
                                          const QString &subtitleUrl = {});
/// The arguments of Play for instance 0 at normal speed.
[[nodiscard]] Arguments play();
/// The arguments of an action that names only instance 0 (Pause, Stop, GetPositionInfo, ...).
[[nodiscard]] Arguments instanceOnly();
/// The arguments of Seek for instance 0 to the track time `target` ("H:MM:SS").
[[nodiscard]] Arguments seek(const QString &target);

/// The out arguments of the answer to `action`, by name; nothing when the body is not that
/// answer (or is unsafe XML).
[[nodiscard]] std::optional<QHash<QString, QString>> answerValues(const QByteArray &body, const QString &action);

/// "errorCode errorDescription" of a UPnP fault answer; nothing when the body is no fault.
[[nodiscard]] std::optional<QString> faultText(const QByteArray &body);
}
