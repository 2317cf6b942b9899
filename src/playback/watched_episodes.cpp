/*
 * Answers, per episode, whether it counts as watched, from the title set by begin and the saved
 * places in a PositionStore.
 */
#include "playback/watched_episodes.h"
#include "playback/position_store.h"

void WatchedEpisodes::begin(const QString &mediaId, int historyEpisode)
{
    m_mediaId = mediaId;
    m_historyEpisode = historyEpisode;
}

bool WatchedEpisodes::watched(int number, const PositionStore &store) const
{
    // Before begin has been called, no episode counts as watched.
    if (m_mediaId.isEmpty())
        return false;
    if (number < m_historyEpisode)
        return true;
    const std::optional<SavedPosition> place = store.find({m_mediaId, QString(), number});
    return place && place->watched;
}
