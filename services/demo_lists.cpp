/*
 * Keeps the demo accounts in memory and answers the list part of the GraphQL schema from them.
 * DemoAccounts holds users, bearer tokens and list entries keyed by entry id. Scores are stored as
 * raw 0–100 values and converted with each user's score format on save and on read. The resolvers
 * from registerListSchema act for the user the caller set with setCurrentUser for the request, and
 * build MediaList objects through listObject, which embeds the catalogue's media object.
 * MediaListCollection pages a user's entries in chunks and groups each chunk by status first, then
 * by custom list.
 */
#include "demo_lists.h"
#include "demo_urls.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <cmath>

namespace {
// This order is both the order of status groups in a collection and the cycle that seeded entries
// take their statuses from.
const QStringList kStatuses{"CURRENT", "PLANNING", "COMPLETED", "PAUSED", "DROPPED", "REPEATING"};
// AniList's group names of the statuses, in the order it lists them.
const QHash<QString, QString> kGroupNames{{"CURRENT", "Watching"}, {"PLANNING", "Planning"},
                                          {"COMPLETED", "Completed"}, {"PAUSED", "Paused"},
                                          {"DROPPED", "Dropped"}, {"REPEATING", "Rewatching"}};

// Factor between a format's points and the raw 0–100 score: POINT_100 is 1, POINT_5 is 20, and
// every other format, POINT_10 and POINT_10_DECIMAL included, is 10.
int scaleOf(const QString &format)
{
    if (format == QLatin1String("POINT_100"))
        return 1;
    if (format == QLatin1String("POINT_5"))
        return 20;
    return 10;
}
}

DemoAccounts::DemoAccounts(const CatalogueObjects &objects, std::function<qint64()> now)
    : m_objects(objects)
    , m_now(std::move(now))
{
    m_users.insert(kViewerId, {kViewerId, QStringLiteral("Demo Viewer"), QStringLiteral("POINT_10")});
    const QList<DemoTitle> &titles = m_objects.catalogue().titles();
    // Seeded entries were created thirty days back, and each later one was updated an hour after
    // the one before.
    const qint64 start = m_now() - 86400 * 30;
    // A small list over every status, progress within each title's episodes.
    for (int i = 0; i < std::min<qsizetype>(titles.size(), 9); ++i) {
        const DemoTitle &title = titles.at(i);
        const QString status = kStatuses.at(i % kStatuses.size());
        const int episodes = title.episodes.value_or(12);
        // COMPLETED takes all episodes, PLANNING none, and the others 1+i capped at the episode
        // count, e.g. i 3 (PAUSED) with 12 episodes gives 4; an unknown count is taken as 12.
        const int progress = status == QLatin1String("COMPLETED") ? episodes
                             : status == QLatin1String("PLANNING")  ? 0
                                                                    : std::min(episodes, 1 + i);
        const int id = m_nextEntryId++;
        // Odd indexes get a raw score of 70+i (i 1 gives 71), and even ones stay unscored at 0.
        m_entries[id] = {id, kViewerId, title.id, status, (i % 2) ? 70 + i : 0, progress, 0, start + i * 3600, start};
        // Two titles are in a custom list of their own as well, as AniList lets a user keep them.
        if (i == 2 || i == 5)
            m_entries[id].customLists.append(QStringLiteral("Favourites"));
    }
}

QString DemoAccounts::issueToken()
{
    // A fixed prefix and four base-36 renderings of system random 64-bit values; every issued
    // token maps to the demo viewer until revokeTokens.
    QString token = QStringLiteral("demo.");
    for (int i = 0; i < 4; ++i)
        token += QString::number(QRandomGenerator::system()->generate64(), 36);
    m_tokens.insert(token, kViewerId);
    return token;
}

std::optional<int> DemoAccounts::userForToken(const QString &token) const
{
    const auto it = m_tokens.constFind(token);
    // An unknown or revoked token gives nullopt, so it never maps to a user.
    return it == m_tokens.constEnd() ? std::nullopt : std::optional<int>(*it);
}

QJsonObject DemoAccounts::viewer(int userId) const
{
    // An unknown id yields a default DemoUser with id 0 and an empty name and format.
    const DemoUser user = m_users.value(userId);
    // The portrait of the catalogue's first character: one the picture service draws.
    const QList<DemoTitle> &titles = m_objects.catalogue().titles();
    // Falls back to id 1 when the catalogue or its first title has no characters.
    const int portrait = !titles.isEmpty() && !titles.first().characters.isEmpty() ? titles.first().characters.first().id : 1;
    const QString avatar = DemoUrls::character(m_objects.baseUrl(), portrait);
    return {{"__typename", "User"},
            {"id", user.id},
            {"name", user.name},
            {"avatar", QJsonObject{{"__typename", "UserAvatar"}, {"large", avatar}, {"medium", avatar}}},
            {"mediaListOptions", QJsonObject{{"__typename", "MediaListOptions"}, {"scoreFormat", user.scoreFormat}}}};
}

QJsonObject DemoAccounts::listObject(const DemoListEntry &entry) const
{
    // _scoreRaw carries the stored score so that the MediaList.score resolver can convert it to
    // whatever format is asked; customLists is not written out.
    return {{"__typename", "MediaList"},
            {"id", entry.id},
            {"userId", entry.userId},
            {"mediaId", entry.mediaId},
            {"status", entry.status},
            {"_scoreRaw", entry.scoreRaw},
            {"progress", entry.progress},
            {"repeat", entry.repeat},
            {"updatedAt", entry.updatedAt},
            {"createdAt", entry.createdAt},
            {"media", m_objects.media(entry.mediaId)}};
}

const DemoListEntry *DemoAccounts::entryFor(int userId, int mediaId) const
{
    // Linear scan in id order that returns the first match or null; the pointer stays valid until
    // that entry is erased.
    for (const auto &[id, entry] : m_entries) {
        if (entry.userId == userId && entry.mediaId == mediaId)
            return &entry;
    }
    return nullptr;
}

QList<DemoListEntry> DemoAccounts::entries(int userId) const
{
    QList<DemoListEntry> out;
    for (const auto &[id, entry] : m_entries) {
        if (entry.userId == userId)
            out.append(entry);
    }
    return out;
}

void DemoAccounts::fillList(int count, const QString &customList, int customCount)
{
    // Replaces the viewer's whole list; other users' entries stay.
    std::erase_if(m_entries, [](const auto &item) { return item.second.userId == kViewerId; });
    const QList<DemoTitle> &titles = m_objects.catalogue().titles();
    // Entries were created a year back, and each index is updated one second later than the one
    // before.
    const qint64 start = m_now() - 86400 * 365;
    for (int i = 0; i < count && !titles.isEmpty(); ++i) {
        const int id = m_nextEntryId++;
        // Titles repeat past the catalogue's size: the demo list only needs its length.
        const DemoTitle &title = titles.at(i % titles.size());
        // Progress cycles 0–12 and is capped by a known episode count, e.g. i 14 gives 1; statuses
        // cycle every six and raw scores every 101.
        const int progress = std::min(i % 13, title.episodes.value_or(i % 13));
        m_entries[id] = {id, kViewerId, title.id, kStatuses.at(i % kStatuses.size()), i % 101, progress, 0, start + i, start};
        // A customCount above count simply marks every entry.
        if (i < customCount)
            m_entries[id].customLists.append(customList);
    }
}

std::variant<DemoListEntry, QString> DemoAccounts::save(int userId, const QJsonObject &arguments)
{
    DemoListEntry entry;
    // An id picks that entry only if it belongs to the user. Otherwise an existing entry for
    // mediaId is changed, so saving the same media twice never makes a duplicate. Only a truly new
    // entry needs a known media.
    if (arguments.contains("id")) {
        const auto it = m_entries.find(arguments.value("id").toInt());
        if (it == m_entries.end() || it->second.userId != userId)
            return QStringLiteral("Not Found.");
        entry = it->second;
    } else if (const DemoListEntry *existing = entryFor(userId, arguments.value("mediaId").toInt())) {
        entry = *existing;
    } else {
        if (m_objects.media(arguments.value("mediaId").toInt()).isEmpty())
            return QStringLiteral("validation: mediaId is invalid");
        // The new id is taken only after validation, so a rejected save uses up no id.
        entry = {m_nextEntryId++, userId, arguments.value("mediaId").toInt(), QStringLiteral("CURRENT"), 0, 0, 0, 0, m_now()};
    }
    if (arguments.contains("status"))
        entry.status = arguments.value("status").toString();
    if (arguments.contains("progress"))
        entry.progress = std::max(0, arguments.value("progress").toInt());
    if (arguments.contains("scoreRaw"))
        entry.scoreRaw = std::clamp(arguments.value("scoreRaw").toInt(), 0, 100);
    // score is read after scoreRaw, so when both are given, score wins, converted in the user's
    // own format.
    if (arguments.contains("score"))
        entry.scoreRaw = rawScore(arguments.value("score").toDouble(), m_users.value(userId).scoreFormat);
    if (arguments.contains("repeat"))
        entry.repeat = arguments.value("repeat").toInt();
    // updatedAt moves on every save, even one that changes no field.
    entry.updatedAt = m_now();
    m_entries[entry.id] = entry;
    return entry;
}

bool DemoAccounts::remove(int userId, int entryId)
{
    const auto it = m_entries.find(entryId);
    if (it == m_entries.end() || it->second.userId != userId)
        return false;
    m_entries.erase(it);
    return true;
}

int DemoAccounts::rawScore(double score, const QString &format)
{
    // POINT_3 maps 3 or more to 85, 2 to 60, 1 to 35 and below 1 to 0. Other formats scale, round
    // and clamp to 0–100, e.g. 7.5 on POINT_10 gives 75 and 4 on POINT_5 gives 80.
    if (format == QLatin1String("POINT_3"))
        return score >= 3 ? 85 : score >= 2 ? 60 : score >= 1 ? 35 : 0;
    return std::clamp(int(std::lround(score * scaleOf(format))), 0, 100);
}

double DemoAccounts::formatScore(int raw, const QString &format)
{
    // Inverse of rawScore. POINT_3 buckets raw 1–35, 36–60 and 61 and up into 1, 2 and 3.
    // POINT_10_DECIMAL keeps one decimal, so 75 gives 7.5. Others divide and round half away from
    // zero, so raw 75 gives 8 on POINT_10 and 4 on POINT_5.
    if (format == QLatin1String("POINT_3"))
        return raw == 0 ? 0 : raw <= 35 ? 1 : raw <= 60 ? 2 : 3;
    if (format == QLatin1String("POINT_10_DECIMAL"))
        return std::round(raw) / 10.0;
    return std::round(double(raw) / scaleOf(format));
}

namespace {
QJsonValue unauthorized(GqlExecution &execution)
{
    // Records a 401 fault on the execution; the field itself resolves to null.
    execution.fail(QStringLiteral("Unauthorized."), 401, false);
    return QJsonValue::Null;
}

QJsonObject collection(const DemoAccounts &accounts, int userId, const QJsonObject &arguments)
{
    const QList<DemoListEntry> all = accounts.entries(userId);
    // perChunk defaults to 500 and is clamped to 1–500, and chunk defaults to 1; e.g. chunk 2 with
    // perChunk 500 covers the user's entries 500–999 in id order.
    const int perChunk = std::clamp(arguments.value("perChunk").toInt(500), 1, 500);
    const int chunk = std::max(1, arguments.value("chunk").toInt(1));
    const qsizetype first = qsizetype(chunk - 1) * perChunk;
    QHash<QString, QJsonArray> byStatus;
    QStringList customNames;
    QHash<QString, QJsonArray> byCustomList;
    // Only this chunk's entries are grouped, so one status can appear in several chunks, and an
    // entry in a custom list shows in both its status group and that list.
    for (qsizetype i = first; i < std::min(all.size(), first + perChunk); ++i) {
        byStatus[all.at(i).status].append(accounts.listObject(all.at(i)));
        for (const QString &name : all.at(i).customLists) {
            // Custom list names keep the order in which they are first met.
            if (!customNames.contains(name))
                customNames.append(name);
            byCustomList[name].append(accounts.listObject(all.at(i)));
        }
    }
    QJsonArray lists;
    for (const QString &status : kStatuses) {
        // Statuses with no entries in this chunk produce no group.
        if (!byStatus.contains(status))
            continue;
        lists.append(QJsonObject{{"__typename", "MediaListGroup"}, {"name", kGroupNames.value(status)},
                                 {"status", status}, {"isCustomList", false}, {"isSplitCompletedList", false},
                                 {"entries", byStatus.value(status)}});
    }
    // Custom lists come after the status lists; their entries keep their own status.
    for (const QString &name : customNames)
        lists.append(QJsonObject{{"__typename", "MediaListGroup"}, {"name", name}, {"status", QJsonValue::Null},
                                 {"isCustomList", true}, {"isSplitCompletedList", false},
                                 {"entries", byCustomList.value(name)}});
    // With 1200 entries and perChunk 500, hasNextChunk is true for chunks 1 and 2 and false for
    // chunk 3.
    return {{"__typename", "MediaListCollection"},
            {"lists", lists},
            {"user", accounts.viewer(userId)},
            {"hasNextChunk", first + perChunk < all.size()}};
}
}

void registerListSchema(GqlExecutor &executor, DemoAccounts &accounts, const CatalogueObjects &)
{
    // The resolvers hold a raw pointer, so accounts must outlive the executor's use of them.
    DemoAccounts *self = &accounts;
    executor.resolve("Query", "Viewer", [self](const QJsonObject &, const GraphQL::Field &, const QJsonObject &, GqlExecution &execution) -> QJsonValue {
        // A current user of 0 means the request carried no token.
        return self->currentUser() ? QJsonValue(self->viewer(self->currentUser())) : unauthorized(execution);
    });
    executor.resolve("Query", "MediaListCollection", [self](const QJsonObject &, const GraphQL::Field &, const QJsonObject &arguments, GqlExecution &execution) -> QJsonValue {
        // An explicit userId reads that user's list even without a token; otherwise the current
        // user is used, and 0 is unauthorized.
        const int userId = arguments.value("userId").toInt(self->currentUser());
        if (!userId)
            return unauthorized(execution);
        return collection(*self, userId, arguments);
    });
    executor.resolve("Media", "mediaListEntry", [self](const QJsonObject &parent, const GraphQL::Field &, const QJsonObject &, GqlExecution &) -> QJsonValue {
        // With no current user, entryFor looks for user 0, finds nothing, and the field is null.
        const DemoListEntry *entry = self->entryFor(self->currentUser(), parent.value("id").toInt());
        return entry ? QJsonValue(self->listObject(*entry)) : QJsonValue(QJsonValue::Null);
    });
    executor.resolve("MediaList", "score", [self](const QJsonObject &parent, const GraphQL::Field &, const QJsonObject &arguments, GqlExecution &) -> QJsonValue {
        // A format argument overrides; otherwise the format is the entry owner's, read back
        // through viewer().
        const QString format = arguments.value("format").toString(self->viewer(parent.value("userId").toInt())
                                                                      .value("mediaListOptions").toObject().value("scoreFormat").toString());
        return DemoAccounts::formatScore(parent.value("_scoreRaw").toInt(), format);
    });
    executor.resolve("Mutation", "SaveMediaListEntry", [self](const QJsonObject &, const GraphQL::Field &, const QJsonObject &arguments, GqlExecution &execution) -> QJsonValue {
        if (!self->currentUser())
            return unauthorized(execution);
        const auto saved = self->save(self->currentUser(), arguments);
        if (const QString *fault = std::get_if<QString>(&saved)) {
            // Both of save's faults, the unknown entry and the invalid mediaId, are reported with
            // 404.
            execution.fail(*fault, 404, false);
            return QJsonValue::Null;
        }
        return self->listObject(std::get<DemoListEntry>(saved));
    });
    executor.resolve("Mutation", "DeleteMediaListEntry", [self](const QJsonObject &, const GraphQL::Field &, const QJsonObject &arguments, GqlExecution &execution) -> QJsonValue {
        if (!self->currentUser())
            return unauthorized(execution);
        // deleted is false when the id is not one of the current user's entries; no error is
        // raised.
        return QJsonObject{{"__typename", "Deleted"}, {"deleted", self->remove(self->currentUser(), arguments.value("id").toInt())}};
    });
}
