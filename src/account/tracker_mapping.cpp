/*
 * Translates statuses and scores between AniList and MyAnimeList, and whole list changes built
 * from them. Status lookups walk `kStatuses`, and score conversions depend on the viewer's AniList
 * format. `toMal` and `toAnilist` carry over the removal flag and progress, and map status and
 * score only when the change sets them.
 */
#include "account/tracker_mapping.h"

#include <algorithm>
#include <cmath>

namespace {
int roundHalfUp(double value)
{
    // Rounds halves up: 8.5 gives 9. Callers pass only positive values, because a value of 0 or
    // less returns earlier.
    return int(std::floor(value + 0.5));
}
}

QString TrackerMapping::malStatus(const QString &anilistStatus)
{
    // The first matching row wins, so both CURRENT and REPEATING give "watching"; an unknown
    // status gives an empty string.
    for (const StatusRow &row : kStatuses) {
        if (anilistStatus == QLatin1String(row.anilist))
            return QString::fromLatin1(row.mal);
    }
    return {};
}

bool TrackerMapping::malRewatching(const QString &anilistStatus)
{
    return anilistStatus == QLatin1String("REPEATING");
}

QString TrackerMapping::anilistStatus(const QString &malStatus, bool rewatching)
{
    if (rewatching)
        return QStringLiteral("REPEATING");
    // Rewatching rows are skipped so that "watching" comes back as CURRENT; REPEATING is reached
    // only through the flag.
    for (const StatusRow &row : kStatuses) {
        if (!row.rewatching && malStatus == QLatin1String(row.mal))
            return QString::fromLatin1(row.anilist);
    }
    return {};
}

int TrackerMapping::malScore(double anilistScore, const QString &format)
{
    if (anilistScore <= 0)
        return 0;
    int score = 0;
    // With POINT_100, 85 / 10 = 8.5 rounds to 9; with POINT_3, 2 × 3 gives 6.
    if (format == QLatin1String("POINT_100"))
        score = roundHalfUp(anilistScore / 10);
    else if (format == QLatin1String("POINT_5"))
        score = roundHalfUp(anilistScore * 2);
    else if (format == QLatin1String("POINT_3"))
        score = roundHalfUp(anilistScore * 3);
    else
        score = roundHalfUp(anilistScore);
    // The clamp keeps a small real score from becoming "no score": POINT_100 3 gives round(0.3) =
    // 0, which is raised to 1. Anything above 10 is lowered to 10.
    return std::clamp(score, 1, 10);
}

double TrackerMapping::anilistScore(int malScore, const QString &format)
{
    if (malScore <= 0)
        return 0;
    malScore = std::min(malScore, 10);
    if (format == QLatin1String("POINT_100"))
        return malScore * 10;
    if (format == QLatin1String("POINT_5"))
        return std::max(1, roundHalfUp(malScore / 2.0));
    if (format == QLatin1String("POINT_3"))
        return malScore <= 4 ? 1 : malScore <= 7 ? 2 : 3;
    return malScore;
}

ListChange TrackerMapping::toMal(const ListChange &anilist, int malId, const QString &format)
{
    ListChange mal;
    mal.mediaId = malId;
    mal.remove = anilist.remove;
    // A removal carries only the id and the flag.
    if (anilist.remove)
        return mal;
    if (anilist.status) {
        mal.status = malStatus(*anilist.status);
        // Every status sets the rewatching flag explicitly, so mapping CURRENT clears a rewatch on
        // MyAnimeList.
        mal.rewatching = malRewatching(*anilist.status);
    }
    mal.progress = anilist.progress;
    if (anilist.score)
        mal.score = malScore(*anilist.score, format);
    return mal;
}

ListChange TrackerMapping::toAnilist(const ListChange &mal, int mediaId, const QString &format)
{
    ListChange anilist;
    anilist.mediaId = mediaId;
    anilist.remove = mal.remove;
    if (mal.remove)
        return anilist;
    if (mal.status)
        anilist.status = anilistStatus(*mal.status, mal.rewatching.value_or(false));
    else if (mal.rewatching.value_or(false))
        anilist.status = QStringLiteral("REPEATING");
    anilist.progress = mal.progress;
    if (mal.score)
        anilist.score = anilistScore(int(*mal.score), format);
    return anilist;
}
