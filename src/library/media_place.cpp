/*
 * Maps a file's episode number onto the match's chain by subtracting each link's episode count
 * until the number fits, the count is unknown or the chain ends. Numbers stay unchanged when the
 * chain does not start at the matched media.
 */
#include "library/media_place.h"

MediaPlace placeOf(const SeriesMatch &match, const ReleaseName &name)
{
    if (!match.mediaId)
        return {};
    if (!name.episode || match.chain.isEmpty() || match.chain.first().mediaId != *match.mediaId)
        return {match.mediaId, name.episode};
    double episode = *name.episode;
    for (qsizetype i = 0; i < match.chain.size(); ++i) {
        const ChainLink &link = match.chain.at(i);
        // With a chain of 12, 12 and 0 episodes, episode 14 is not within 12, so 14 - 12 = 2 fits
        // the second link. The last link always takes the rest.
        if (link.episodes <= 0 || episode <= link.episodes || i + 1 == match.chain.size())
            return {link.mediaId, episode};
        episode -= link.episodes;
    }
    return {match.mediaId, name.episode};
}
