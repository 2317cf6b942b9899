// The chooser's steps that wait for the episode source.
#include "core/guard.h"
#include "core/log.h"
#include "core/toast.h"
#include "playback/episode_chooser.h"

#include <QPointer>

QCoro::Task<> EpisodeChooser::loadProviders()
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
        update();
        co_return;
    }
    // The screen catches up in the episode step, once its request is out.
    auto next = changeProvider(providers.at(m_source->preferred(providers)));
    co_await std::move(next);
}

QCoro::Task<> EpisodeChooser::changeProvider(Provider provider)
{
    const QList<Episode> episodes = m_source->episodes(provider);
    m_currentProvider = provider;
    m_episodes = episodes;
    m_failure.clear();
    if (episodes.isEmpty()) {
        m_notFound = true;
        update();
        co_return;
    }
    const auto same = std::find_if(episodes.begin(), episodes.end(), [this](const Episode &e) { return e.number == m_currentEpisodeNumber; });
    auto next = changeEp(same != episodes.end() ? *same : episodes.first());
    co_await std::move(next);
}

QCoro::Task<> EpisodeChooser::changeEp(Episode episode)
{
    emit leavingEpisode();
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
    m_currentEpisodeNumber = episode.number;
    emit episodeChosen(episode);
    updateSoon();
    co_await std::move(sources);
}

QCoro::Task<> EpisodeChooser::getSources()
{
    const LatestAnswer::Ticket ticket = m_episodeAnswer.take();
    clearFailedStep(Sources);
    m_sourcesLoading = true;
    // Asked before the screen is brought up to date, so that the request is out meanwhile. (A
    // step's failure is kept in its task until it is awaited.)
    auto request = m_source->streams(m_currentProvider.value_or(Provider()), m_currentEpisode.value_or(Episode()));
    updateSoon();
    EpisodeStreams answer;
    QString failure;
    try {
        answer = co_await std::move(request);
    } catch (const SourceError &error) {
        failure = error.text();
    }
    // A newer episode owns the lists and the flag now.
    if (!ticket) {
        qCDebug(lcPlayer) << "dropped the streams of an episode that is no longer current";
        co_return;
    }
    m_sourcesLoading = false;
    if (!failure.isEmpty()) {
        fail(failure, {}, Sources);
        co_return;
    }
    m_sources = answer.streams;
    m_subtitles = answer.subtitles;
    m_failedSubtitles.clear();
    // The first stream is asked for before the screen catches up.
    if (m_sources && !m_sources->isEmpty())
        changeSource(m_sources->first());
    update();
}

QCoro::Task<std::optional<WebVttFile>> EpisodeChooser::loadSubtitle(Subtitle subtitle, std::function<bool()> stillWanted)
{
    const LatestAnswer::Ticket ticket = m_subtitleAnswer.take();
    clearFailedStep(Subtitles);
    QString text;
    std::optional<SourceError> error;
    try {
        auto request = m_source->subtitleText(subtitle);
        text = co_await std::move(request);
    } catch (const SourceError &e) {
        error = e;
    } catch (const std::exception &e) {
        error = SourceError(QStringLiteral("Failed to load the subtitle"), QString::fromUtf8(e.what()));
    }
    if (!ticket || !stillWanted()) {
        qCDebug(lcPlayer) << "dropped a subtitle file that is no longer current";
        co_return std::nullopt;
    }
    m_currentSubtitle = subtitle;
    WebVttFile file = error ? WebVttFile() : parseWebVtt(text);
    if (error)
        subtitleFailed(subtitle, error->text(), error->detail());
    else if (!file.valid)
        subtitleFailed(subtitle, QStringLiteral("Failed to load the subtitle"), {});
    else {
        m_failedSubtitles.removeAll(subtitle);
        update();
    }
    co_return file;
}

// Only the entry is marked: the row stays a list to pick another subtitle from (or this one again).
void EpisodeChooser::subtitleFailed(const Subtitle &subtitle, const QString &text, const QString &detail)
{
    qCWarning(lcPlayer).noquote() << (detail.isEmpty() ? text : text + QStringLiteral(": ") + detail);
    m_failure = text;
    if (!m_failedSubtitles.contains(subtitle))
        m_failedSubtitles.append(subtitle);
    showPrimaryToast(text);
    update();
}
