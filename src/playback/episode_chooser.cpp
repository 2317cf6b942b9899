/*
 * Steps from an episode source to the stream and subtitle that play, keeping the lists, the
 * current choices, the loading flags and the last failure. Steps run as spawned tasks; choose and
 * retry start them, fail records which selector failed, and retry runs only that step again.
 * Screen updates go out through changed, either at once through update or within 30 ms through
 * updateSoon.
 */
#include "playback/episode_chooser.h"
#include "core/guard.h"
#include "core/log.h"
#include "playback/stream_rules.h"

EpisodeChooser::EpisodeChooser(QObject *parent)
    : QObject(parent)
{
    // A near service answers within this time: one update then shows the request and its answer,
    // and the answer is not held up behind a frame drawn for the request alone.
    m_catchUp.setSingleShot(true);
    m_catchUp.setInterval(30);
    connect(&m_catchUp, &QTimer::timeout, this, &EpisodeChooser::update);
}

void EpisodeChooser::update()
{
    // Stopping the timer keeps a pending catch-up from emitting changed a second time.
    m_catchUp.stop();
    emit changed();
}

void EpisodeChooser::updateSoon()
{
    // A running timer is not restarted, so repeated requests do not push the update further out.
    if (!m_catchUp.isActive())
        m_catchUp.start();
}

void EpisodeChooser::start(std::shared_ptr<EpisodeSource> source, int episode)
{
    m_source = std::move(source);
    m_currentEpisodeNumber = episode;
    spawn(loadProviders());
}

std::optional<Episode> EpisodeChooser::neighbour(int step) const
{
    if (!m_episodes || !m_currentEpisode)
        return std::nullopt;
    const qsizetype index = m_episodes->indexOf(*m_currentEpisode);
    // With twelve episodes, the current one at index 11 and step 1, the sum is 12, past the end,
    // so there is no neighbour; an episode not found in the list also gives none.
    if (index < 0 || index + step < 0 || index + step >= m_episodes->size())
        return std::nullopt;
    return m_episodes->at(index + step);
}

void EpisodeChooser::fail(const QString &text, const QString &detail, int step)
{
    qCWarning(lcPlayer).noquote() << (detail.isEmpty() ? text : text + QStringLiteral(": ") + detail);
    m_failure = text;
    m_failedStep = step;
    update();
}

void EpisodeChooser::clearFailedStep(int step)
{
    if (m_failedStep == step)
        m_failedStep = -1;
}

void EpisodeChooser::markNotFound()
{
    m_notFound = true;
}

void EpisodeChooser::markOpening()
{
    m_sourcesLoading = false;
}

bool EpisodeChooser::retry(int selector)
{
    // Only the selector recorded by fail can be retried; retrying Episodes or Subtitles just
    // clears the failure.
    if (selector != m_failedStep)
        return false;
    m_failure.clear();
    clearFailedStep(selector);
    if (selector == Providers) {
        m_episodesLoading = true;
        update();
        spawn(loadProviders());
    } else if (selector == Sources) {
        spawn(getSources());
    }
    return true;
}

bool EpisodeChooser::choose(int selector, int index)
{
    auto valid = [index](const auto &list) { return list && index >= 0 && index < list->size(); };
    // Providers and episodes load in spawned tasks, while a source is chosen at once.
    if (selector == Providers && valid(m_providers))
        spawn(changeProvider(m_providers->at(index)));
    else if (selector == Episodes && valid(m_episodes))
        spawn(changeEp(m_episodes->at(index)));
    else if (selector == Sources && valid(m_sources))
        changeSource(m_sources->at(index));
    else
        return false;
    return true;
}

void EpisodeChooser::changeSource(const Stream &stream)
{
    // Choosing the playing file again emits nothing, so the open stream is not reopened.
    if (m_currentSource && m_currentSource->file == stream.file)
        return;
    m_currentSource = stream;
    m_failure.clear();
    // Every change of stream selects the English track (or the first) again; the stream that
    // ends up playing loads whichever track is current once it has opened.
    if (m_subtitles && !m_subtitles->isEmpty())
        m_currentSubtitle = StreamRules::preferredSubtitle(*m_subtitles);
    emit sourceChosen();
}

void EpisodeChooser::chooseSubtitle(const Subtitle &subtitle)
{
    supersedeSubtitle();
    m_currentSubtitle = subtitle;
    update();
}

void EpisodeChooser::supersedeSubtitle()
{
    // Cancelling first drops a subtitle file still loading for an older choice.
    m_subtitleAnswer.cancel();
    clearFailedStep(Subtitles);
}
