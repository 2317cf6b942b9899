// Moving through the current provider's episodes: previous, next, and what follows an episode's end.
#include "core/guard.h"
#include "core/instances.h"
#include "core/log.h"
#include "core/preferences.h"
#include "playback/player_page_state.h"

namespace {
constexpr int kCountdownSeconds = 5;

/// The user's choice to go on to the next episode by itself; on unless turned off.
bool autoNextEpisode()
{
    const Preferences *prefs = Instances::sp();
    return !prefs || prefs->value(QStringLiteral("autoNextEpisode")).toBool(true);
}
}

std::optional<Episode> PlayerPageState::neighbour(int step) const
{
    if (!m_episodes || !m_currentEpisode)
        return std::nullopt;
    const qsizetype index = m_episodes->indexOf(*m_currentEpisode);
    if (index < 0 || index + step < 0 || index + step >= m_episodes->size())
        return std::nullopt;
    return m_episodes->at(index + step);
}

void PlayerPageState::playNext()
{
    playNeighbour(1);
}

void PlayerPageState::playPrevious()
{
    playNeighbour(-1);
}

void PlayerPageState::playNeighbour(int step)
{
    m_countdown->cancel();
    if (const std::optional<Episode> episode = neighbour(step))
        spawn(changeEp(*episode));
}

void PlayerPageState::onStreamEnded(bool ended)
{
    if (!ended) {
        m_countdown->cancel();
        return;
    }
    if (canGoNext()) {
        if (autoNextEpisode())
            m_countdown->start(kCountdownSeconds);
        return;
    }
    qCDebug(lcPlayer) << "the last episode ended";
    m_finished = true;
    rebuild();
}
