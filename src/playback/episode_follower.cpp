/*
 * Ties the chooser's current episode to its saved place, the watch history and the next-episode
 * countdown. The constructor connects the chooser, the stream slot, the position tracker and the
 * countdown to private handlers, so most work runs in reaction to their signals. A chosen episode
 * is written to the record and the history. When its stream opens, resume seeks to the saved
 * place. The end of the stream starts the countdown, which calls playNext, or marks the follower
 * finished. recordEpisode and positionKey read m_record without a check, so setRecord comes first.
 */
#include "playback/episode_follower.h"
#include "core/guard.h"
#include "core/history_service.h"
#include "core/instances.h"
#include "core/log.h"
#include "core/preferences.h"
#include "core/toast.h"
#include "playback/episode_chooser.h"
#include "playback/position_store.h"
#include "playback/position_tracker.h"
#include "playback/stream_slot.h"

namespace {
// Seconds between the end of a stream and the countdown's elapsed signal, which is wired to
// playNext.
constexpr int kCountdownSeconds = 5;

/// The user's choice to go on to the next episode by itself; on unless turned off.
bool autoNextEpisode()
{
    // Without a preferences instance the setting reads as on, and the default passed to toBool
    // does the same for an unset key.
    const Preferences *prefs = Instances::sp();
    return !prefs || prefs->value(QStringLiteral("autoNextEpisode")).toBool(true);
}
}

EpisodeFollower::EpisodeFollower(EpisodeChooser *chooser, StreamSlot *slot, QObject *parent)
    : QObject(parent)
    , m_chooser(chooser)
    , m_slot(slot)
    , m_positions(new PositionTracker(PositionStore::instance(), this))
    , m_countdown(new NextEpisodeCountdown(this))
{
    connect(m_positions, &PositionTracker::episodeWatched, this, &EpisodeFollower::reportWatched);
    connect(m_slot, &StreamSlot::endedChanged, this, &EpisodeFollower::onStreamEnded);
    connect(m_countdown, &NextEpisodeCountdown::elapsed, this, &EpisodeFollower::playNext);
    connect(m_chooser, &EpisodeChooser::leavingEpisode, this, &EpisodeFollower::leave);
    connect(m_chooser, &EpisodeChooser::episodeChosen, this, &EpisodeFollower::recordEpisode);
}

EpisodeFollower::~EpisodeFollower()
{
    stop();
}

void EpisodeFollower::stop()
{
    m_positions->stop();
}

// Runs on leavingEpisode, which changeEp emits before it replaces the current episode, so the
// tracker stops while positionKey would still give the old episode's key.
void EpisodeFollower::leave()
{
    m_positions->stop();
    m_countdown->cancel();
    m_finished = false;
}

void EpisodeFollower::recordEpisode(const Episode &episode)
{
    // The record's "position" holds the number of the last chosen episode; the history write is
    // spawned and not awaited.
    m_record->set(QStringLiteral("position"), episode.number);
    spawn(HistoryService::addHistory(m_record->json()));
}

PositionKey EpisodeFollower::positionKey() const
{
    const std::optional<Provider> &provider = m_chooser->currentProvider();
    const std::optional<Episode> &episode = m_chooser->currentEpisode();
    // With no provider or episode chosen, the key gets an empty provider name and episode 0.
    return {HistoryService::idText(m_record->value(QStringLiteral("id"))), provider ? provider->name : QString(), episode ? episode->number : 0};
}

void EpisodeFollower::resume()
{
    MpvPlayer *playing = m_slot->player();
    if (!playing || !m_chooser->currentEpisode())
        return;
    const PositionKey key = positionKey();
    const double at = m_positions->resumePoint(key);
    // Following starts even at 0, with the starting point handed to the tracker.
    if (at > 0) {
        playing->seekTo(at);
        showPrimaryToast(QStringLiteral("Resumed at ") + clockText(at));
    }
    m_positions->follow(playing, key, at);
}

void EpisodeFollower::reportWatched(double fraction)
{
    const PositionKey key = positionKey();
    // An id that is missing or not numeric gives 0, and then nothing is reported; "episodes" reads
    // 0 when the record lacks it.
    const int mediaId = key.mediaId.toInt();
    if (mediaId > 0)
        emit episodeWatched(mediaId, key.episode, m_record->value(QStringLiteral("episodes")).toInt(), fraction);
}

void EpisodeFollower::playNext()
{
    playNeighbour(1);
}

void EpisodeFollower::playPrevious()
{
    playNeighbour(-1);
}

void EpisodeFollower::playNeighbour(int step)
{
    // Cancelled first, so a countdown still running cannot fire a second change after a manual
    // step.
    m_countdown->cancel();
    // At either end of the list neighbour gives nothing and no change happens.
    if (const std::optional<Episode> episode = m_chooser->neighbour(step))
        spawn(m_chooser->changeEp(*episode));
}

void EpisodeFollower::onStreamEnded(bool ended)
{
    // The stream is no longer at its end (reopened or sought back), so a pending count-down is
    // dropped.
    if (!ended) {
        m_countdown->cancel();
        return;
    }
    // With a next episode the finished flag stays off, even when the preference keeps the
    // countdown from starting.
    if (m_chooser->canGoNext()) {
        if (autoNextEpisode())
            m_countdown->start(kCountdownSeconds);
        return;
    }
    qCDebug(lcPlayer) << "the last episode ended";
    m_finished = true;
    emit changed();
}
