#pragma once
#include <QString>
#include <QtGlobal>
#include <algorithm>

/// Where a saved place belongs: a title (its media id), the source that played it and the episode.
struct PositionKey {
    QString mediaId;
    QString source;
    int episode = 0;

    bool operator==(const PositionKey &) const = default;
};

/// One saved place inside an episode.
struct SavedPosition {
    PositionKey key;
    /// Seconds from the start.
    double position = 0;
    /// The episode's length in seconds; 0 when it was not known.
    double duration = 0;
    /// Stopped close enough to the end to count as seen (see `isWatched`).
    bool watched = false;
    /// When it was saved, in ms since the epoch.
    qint64 updated = 0;

    /// Seconds still to watch; 0 when the length is not known.
    [[nodiscard]] double remaining() const { return duration > 0 ? std::max(0.0, duration - position) : 0; }
};

/// Whether an episode of `duration` seconds stopped at `position` counts as watched: within its
/// last 5 %, or for one of 20 minutes or more within its last 90 s (the credits).
[[nodiscard]] bool isWatched(double position, double duration);
/// A place in an episode as the user reads it: "m:ss", or "h:mm:ss" from an hour on.
[[nodiscard]] QString clockText(double seconds);
