#pragma once
#include <QString>

class PositionStore;

/// Which episodes of the title playing count as watched, for the episode selector's marks: one
/// whose saved place says so (from any source), or one numbered below the episode the history
/// held when the player opened (the user had gone on past it).
class WatchedEpisodes
{
public:
    /// Starts following a title: its media id (text form) and the history's episode (0 for none).
    void begin(const QString &mediaId, int historyEpisode);
    /// Whether episode `number` counts as watched, by the places in `store`.
    [[nodiscard]] bool watched(int number, const PositionStore &store) const;

private:
    QString m_mediaId;
    int m_historyEpisode = 0;
};
