/*
 * Finds where a user's AniList and MyAnimeList lists disagree and turns each difference into a
 * change for either side. compareLists indexes the MyAnimeList entries by id, then walks AniList's
 * entries first. It makes a row only when the matching MyAnimeList entry is missing or differs. It
 * then walks the remaining MyAnimeList entries whose catalogue media is known. Each CompareRow
 * holds both sides in AniList's terms, and toMal or toAnilist build the ListChange that copies one
 * side over the other.
 */
#include "account/list_compare.h"
#include "account/tracker_mapping.h"

#include <QHash>
#include <QSet>

namespace {
// Sets only the ids and the user-preferred title; the caller fills in each side's state and score.
CompareRow rowOf(int mediaId, int malId, const QJsonObject &media)
{
    CompareRow row;
    row.mediaId = mediaId;
    row.malId = malId;
    row.title = media.value(QStringLiteral("title")).toObject().value(QStringLiteral("userPreferred")).toString();
    return row;
}
}

ListChange CompareRow::toMal(const QString &format) const
{
    ListChange change;
    change.mediaId = malId;
    // With no AniList entry, the change removes the title from MyAnimeList, keyed by its
    // MyAnimeList id.
    if (!anilist) {
        change.remove = true;
        return change;
    }
    change.status = anilist->status;
    change.progress = anilist->progress;
    change.score = anilistScore;
    // Status, progress and score are still in AniList terms here; TrackerMapping::toMal brings
    // them to MyAnimeList's.
    return TrackerMapping::toMal(change, malId, format);
}

ListChange CompareRow::toAnilist(const QString &format) const
{
    ListChange change;
    change.mediaId = mediaId;
    // entryId lets AniList address its existing entry; it stays empty when AniList has none.
    change.entryId = anilistEntryId;
    if (!mal) {
        change.remove = true;
        return change;
    }
    change.status = mal->status;
    change.progress = mal->progress;
    // The score is converted again from the raw MyAnimeList value with the format passed here, not
    // taken from malScore.
    change.score = TrackerMapping::anilistScore(malRawScore, format);
    return change;
}

QList<CompareRow> compareLists(const QList<QJsonObject> &anilist, const QList<MalListEntry> &mal,
                               const QHash<int, QJsonObject> &malMedia, const QString &format)
{
    // The pointers point into `mal`, which outlives this call.
    QHash<int, const MalListEntry *> malById;
    for (const MalListEntry &entry : mal)
        malById.insert(entry.malId, &entry);
    QList<CompareRow> rows;
    QSet<int> seen;
    for (const QJsonObject &entry : anilist) {
        const QJsonObject media = entry.value(QStringLiteral("media")).toObject();
        const int malId = media.value(QStringLiteral("idMal")).toInt();
        if (malId == 0)
            continue;  // MyAnimeList cannot hold it
        // Marked seen even when the row is then skipped as equal, so the second pass never reports
        // the title as MyAnimeList-only.
        seen.insert(malId);
        CompareRow row = rowOf(entry.value(QStringLiteral("mediaId")).toInt(), malId, media);
        row.anilist = ListEntryState{entry.value(QStringLiteral("status")).toString(), entry.value(QStringLiteral("progress")).toInt()};
        row.anilistEntryId = entry.value(QStringLiteral("id")).toInt();
        row.anilistScore = entry.value(QStringLiteral("score")).toDouble();
        if (const MalListEntry *other = malById.value(malId)) {
            row.mal = ListEntryState{TrackerMapping::anilistStatus(other->status, other->rewatching), other->progress};
            row.malRawScore = other->score;
            row.malScore = TrackerMapping::anilistScore(other->score, format);
            // Scores are compared on MyAnimeList's scale, so two AniList scores that map to the
            // same MyAnimeList score are no difference.
            if (row.mal->status == row.anilist->status && row.mal->progress == row.anilist->progress
                && other->score == TrackerMapping::malScore(row.anilistScore, format))
                continue;
        }
        rows.append(row);
    }
    for (const MalListEntry &entry : mal) {
        const QJsonObject media = malMedia.value(entry.malId);
        // Skips titles already met in the first pass and those with no catalogue media, which
        // would have no AniList id or title.
        if (seen.contains(entry.malId) || media.isEmpty())
            continue;
        CompareRow row = rowOf(media.value(QStringLiteral("id")).toInt(), entry.malId, media);
        row.mal = ListEntryState{TrackerMapping::anilistStatus(entry.status, entry.rewatching), entry.progress};
        row.malRawScore = entry.score;
        row.malScore = TrackerMapping::anilistScore(entry.score, format);
        rows.append(row);
    }
    return rows;
}
