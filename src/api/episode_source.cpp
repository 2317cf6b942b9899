#include "api/episode_source.h"
#include "api/enime_source.h"
#include "api/kaguya_source.h"
#include "core/history_service.h"

#include <algorithm>

qsizetype EpisodeSource::preferred(const QList<Provider> &) const
{
    return 0;
}

QList<Episode> EpisodeSource::episodes(const Provider &provider) const
{
    QList<Episode> sorted = provider.episodes;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Episode &a, const Episode &b) { return a.number < b.number; });
    return sorted;
}

std::shared_ptr<EpisodeSource> EpisodeSource::forRecord(const QJsonObject &record)
{
    if (record.contains(QStringLiteral("anime")))
        return std::make_shared<EnimeSource>(HistoryService::idText(record.value(QStringLiteral("slug"))));
    return std::make_shared<KaguyaSource>(HistoryService::idText(record.value(QStringLiteral("id"))));
}
