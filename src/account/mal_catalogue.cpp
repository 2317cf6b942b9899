/*
 * Joins MyAnimeList list entries to catalogue media through the `idMal` field. `mediaFor` queries
 * the GraphQL client in batches of `kBatch` ids and keys the media it gets back by MyAnimeList id.
 * `malIdOf` goes the other way for one catalogue id. `groupsOf` takes the entries and that lookup
 * table and builds status groups, standing in a media object built from the entry itself wherever
 * the table has no match. Without a GraphQLClient instance, both lookups return an empty table or
 * nothing.
 */
#include "account/mal_catalogue.h"
#include "account/account_documents.h"
#include "account/list_statuses.h"
#include "account/tracker_mapping.h"
#include "catalogue/graphql_client.h"

#include <QJsonValue>
#include <QMap>

QCoro::Task<QHash<int, QJsonObject>> MalCatalogue::mediaFor(QList<int> malIds)
{
    QHash<int, QJsonObject> found;
    GraphQLClient *client = GraphQLClient::instance();
    // The client check is part of the loop condition, so with no client the result is empty; with
    // 120 ids the queries cover 0–49, 50–99 and 100–119.
    for (qsizetype at = 0; client && at < malIds.size(); at += kBatch) {
        QJsonArray ids;
        // `mid` stops at the end of the list, so the last batch may be shorter than `kBatch`.
        for (const int id : malIds.mid(at, kBatch))
            ids.append(id);
        // `perPage` equals the batch size so that one page can hold every id asked for.
        const QJsonObject variables{{QStringLiteral("ids"), ids}, {QStringLiteral("perPage"), kBatch}};
        const std::optional<QJsonObject> data = co_await client->query(AccountDocuments::mediaByMalIds(), variables);
        // A failed batch is skipped without stopping the loop; the batches after it are still
        // queried.
        if (!data)
            continue;  // these stay unmapped: listed by their MyAnimeList title
        for (const QJsonValue &media : data->value(QStringLiteral("Page")).toObject().value(QStringLiteral("media")).toArray()) {
            // A media whose `idMal` is absent or null reads as 0 and is dropped, since it cannot
            // be keyed; a repeated `idMal` replaces the earlier media.
            const int malId = media[QStringLiteral("idMal")].toInt();
            if (malId != 0)
                found.insert(malId, media.toObject());
        }
    }
    co_return found;
}

QCoro::Task<std::optional<int>> MalCatalogue::malIdOf(int mediaId)
{
    GraphQLClient *client = GraphQLClient::instance();
    // A catalogue id of 0 returns nothing without sending a query.
    if (!client || mediaId == 0)
        co_return std::nullopt;
    const QJsonObject variables{{QStringLiteral("id"), mediaId}};
    const std::optional<QJsonObject> data = co_await client->query(AccountDocuments::mediaMalId(), variables);
    // A failed query and a missing or null `idMal` both end up as 0.
    const int malId = data ? data->value(QStringLiteral("Media")).toObject().value(QStringLiteral("idMal")).toInt() : 0;
    // 0 counts as no MyAnimeList id, so the caller gets nothing rather than 0.
    co_return malId ? std::optional<int>(malId) : std::nullopt;
}

QJsonArray MalCatalogue::groupsOf(const QList<MalListEntry> &entries, const QHash<int, QJsonObject> &media)
{
    // The order of this map does not matter: the output order comes from `listStatuses()` below.
    QMap<QString, QJsonArray> byStatus;
    for (const MalListEntry &entry : entries) {
        // A rewatching entry becomes REPEATING whatever its status; an unknown status maps to an
        // empty string, which is output only if `listStatuses()` has a matching key.
        const QString status = TrackerMapping::anilistStatus(entry.status, entry.rewatching);
        QJsonObject shown = media.value(entry.malId);
        // The placeholder has id 0, and its single picture fills all three cover sizes; 0 episodes
        // becomes JSON null.
        if (shown.isEmpty()) {
            const QJsonObject cover{{QStringLiteral("large"), entry.picture}, {QStringLiteral("medium"), entry.picture},
                                    {QStringLiteral("extraLarge"), entry.picture}};
            shown = {{QStringLiteral("id"), 0},
                     {QStringLiteral("idMal"), entry.malId},
                     {QStringLiteral("title"), QJsonObject{{QStringLiteral("userPreferred"), entry.title}, {QStringLiteral("romaji"), entry.title}}},
                     {QStringLiteral("coverImage"), cover},
                     {QStringLiteral("episodes"), entry.episodes ? QJsonValue(entry.episodes) : QJsonValue()}};
        }
        // For an entry with no match, `mediaId` is the negated MyAnimeList id, so 5114 gives
        // -5114. Under POINT_10 a MyAnimeList score passes through, capped at 10, and 0 stays 0.
        byStatus[status].append(QJsonObject{{QStringLiteral("id"), 0},
                                            {QStringLiteral("malId"), entry.malId},
                                            {QStringLiteral("mediaId"), media.contains(entry.malId) ? shown.value(QStringLiteral("id")).toInt() : -entry.malId},
                                            {QStringLiteral("status"), status},
                                            {QStringLiteral("score"), TrackerMapping::anilistScore(entry.score, QStringLiteral("POINT_10"))},
                                            {QStringLiteral("progress"), entry.progress},
                                            {QStringLiteral("repeat"), 0},
                                            {QStringLiteral("media"), shown}});
    }
    QJsonArray groups;
    // Groups come out in `listStatuses()` order, and a status with no entries gets no group.
    for (const ListStatus &status : listStatuses()) {
        if (byStatus.contains(status.key))
            groups.append(QJsonObject{{QStringLiteral("name"), status.listName},
                                      {QStringLiteral("status"), status.key},
                                      {QStringLiteral("isCustomList"), false},
                                      {QStringLiteral("entries"), byStatus.value(status.key)}});
    }
    return groups;
}
