/*
 * Gives the default behaviour of every episode source and chooses the source for a record.
 * forRecord builds a service source from the record's shape, then asks the factory set by
 * setLocalSources for a local one. It joins the two in a MixedSource only when the record is
 * catalogued and the service is configured.
 */
#include "api/episode_source.h"
#include "api/enime_source.h"
#include "api/kaguya_source.h"
#include "api/mixed_source.h"
#include "core/history_service.h"

#include <algorithm>

qsizetype EpisodeSource::preferred(const QList<Provider> &) const
{
    return 0;
}

QList<Episode> EpisodeSource::episodes(const Provider &provider) const
{
    QList<Episode> sorted = provider.episodes;
    // stable_sort keeps the provider's own order among episodes that share a number.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Episode &a, const Episode &b) { return a.number < b.number; });
    return sorted;
}

namespace {
EpisodeSource::LocalSources &localSources()
{
    // This stays empty until setLocalSources is called; while it is empty, forRecord returns the
    // service source alone.
    static EpisodeSource::LocalSources sources;
    return sources;
}

std::shared_ptr<EpisodeSource> serviceSource(const QJsonObject &record)
{
    if (record.contains(QStringLiteral("anime")))
        return std::make_shared<EnimeSource>(HistoryService::idText(record.value(QStringLiteral("slug"))));
    return std::make_shared<KaguyaSource>(HistoryService::idText(record.value(QStringLiteral("id"))));
}
}

std::optional<QString> EpisodeSource::localFile(const Stream &) const
{
    return std::nullopt;
}

QString EpisodeSource::episodeNote(const Episode &) const
{
    return {};
}

QString EpisodeSource::unavailableNote() const
{
    return {};
}

std::shared_ptr<EpisodeSource> EpisodeSource::forRecord(const QJsonObject &record)
{
    std::shared_ptr<EpisodeSource> service = serviceSource(record);
    std::shared_ptr<EpisodeSource> local = localSources() ? localSources()(record) : nullptr;
    if (!local)
        return service;
    bool catalogued = false;
    (void)HistoryService::idText(record.value(QStringLiteral("id"))).toLongLong(&catalogued);
    // Files are all there is: nothing would answer for the service.
    if (!catalogued || !service->unavailableNote().isEmpty())
        return local;
    // Local providers are listed ahead of the service's inside MixedSource.
    return std::make_shared<MixedSource>(std::move(local), std::move(service));
}

void EpisodeSource::setLocalSources(LocalSources sources)
{
    localSources() = std::move(sources);
}
