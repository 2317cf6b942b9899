/*
 * Reads the Kaguya services into providers and streams. providers asks the database for the
 * anime's source rows and makes one provider for each row that has episodes. streams sends an
 * episode's three handles back to the server and reads its "sources" and "subtitles" lists.
 * episodeOf fills in those handles: episodeKey, mediaKey and provider.
 */
#include "api/kaguya_source.h"
#include "api/episode_api.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace {
Episode episodeOf(const QJsonObject &row)
{
    // An absent or non-numeric "episodeNumber" gives episode 0; the provider field holds the row's
    // "sourceId", which streams later sends as source_id.
    return {row.value(QStringLiteral("episodeNumber")).toInt(), ServiceSource::text(row, "name"), ServiceSource::text(row, "sourceId"),
            ServiceSource::text(row, "sourceEpisodeId"), ServiceSource::text(row, "sourceMediaId")};
}

template<typename T, typename F>
std::optional<QList<T>> listOf(const QJsonObject &answer, const char *key, F make)
{
    const QJsonValue value = answer.value(QLatin1String(key));
    // A missing or non-array key gives none rather than an empty list, so a caller can tell "not
    // in the answer" from "no entries".
    if (!value.isArray())
        return std::nullopt;
    QList<T> out;
    // An item that is not an object becomes an empty object, so all of its fields read as empty
    // text.
    for (const QJsonValue &item : value.toArray())
        out.append(make(item.toObject()));
    return out;
}
}

QCoro::Task<QList<Provider>> KaguyaSource::providers()
{
    auto request = EpisodeApi::getEpisodesFromKaguya(m_mediaId);
    const QJsonValue answer = co_await std::move(request);
    // An unconfigured database answers an empty string, which also ends up here as a thrown error.
    if (!answer.isArray())
        throw SourceError(QStringLiteral("Failed to load the episodes"));
    QList<Provider> out;
    for (const QJsonValue &value : answer.toArray()) {
        const QJsonObject row = value.toObject();
        const QJsonArray episodes = row.value(QStringLiteral("episodes")).toArray();
        if (episodes.isEmpty())
            continue;
        // The name comes from "sourceId" and the id from the row's "id"; the rank is 0 because
        // these rows carry no ranking.
        Provider provider{ServiceSource::text(row, "sourceId"), ServiceSource::text(row, "id"), 0, {}};
        for (const QJsonValue &episode : episodes)
            provider.episodes.append(episodeOf(episode.toObject()));
        out.append(provider);
    }
    co_return out;
}

qsizetype KaguyaSource::preferred(const QList<Provider> &providers) const
{
    const auto gogo = std::find_if(providers.begin(), providers.end(), [](const Provider &p) { return p.name == QLatin1String("gogo"); });
    // The index of the first provider named "gogo", or else 0; for example, ["zoro", "gogo"] gives
    // 1.
    return gogo == providers.end() ? 0 : gogo - providers.begin();
}

// The provider argument goes unused, since the episode already carries every handle the request
// needs.
QCoro::Task<EpisodeStreams> KaguyaSource::streams(Provider, Episode episode)
{
    auto request = EpisodeApi::getSourcesFromKaguya(episode.episodeKey, episode.mediaKey, episode.provider);
    const QJsonValue answer = co_await std::move(request);
    if (!answer.isObject())
        throw SourceError(QStringLiteral("Failed to load the sources"));
    const QJsonObject streams = answer.toObject();
    co_return EpisodeStreams{
        listOf<Stream>(streams, "sources", [](const QJsonObject &s) { return Stream{ServiceSource::text(s, "file"), ServiceSource::text(s, "type"), ServiceSource::text(s, "label")}; }),
        listOf<Subtitle>(streams, "subtitles", [](const QJsonObject &s) { return Subtitle{ServiceSource::text(s, "language"), ServiceSource::text(s, "file"), ServiceSource::text(s, "lang")}; })};
}

QString KaguyaSource::unavailableNote() const
{
    // false selects the Kaguya database setting.
    return EpisodeApi::notConfiguredMessage(false);
}
