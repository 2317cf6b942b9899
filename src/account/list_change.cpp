/*
 * Turns a list change into the variables of AniList's mutations, folds two changes of the same
 * entry into one, and works out what watching an episode does to an entry, plus the toast that
 * reports it. The list change queue uses then() to fold a new change into the one already waiting
 * for the same title.
 */
#include "account/list_change.h"

QJsonObject ListChange::variables() const
{
    QJsonObject out;
    if (remove) {
        // A removal carries only the entry's id; with no known id it sends 0.
        out.insert(QStringLiteral("id"), entryId.value_or(0));
        return out;
    }
    if (entryId)
        out.insert(QStringLiteral("id"), *entryId);
    out.insert(QStringLiteral("mediaId"), mediaId);
    if (status)
        out.insert(QStringLiteral("status"), *status);
    if (progress)
        out.insert(QStringLiteral("progress"), *progress);
    if (score)
        out.insert(QStringLiteral("score"), *score);
    return out;
}

ListChange ListChange::then(const ListChange &later) const
{
    // A later removal wins as it stands; after an earlier removal, the later save keeps nothing of
    // the deleted entry.
    if (later.remove || remove)
        return later.remove ? later : ListChange{later.mediaId, later.entryId, false, later.status, later.progress, later.score, later.rewatching};
    ListChange merged = later;
    if (!merged.entryId)
        merged.entryId = entryId;
    if (!merged.status)
        merged.status = status;
    if (!merged.score)
        merged.score = score;
    if (!merged.rewatching)
        merged.rewatching = rewatching;
    // Earlier progress 8 and later progress 5 merge to 8; a later change with no progress also
    // keeps 8.
    if (progress && (!merged.progress || *progress > *merged.progress))
        merged.progress = progress;
    return merged;
}

std::optional<ListChange> progressAfterWatching(int mediaId, const std::optional<ListEntryState> &entry, int episode,
                                                std::optional<int> episodes, double watchedFraction, double threshold,
                                                bool autoAdd)
{
    // With threshold 0.85, watching 0.8 of an episode changes nothing, while 0.9 goes on to the
    // checks below.
    if (watchedFraction < threshold || episode <= 0)
        return std::nullopt;
    const bool planned = !entry || entry->status == QLatin1String("PLANNING");
    if (planned && !autoAdd)
        return std::nullopt;
    if (entry && episode <= entry->progress)
        return std::nullopt;  // progress never goes down, and the same episode again changes nothing
    ListChange change{mediaId, std::nullopt, false, std::nullopt, episode, std::nullopt, std::nullopt};
    // With 12 episodes, episode 12 makes the entry COMPLETED; a REPEATING entry gets no status and
    // so stays REPEATING, and any other status becomes CURRENT.
    if (episodes && episode >= *episodes)
        change.status = QStringLiteral("COMPLETED");
    else if (planned || entry->status != QLatin1String("REPEATING"))
        change.status = QStringLiteral("CURRENT");
    return change;
}

QString progressToast(int progress, std::optional<int> episodes)
{
    return episodes ? QStringLiteral("AniList: %1 / %2").arg(progress).arg(*episodes)
                    : QStringLiteral("AniList: %1").arg(progress);
}
