/*
 * Small helpers for opening streams: the demuxer hint, the choice of subtitle, and the web
 * player's address with its query values percent-encoded.
 */
#include "playback/stream_rules.h"

#include <QUrl>
#include <algorithm>

namespace StreamRules {
QString formatHint(const Stream &stream, const Episode &episode)
{
    // Episodes of these two providers always open without a hint.
    if (episode.provider == QLatin1String("haho") || episode.provider == QLatin1String("bestdubbedanime"))
        return {};
    if (stream.type == QLatin1String("dash") || stream.type == QLatin1String("hls"))
        return stream.type;
    return {};
}

Subtitle preferredSubtitle(const QList<Subtitle> &subtitles)
{
    const auto english = std::find_if(subtitles.begin(), subtitles.end(), [](const Subtitle &s) { return s.language == QLatin1String("English"); });
    if (english != subtitles.end())
        return *english;
    // The first track whose language is exactly "English" wins.
    return subtitles.isEmpty() ? Subtitle() : subtitles.first();
}

QString encodeUriComponent(const QString &text)
{
    // Letters, digits and "-._~" stay as they are by default, and these extra characters are kept
    // too, which makes the same set encodeUriComponent leaves alone.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

QString webPlayerAddress(const QString &page, const QString &stream, const QString &subtitle)
{
    // The subtitle parameter is always present, with an empty value when there is no subtitle.
    return page + QStringLiteral("?src=") + encodeUriComponent(stream) + QStringLiteral("&subtitle=")
           + (subtitle.isEmpty() ? QString() : encodeUriComponent(subtitle));
}
}
