#pragma once
#include "api/episode_types.h"

#include <QString>

/// The small rules of choosing and opening streams.
namespace StreamRules {
/// The demuxer hint for a stream of `episode`: "dash", "hls" or none; episodes of the providers
/// "haho" and "bestdubbedanime" open without a hint whatever the type.
[[nodiscard]] QString formatHint(const Stream &stream, const Episode &episode);
/// The English track, or else the first; an empty track for an empty list.
[[nodiscard]] Subtitle preferredSubtitle(const QList<Subtitle> &subtitles);
/// The address of the outside web player for a stream and its subtitle file (none when empty).
[[nodiscard]] QString webPlayerAddress(const QString &page, const QString &stream, const QString &subtitle);
/// JavaScript's encodeURIComponent.
[[nodiscard]] QString encodeUriComponent(const QString &text);
}
