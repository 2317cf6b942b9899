#include "playback/stream_rules.h"

#include <QUrl>
#include <cmath>

namespace StreamRules {
QString formatHint(const QJsonObject &stream, const QJsonObject &episode)
{
    const QString provider = episode.value(QStringLiteral("sourceId")).toString();
    if (provider == QLatin1String("haho") || provider == QLatin1String("bestdubbedanime"))
        return {};
    const QString type = stream.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("dash") || type == QLatin1String("hls"))
        return type;
    return {};
}

QJsonObject preferredSubtitle(const QJsonArray &subtitles)
{
    for (const QJsonValue &subtitle : subtitles) {
        if (subtitle.toObject().value(QStringLiteral("language")).toString() == QLatin1String("English"))
            return subtitle.toObject();
    }
    return subtitles.isEmpty() ? QJsonObject() : subtitles.first().toObject();
}

qsizetype sourceIndexForPriority(const QJsonValue &priority, qsizetype count)
{
    const double rank = priority.toDouble(std::nan("")) - 1;
    if (!std::isfinite(rank) || rank != std::floor(rank) || rank < 0 || rank >= double(count))
        return 0;
    return qsizetype(rank);
}

QString enimeProviderName(const QString &url)
{
    return url.contains(QLatin1String("zoro")) ? QStringLiteral("zoro") : QStringLiteral("gogoanime");
}

QString encodeUriComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

QString webPlayerAddress(const QString &page, const QString &stream, const QString &subtitle)
{
    return page + QStringLiteral("?src=") + encodeUriComponent(stream) + QStringLiteral("&subtitle=")
           + (subtitle.isEmpty() ? QString() : encodeUriComponent(subtitle));
}
}
