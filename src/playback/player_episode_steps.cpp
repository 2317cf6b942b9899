// The provider and episode steps of the playback controller.
#include "core/guard.h"
#include "core/history_service.h"
#include "playback/player_page_state.h"

QCoro::Task<> PlayerPageState::loadProviders()
{
    QPointer self(this);
    clearFailedStep(Providers);
    QList<Provider> providers;
    QString failure;
    try {
        // Tasks are made in their own statement: g++ 12 destroys some temporaries of a co_await
        // expression twice.
        auto request = m_source->providers();
        providers = co_await std::move(request);
    } catch (const SourceError &error) {
        failure = error.text();
    }
    if (!self)
        co_return;
    m_episodesLoading = false;
    if (!failure.isEmpty()) {
        fail(failure, {}, Providers);
        co_return;
    }
    m_providers = providers;
    // Nothing can be played; without this the provider row would stay busy for ever.
    m_notFound = providers.isEmpty();
    if (providers.isEmpty()) {
        rebuild();
        co_return;
    }
    // The screen catches up in the episode step, once its request is out.
    auto next = changeProvider(providers.at(m_source->preferred(providers)));
    co_await std::move(next);
}

QCoro::Task<> PlayerPageState::changeProvider(Provider provider)
{
    const QList<Episode> episodes = m_source->episodes(provider);
    m_currentProvider = provider;
    m_episodes = episodes;
    m_failure.clear();
    if (episodes.isEmpty()) {
        m_notFound = true;
        rebuild();
        co_return;
    }
    const auto same = std::find_if(episodes.begin(), episodes.end(), [this](const Episode &e) { return e.number == m_currentEpisodeNumber; });
    auto next = changeEp(same != episodes.end() ? *same : episodes.first());
    co_await std::move(next);
}

QCoro::Task<> PlayerPageState::changeEp(Episode episode)
{
    m_positions->stop();
    m_countdown->cancel();
    m_finished = false;
    m_subtitles = QList<Subtitle>();
    m_failedSubtitles.clear();
    m_currentSubtitle.reset();
    m_currentEpisode = episode;
    // A new episode always opens its stream from the start, even where its address is the
    // one already playing.
    m_currentSource.reset();
    m_failure.clear();
    // Its streams are asked for first: the history and the screen catch up while the request
    // is out, rather than hold it back.
    auto sources = getSources();
    setHistory(episode.number);
    rebuildSoon();
    co_await std::move(sources);
}

void PlayerPageState::setHistory(int number)
{
    m_currentEpisodeNumber = number;
    m_record->set(QStringLiteral("position"), number);
    spawn(HistoryService::addHistory(m_record->json()));
}
