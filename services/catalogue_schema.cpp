/*
 * Registers resolvers for Query, Page, Media and CharacterEdge fields on a GqlExecutor, all served
 * by one shared CatalogueSchema. The Page resolver validates page and perPage and stores them in
 * hidden fields of the Page object as _page, _perPage and _total. It counts _total by running the
 * first list selection once. The pageInfo, media and airingSchedules resolvers read those fields
 * back, rebuild their full list from their own arguments and hand out one slice. Faults go through
 * execution.fail, and the clock function is called again for each list or next-episode lookup.
 */
#include "catalogue_schema.h"
#include "media_query.h"
#include "query_arguments.h"

#include <QJsonArray>
#include <memory>

namespace {
// The largest perPage for Page lists; it is also the default when none is given.
constexpr int maxPageSize = 50;
// Character lists have their own cap and default of 25.
constexpr int maxCharacterPageSize = 25;

// Non-numeric or absent values take the fallback. The result is clamped to 1..largest, so perPage
// 0 becomes 1 and perPage 500 becomes 50.
int pageArgument(const QJsonObject &arguments, const QString &name, int fallback, int largest)
{
    const QJsonValue value = arguments.value(name);
    const int number = value.isDouble() ? value.toInt() : fallback;
    return qBound(1, number, largest);
}

// lastPage rounds up and is at least 1: 51 items at 50 per page give (51 + 49) / 50 = 2. With 0
// items lastPage is 1 and hasNextPage is false.
QJsonObject pageInfo(int total, int perPage, int page)
{
    const int lastPage = qMax(1, (total + perPage - 1) / perPage);
    return {{QStringLiteral("__typename"), QStringLiteral("PageInfo")},
            {QStringLiteral("total"), total},
            {QStringLiteral("perPage"), perPage},
            {QStringLiteral("currentPage"), page},
            {QStringLiteral("lastPage"), lastPage},
            {QStringLiteral("hasNextPage"), page < lastPage}};
}

template<typename T>
QList<T> pageSlice(const QList<T> &all, int page, int perPage)
{
    // Computed in 64 bits so large page numbers cannot overflow: page 3 at 50 per page starts at
    // 100. A start at or past the end gives an empty list.
    const qsizetype start = qint64(page - 1) * perPage;
    return start >= all.size() ? QList<T>() : all.mid(start, perPage);
}

// Holds a reference to CatalogueObjects, so those objects must outlive every resolver registered
// here.
class CatalogueSchema
{
public:
    CatalogueSchema(const CatalogueObjects &objects, std::function<qint64()> now)
        : m_objects(objects), m_now(std::move(now))
    {
    }

    /// Registers every resolver; each holds `self`, so the schema lives as long as they do.
    static void registerOn(GqlExecutor &executor, const std::shared_ptr<const CatalogueSchema> &self)
    {
        // Each resolver captures `self` and a pointer to a member function, so all fields share
        // one schema object.
        const auto bind = [&self, &executor](const QString &type, const QString &field, auto method) {
            executor.resolve(type, field, [self, method](const QJsonObject &parent, const GraphQL::Field &f,
                                                         const QJsonObject &arguments, GqlExecution &execution) {
                return ((*self).*method)(parent, f, arguments, execution);
            });
        };
        bind(QStringLiteral("Query"), QStringLiteral("Page"), &CatalogueSchema::page);
        bind(QStringLiteral("Query"), QStringLiteral("Media"), &CatalogueSchema::mediaById);
        bind(QStringLiteral("Page"), QStringLiteral("pageInfo"), &CatalogueSchema::pageInfoOfPage);
        bind(QStringLiteral("Page"), QStringLiteral("media"), &CatalogueSchema::pageMedia);
        bind(QStringLiteral("Page"), QStringLiteral("airingSchedules"), &CatalogueSchema::pageAirings);
        bind(QStringLiteral("Media"), QStringLiteral("status"), &CatalogueSchema::status);
        bind(QStringLiteral("Media"), QStringLiteral("nextAiringEpisode"), &CatalogueSchema::nextAiringEpisode);
        bind(QStringLiteral("Media"), QStringLiteral("characters"), &CatalogueSchema::characters);
        bind(QStringLiteral("Media"), QStringLiteral("relations"), &CatalogueSchema::relations);
        bind(QStringLiteral("CharacterEdge"), QStringLiteral("voiceActorRoles"), &CatalogueSchema::voiceActorRoles);
        bind(QStringLiteral("CharacterEdge"), QStringLiteral("voiceActors"), &CatalogueSchema::voiceActors);
    }

private:
    using Field = GraphQL::Field;

    QJsonValue page(const QJsonObject &, const Field &field, const QJsonObject &arguments, GqlExecution &execution) const
    {
        QString error;
        // Built once on first use; page and perPage are optional Int arguments.
        static const QList<ArgSpec> specs =
            argSpecs(ArgSpec::Kind::Int, false, {QStringLiteral("page"), QStringLiteral("perPage")});
        if (!validateArguments(arguments, specs, QStringLiteral("Page"), QStringLiteral("Query"), &error)) {
            execution.fail(error);
            return QJsonValue::Null;
        }
        // page is clamped to 1..2^20, so pageSlice never sees a page below 1.
        QJsonObject page{{QStringLiteral("__typename"), QStringLiteral("Page")},
                         {QStringLiteral("_page"), pageArgument(arguments, QStringLiteral("page"), 1, 1 << 20)},
                         {QStringLiteral("_perPage"), pageArgument(arguments, QStringLiteral("perPage"), maxPageSize, maxPageSize)},
                         {QStringLiteral("_total"), 0}};
        // pageInfo tells about the first list the page selects.
        for (const Field &list : field.selections) {
            if (list.name == QLatin1String("media") || list.name == QLatin1String("airingSchedules")) {
                // The list is selected with its own field arguments, the same ones its resolver
                // gets, so _total matches the list that is later sliced. This runs the selection
                // once here and again in the list resolver.
                page.insert(QStringLiteral("_total"), int(listOf(list.name, execution.arguments(list), execution).size()));
                // Only the first media or airingSchedules field counts; a second list on the same
                // page shares this total.
                break;
            }
        }
        return page;
    }

    QJsonValue pageInfoOfPage(const QJsonObject &page, const Field &, const QJsonObject &, GqlExecution &) const
    {
        // Reads the hidden fields that page() stored on the parent object.
        return pageInfo(page.value(QStringLiteral("_total")).toInt(), page.value(QStringLiteral("_perPage")).toInt(),
                        page.value(QStringLiteral("_page")).toInt());
    }

    QJsonValue pageMedia(const QJsonObject &page, const Field &field, const QJsonObject &arguments,
                         GqlExecution &execution) const
    {
        return slice(page, listOf(field.name, arguments, execution));
    }

    QJsonValue pageAirings(const QJsonObject &page, const Field &field, const QJsonObject &arguments,
                           GqlExecution &execution) const
    {
        return slice(page, listOf(field.name, arguments, execution));
    }

    // Slices by the parent page's _page and _perPage rather than by the list field's own
    // arguments.
    static QJsonArray slice(const QJsonObject &page, const QList<QJsonValue> &all)
    {
        QJsonArray out;
        for (const QJsonValue &item : pageSlice(all, page.value(QStringLiteral("_page")).toInt(),
                                                page.value(QStringLiteral("_perPage")).toInt()))
            out.append(item);
        return out;
    }

    /// The whole list a page field selects, as full objects.
    QList<QJsonValue> listOf(const QString &name, const QJsonObject &arguments, GqlExecution &execution) const
    {
        QList<QJsonValue> out;
        QString error;
        // Any name other than "media" is handled as airing schedules.
        if (name == QLatin1String("media")) {
            QList<const DemoTitle *> titles;
            // A failed selection records the error, yet whatever titles holds is still turned into
            // objects.
            if (!selectMedia(m_objects.catalogue(), arguments, titles, &error))
                execution.fail(error);
            for (const DemoTitle *title : std::as_const(titles))
                out.append(m_objects.media(title->id));
        } else {
            // One instant serves both the selection and each entry's timeUntilAiring, so they
            // agree.
            const qint64 now = m_now();
            QList<AiringEntry> entries;
            if (!selectAirings(m_objects.catalogue(), arguments, now, entries, &error))
                execution.fail(error);
            for (const AiringEntry &entry : std::as_const(entries))
                out.append(m_objects.airing(entry, now));
        }
        return out;
    }

    QJsonValue mediaById(const QJsonObject &, const Field &, const QJsonObject &arguments, GqlExecution &execution) const
    {
        QList<const DemoTitle *> titles;
        QString error;
        if (!selectMedia(m_objects.catalogue(), arguments, titles, &error)) {
            execution.fail(error);
            return QJsonValue::Null;
        }
        if (titles.isEmpty()) {
            // 404 with validation false makes the endpoint keep the other data and answer with
            // this status.
            execution.fail(QStringLiteral("Not Found."), 404, false);
            return QJsonValue::Null;
        }
        // With several matches only the first is returned.
        return m_objects.media(titles.first()->id);
    }

    QJsonValue status(const QJsonObject &media, const Field &, const QJsonObject &arguments, GqlExecution &) const
    {
        const QString status = media.value(QStringLiteral("_status")).toString();
        // Before version 2 of the status values there was no hiatus.
        if (arguments.value(QStringLiteral("version")).toInt() < 2 && status == QLatin1String("HIATUS"))
            return QStringLiteral("RELEASING");
        return status;
    }

    QJsonValue nextAiringEpisode(const QJsonObject &media, const Field &, const QJsonObject &, GqlExecution &) const
    {
        const DemoTitle *title = m_objects.catalogue().title(media.value(QStringLiteral("id")).toInt());
        const qint64 now = m_now();
        // An id unknown to the catalogue gives null, just like a title with nothing left to air.
        const auto next = title ? nextAiring(*title, now) : std::nullopt;
        return next ? QJsonValue(m_objects.airing(*next, now)) : QJsonValue(QJsonValue::Null);
    }

    QJsonValue characters(const QJsonObject &media, const Field &, const QJsonObject &arguments,
                          GqlExecution &execution) const
    {
        const DemoTitle *title = m_objects.catalogue().title(media.value(QStringLiteral("id")).toInt());
        QList<const DemoCharacter *> all;
        QString error;
        if (!title || !selectCharacters(*title, arguments, all, &error)) {
            execution.fail(error);
            return QJsonValue::Null;
        }
        // Character pages read page and perPage from this field's own arguments: page defaults to
        // 1, perPage defaults to and is capped at 25.
        const int page = pageArgument(arguments, QStringLiteral("page"), 1, 1 << 20);
        const int perPage = pageArgument(arguments, QStringLiteral("perPage"), maxCharacterPageSize, maxCharacterPageSize);
        QJsonArray edges;
        QJsonArray nodes;
        // Each edge is built once; its node is taken from it, so nodes[i] is always edges[i].node.
        for (const DemoCharacter *character : pageSlice(all, page, perPage)) {
            const QJsonObject edge = m_objects.characterEdge(*character);
            edges.append(edge);
            nodes.append(edge.value(QStringLiteral("node")));
        }
        return QJsonObject{{QStringLiteral("__typename"), QStringLiteral("CharacterConnection")},
                           {QStringLiteral("pageInfo"), pageInfo(int(all.size()), perPage, page)},
                           {QStringLiteral("edges"), edges},
                           {QStringLiteral("nodes"), nodes}};
    }

    QJsonValue relations(const QJsonObject &media, const Field &, const QJsonObject &, GqlExecution &) const
    {
        const DemoTitle *title = m_objects.catalogue().title(media.value(QStringLiteral("id")).toInt());
        QJsonArray edges;
        QJsonArray nodes;
        // An unknown title gives empty lists. Edge ids are the title id times 100 plus the
        // position: title 7's second relation gets 701.
        for (const auto &[type, id] : title ? title->relations : QList<std::pair<QString, int>>()) {
            const QJsonObject node = m_objects.media(id);
            edges.append(QJsonObject{{QStringLiteral("__typename"), QStringLiteral("MediaEdge")},
                                     {QStringLiteral("id"), title->id * 100 + int(edges.size())},
                                     {QStringLiteral("relationType"), type},
                                     {QStringLiteral("node"), node}});
            nodes.append(node);
        }
        return QJsonObject{{QStringLiteral("__typename"), QStringLiteral("MediaConnection")},
                           {QStringLiteral("edges"), edges},
                           {QStringLiteral("nodes"), nodes},
                           {QStringLiteral("pageInfo"), pageInfo(int(edges.size()), qMax(1, int(edges.size())), 1)}};
    }

    QJsonValue voiceActorRoles(const QJsonObject &edge, const Field &, const QJsonObject &arguments,
                               GqlExecution &execution) const
    {
        // language and sort are checked against the staff language and staff sort enum sets.
        static const QList<ArgSpec> specs =
            argSpecs(ArgSpec::Kind::Enum, false, {QStringLiteral("language")}, AniListEnums::staffLanguage(), QStringLiteral("StaffLanguage"))
            + argSpecs(ArgSpec::Kind::Enum, true, {QStringLiteral("sort")}, AniListEnums::staffSort(), QStringLiteral("StaffSort"));
        QString error;
        if (!validateArguments(arguments, specs, QStringLiteral("voiceActorRoles"), QStringLiteral("CharacterEdge"), &error)) {
            execution.fail(error);
            return QJsonValue::Null;
        }
        const QString language = arguments.value(QStringLiteral("language")).toString();
        QList<QJsonObject> roles;
        for (const QJsonValue &role : edge.value(QStringLiteral("_roles")).toArray()) {
            const QString spoken = role[QStringLiteral("voiceActor")][QStringLiteral("languageV2")].toString();
            // The filter compares against the upper-cased language: "Japanese" matches JAPANESE.
            // An empty language keeps every role.
            if (language.isEmpty() || spoken.toUpper() == language)
                roles.append(role.toObject());
        }
        sortRoles(roles, asList(arguments.value(QStringLiteral("sort"))));
        QJsonArray out;
        for (const QJsonObject &role : std::as_const(roles))
            out.append(role);
        return out;
    }

    static void sortRoles(QList<QJsonObject> &roles, const QJsonArray &sort)
    {
        // Maps a sort key to a value from the voice actor. Keys without a mapping give 0 for both
        // sides, so they never reorder anything.
        const auto value = [](const QJsonObject &role, const QString &key) -> QJsonValue {
            const QJsonObject actor = role.value(QStringLiteral("voiceActor")).toObject();
            if (key == QLatin1String("ID"))
                return actor.value(QStringLiteral("id"));
            if (key == QLatin1String("LANGUAGE"))
                return actor.value(QStringLiteral("languageV2"));
            if (key == QLatin1String("FAVOURITES"))
                return actor.value(QStringLiteral("favourites"));
            return 0;  // RELEVANCE and the rest: the cast order (Japanese voice first)
        };
        // stable_sort keeps the cast order among roles that compare equal on every key.
        std::stable_sort(roles.begin(), roles.end(), [&](const QJsonObject &a, const QJsonObject &b) {
            for (const QJsonValue &entry : sort) {
                QString key = entry.toString();
                // A "_DESC" suffix flips the order and is cut off before lookup: FAVOURITES_DESC
                // sorts by favourites, largest first.
                const bool descending = key.endsWith(QLatin1String("_DESC"));
                if (descending)
                    key.chop(5);
                const int order = compareForSort(value(a, key), value(b, key), descending);
                if (order != 0)
                    return order < 0;
            }
            // Roles equal on every key are not ordered, which leaves them in cast order.
            return false;
        });
    }

    QJsonValue voiceActors(const QJsonObject &edge, const Field &field, const QJsonObject &arguments,
                           GqlExecution &execution) const
    {
        QJsonArray actors;
        // Reuses voiceActorRoles, so the same validation, language filter and sort apply, and a
        // validation fault yields an empty list.
        const QJsonValue roles = voiceActorRoles(edge, field, arguments, execution);
        for (const QJsonValue &role : roles.toArray())
            actors.append(role[QStringLiteral("voiceActor")]);
        return actors;
    }

    const CatalogueObjects &m_objects;
    std::function<qint64()> m_now;
};
}

void registerCatalogueSchema(GqlExecutor &executor, const CatalogueObjects &objects, std::function<qint64()> now)
{
    // The shared pointer is owned only by the registered resolvers, which keep the schema alive.
    CatalogueSchema::registerOn(executor, std::make_shared<const CatalogueSchema>(objects, std::move(now)));
}
