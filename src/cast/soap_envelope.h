#pragma once
#include <QByteArray>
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
/// a res with the protocolInfo of the address's kind of stream.
[[nodiscard]] QString videoMetadata(const QString &url, const QString &title);
/// The protocolInfo of a stream address, by its file extension.
[[nodiscard]] QString protocolInfo(const QString &url);

/// The arguments of SetAVTransportURI for instance 0.
[[nodiscard]] Arguments setAVTransportUri(const QString &url, const QString &title);
/// The arguments of Play for instance 0 at normal speed.
[[nodiscard]] Arguments play();

/// "errorCode errorDescription" of a UPnP fault answer; nothing when the body is no fault.
[[nodiscard]] std::optional<QString> faultText(const QByteArray &body);
}
