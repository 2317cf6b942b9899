#pragma once
#include "library/library_store.h"

/// Where a file's episode lies in the catalogue: the media of its season and the episode's
/// number there. No media for an unmatched series; no episode for a file without a number.
struct MediaPlace {
    std::optional<int> mediaId;
    std::optional<double> episode;
    bool operator==(const MediaPlace &) const = default;
};

/// The place of a file named `name` in its series' `match`: numbering past the matched media's
/// episodes runs on into the sequels of the match's chain (episode 14 of a 12-episode first
/// season is episode 2 of the second).
[[nodiscard]] MediaPlace placeOf(const SeriesMatch &match, const ReleaseName &name);
