#pragma once
#include "account/list_change.h"
#include "account/mal_account.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

/// One title whose entries differ between AniList and MyAnimeList, each side in AniList's terms
/// (status, progress, score in the AniList viewer's format); a side without an entry is empty.
struct CompareRow {
    int mediaId = 0;
    int malId = 0;
    QString title;
    std::optional<ListEntryState> anilist;
    std::optional<int> anilistEntryId;
    double anilistScore = 0;
    std::optional<ListEntryState> mal;
    double malScore = 0;  // MyAnimeList's score brought to the AniList format
    int malRawScore = 0;

    /// The change that makes MyAnimeList hold AniList's side (a removal when AniList has none).
    [[nodiscard]] ListChange toMal(const QString &format) const;
    /// The change that makes AniList hold MyAnimeList's side (a removal when MyAnimeList has none).
    [[nodiscard]] ListChange toAnilist(const QString &format) const;
};

/// The entries that differ in status, progress or score, or are on one side only: AniList's
/// MediaList objects (with their media's idMal) against MyAnimeList's list, in AniList's order
/// then MyAnimeList's. MyAnimeList entries that no catalogue title maps to are left out: there
/// is nothing on AniList to compare them with. Scores count as equal when they map to the same
/// MyAnimeList score.
[[nodiscard]] QList<CompareRow> compareLists(const QList<QJsonObject> &anilist, const QList<MalListEntry> &mal,
                                             const QHash<int, QJsonObject> &malMedia, const QString &format);
