// The provider and episode steps of the playback controller.
#include "api/episode_api.h"
#include "core/guard.h"
#include "core/history_service.h"
#include "core/log.h"
#include "playback/player_page_state.h"
#include "playback/stream_rules.h"

#include <algorithm>

namespace {
QJsonArray sortedByNumber(QJsonArray episodes)
{
    QList<QJsonValue> list(episodes.begin(), episodes.end());
    std::stable_sort(list.begin(), list.end(), [](const QJsonValue &a, const QJsonValue &b) {
        return a.toObject().value(QStringLiteral("episodeNumber")).toDouble()
               < b.toObject().value(QStringLiteral("episodeNumber")).toDouble();
    });
    QJsonArray out;
    for (const QJsonValue &episode : std::as_const(list))
        out.append(episode);
    return out;
}

bool isNonEmptyList(const QJsonValue &value)
{
    return value.isArray() && !value.toArray().isEmpty();
}
}

QCoro::Task<> PlayerPageState::getEnimeEpisodes()
{
    QPointer self(this);
    // Tasks are made in their own statement: g++ 12 destroys some temporaries of a co_await
    // expression twice.
    auto request = EpisodeApi::getEpisodes(1, slug());
    const QJsonValue answer = co_await std::move(request);
    if (!self)
        co_return;
    const QJsonObject view = answer.toObject();
    if (!answer.isObject()) {
        m_episodesLoading = false;
        fail(QStringLiteral("Failed to load the episodes"));
        co_return;
    }
    const QJsonArray sources = view.value(QStringLiteral("sources")).toArray();
    if (sources.isEmpty()) {
        // Nothing can be played; without this the provider row would stay busy for ever.
        m_episodesLoading = false;
        m_notFound = true;
        rebuild();
        co_return;
    }
    QJsonArray episodes;
    for (const QJsonValue &value : view.value(QStringLiteral("anime")).toObject().value(QStringLiteral("episodes")).toArray()) {
        QJsonObject episode = value.toObject();
        episode.insert(QStringLiteral("name"), episode.value(QStringLiteral("title")));
        episode.insert(QStringLiteral("episodeNumber"), episode.value(QStringLiteral("number")));
        episodes.append(episode);
    }
    QJsonArray providers;
    for (const QJsonValue &value : sources) {
        QJsonObject provider = value.toObject();
        provider.insert(QStringLiteral("sourceId"), StreamRules::enimeProviderName(provider.value(QStringLiteral("url")).toString()));
        provider.insert(QStringLiteral("episodes"), episodes);
        providers.append(provider);
    }
    m_providers = providers;
    m_episodesLoading = false;
    rebuild();
    auto next = changeProvider(providers.first().toObject());
    co_await std::move(next);
}

QCoro::Task<> PlayerPageState::getkaguyaEpisodes()
{
    QPointer self(this);
    auto request = EpisodeApi::getEpisodesFromKaguya(HistoryService::idText(m_record->value(QStringLiteral("id"))));
    const QJsonValue answer = co_await std::move(request);
    if (!self)
        co_return;
    if (!answer.isArray()) {
        m_episodesLoading = false;
        fail(QStringLiteral("Failed to load the episodes"));
        co_return;
    }
    QJsonArray providers;
    for (const QJsonValue &row : answer.toArray()) {
        if (isNonEmptyList(row.toObject().value(QStringLiteral("episodes"))))
            providers.append(row);
    }
    m_providers = providers;
    m_notFound = providers.isEmpty();
    m_episodesLoading = false;
    rebuild();
    if (providers.isEmpty())
        co_return;
    auto gogo = std::find_if(providers.begin(), providers.end(), [](const QJsonValue &provider) {
        return provider.toObject().value(QStringLiteral("sourceId")).toString() == QLatin1String("gogo");
    });
    auto next = changeProvider((gogo != providers.end() ? *gogo : providers.first()).toObject());
    co_await std::move(next);
}

QCoro::Task<> PlayerPageState::changeProvider(QJsonObject provider)
{
    const QJsonArray episodes = sortedByNumber(provider.value(QStringLiteral("episodes")).toArray());
    provider.insert(QStringLiteral("episodes"), episodes);
    m_currentProvider = provider;
    m_episodes = episodes;
    m_failure.clear();
    rebuild();
    if (episodes.isEmpty()) {
        m_notFound = true;
        rebuild();
        co_return;
    }
    QJsonObject episode = episodes.first().toObject();
    for (const QJsonValue &value : episodes) {
        if (value.toObject().value(QStringLiteral("episodeNumber")).toDouble() == m_currentEpisodeNumber) {
            episode = value.toObject();
            break;
        }
    }
    auto next = changeEp(episode);
    co_await std::move(next);
}

QCoro::Task<> PlayerPageState::changeEp(QJsonObject episode)
{
    setHistory(episode.value(QStringLiteral("episodeNumber")).toInt());
    m_subtitles = QJsonArray();
    m_currentSubtitle.reset();
    m_currentEpisode = episode;
    // A new episode always opens its stream from the start, even where its address is the
    // one already playing.
    m_currentSource.reset();
    ++m_episodeSerial;
    m_failure.clear();
    rebuild();
    co_await getSources();
}

void PlayerPageState::setHistory(int number)
{
    m_currentEpisodeNumber = number;
    m_record->set(QStringLiteral("position"), number);
    spawn(HistoryService::addHistory(m_record->json()));
}
