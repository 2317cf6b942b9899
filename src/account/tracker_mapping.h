#pragma once
#include "account/list_change.h"

#include <QString>

/// How a list entry reads on AniList and on MyAnimeList. Both directions go through the tables
/// below, so a value copied there and back comes home unchanged wherever the scales allow.
namespace TrackerMapping {

/// Status rows. AniList's REPEATING is MyAnimeList's "watching" with `is_rewatching`; coming back,
/// `is_rewatching` makes any status REPEATING (MyAnimeList keeps rewatched entries as they were).
struct StatusRow {
    const char *anilist;
    const char *mal;
    bool rewatching;
};
inline constexpr StatusRow kStatuses[] = {
    {"CURRENT", "watching", false},   {"REPEATING", "watching", true}, {"COMPLETED", "completed", false},
    {"PAUSED", "on_hold", false},     {"DROPPED", "dropped", false},   {"PLANNING", "plan_to_watch", false},
};

/// Score rows: MyAnimeList scores 0–10 in whole points; AniList in the viewer's format. 0 is
/// "no score" on both sides, so a real score never rounds down to 0. Rounding is half up.
///   format            AniList → MyAnimeList     MyAnimeList → AniList
///   POINT_100         round(s / 10), 85 → 9      m × 10
///   POINT_10_DECIMAL  round(s), 7.5 → 8          m
///   POINT_10          s                          m
///   POINT_5           s × 2                      round(m / 2), 7 → 4
///   POINT_3           s × 3 (3, 6, 9)            1–4 → 1, 5–7 → 2, 8–10 → 3
/// An unknown format is read as POINT_10.

[[nodiscard]] QString malStatus(const QString &anilistStatus);
[[nodiscard]] bool malRewatching(const QString &anilistStatus);
[[nodiscard]] QString anilistStatus(const QString &malStatus, bool rewatching);
[[nodiscard]] int malScore(double anilistScore, const QString &format);
[[nodiscard]] double anilistScore(int malScore, const QString &format);

/// An AniList change as MyAnimeList's: the same absolute values for anime `malId`.
[[nodiscard]] ListChange toMal(const ListChange &anilist, int malId, const QString &format);
/// A MyAnimeList change as AniList's, for catalogue title `mediaId`.
[[nodiscard]] ListChange toAnilist(const ListChange &mal, int mediaId, const QString &format);
}
