#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

/// The small rules of choosing and opening streams.
namespace StreamRules {
/// The demuxer hint for a stream of `episode`: "dash", "hls" or none; episodes of the providers
/// "haho" and "bestdubbedanime" open without a hint whatever the type.
[[nodiscard]] QString formatHint(const QJsonObject &stream, const QJsonObject &episode);
/// The English track, or else the first; an empty object for an empty list.
[[nodiscard]] QJsonObject preferredSubtitle(const QJsonArray &subtitles);
/// The index of the source of rank `priority` (counting from 1) among `count` sources; 0 when
/// that rank is not there.
[[nodiscard]] qsizetype sourceIndexForPriority(const QJsonValue &priority, qsizetype count);
/// The Enime provider name of a source address.
[[nodiscard]] QString enimeProviderName(const QString &url);
/// The address of the outside web player for a stream and its subtitle file (none when empty).
[[nodiscard]] QString webPlayerAddress(const QString &page, const QString &stream, const QString &subtitle);
/// JavaScript's encodeURIComponent.
[[nodiscard]] QString encodeUriComponent(const QString &text);
}
