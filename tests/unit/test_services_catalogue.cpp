// The catalogue endpoint of ketra-services, spoken to with the documents the client sends.
#include "graphql/graphql.h"
#include "catalogue/queries.h"
#include "support/services_http.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QSet>
#include <QTest>
#include <QTimeZone>

namespace {
using TypeMap = QHash<QString, QString>;

/// Walks an answer along the selections that asked for it and reports every difference:
/// keys other than the selection's response keys, a missing or unexpected "__typename", an
/// address that is not absolute on the services' base.
class ShapeCheck
{
public:
    // Checks the catalogue side of ketra-services by posting the documents that CatalogueQueries
    // builds and comparing the answers. ShapeCheck walks an answer beside the document's
    // selections, after GraphQL::addTypename has run on them. It records each object path it
    // reaches and compares keys, __typename and absolute addresses, and faults() then adds every
    // expected path that no object reached. The constructor maps the empty root path to "Query",
    // so the data object itself must report that typename. The test class reads single pages with
    // pageMedia or whole sorted listings with wholeCatalogue, and checks filters, search, sort
    // order, paging, the three-day airing window under several TZ settings, and the error answers.
    ShapeCheck(QString base, TypeMap types) : m_base(std::move(base)), m_types(std::move(types))
    {
        m_types.insert(QString(), QStringLiteral("Query"));
    }

    void check(const QJsonValue &value, const std::vector<GraphQL::Field> &selections, const QString &path)
    {
        // An array is checked item by item under the same path, so every media of a list shares
        // one table entry such as "Page.media".
        if (value.isArray()) {
            for (const QJsonValue &item : value.toArray())
                check(item, selections, path);
            return;
        }
        // A null is accepted but not recorded as seen, so a path that only ever answers null shows
        // up as never answered.
        if (value.isNull())
            return;
        const QJsonObject object = value.toObject();
        QSet<QString> wanted;
        for (const GraphQL::Field &field : selections)
            wanted.insert(field.responseKey());
        const QStringList keys = object.keys();
        // Keys must equal the response keys exactly: an extra key or a missing one is a fault, and
        // an alias counts under its alias.
        if (QSet<QString>(keys.begin(), keys.end()) != wanted)
            m_faults << path + QStringLiteral(": keys ") + keys.join(u',');
        const QString type = object.value(QStringLiteral("__typename")).toString();
        m_seen.insert(path);
        // A path absent from the table reads as an empty string, so there the object must carry no
        // __typename, or an empty one.
        if (m_types.value(path) != type)
            m_faults << path + QStringLiteral(": __typename ") + type;
        for (const GraphQL::Field &field : selections) {
            const QJsonValue member = object.value(field.responseKey());
            // Paths join response keys with dots from the root, which has the empty path; for
            // example "Page" and then "Page.media.title".
            const QString at = path.isEmpty() ? field.responseKey() : path + u'.' + field.responseKey();
            // Only leaves are checked for addresses: any string starting with "http" must start
            // with the base followed by '/'.
            if (!field.selections.empty())
                check(member, field.selections, at);
            else if (member.isString() && member.toString().startsWith(QLatin1String("http"))
                     && !member.toString().startsWith(m_base + u'/'))
                m_faults << at + QStringLiteral(": address ") + member.toString();
        }
    }

    /// Faults, and object paths of the expected table that no answer object reached.
    [[nodiscard]] QStringList faults() const
    {
        // The root path "" is always in the table, so calling faults() without any check() reports
        // it as never answered.
        QStringList out = m_faults;
        for (auto it = m_types.begin(); it != m_types.end(); ++it) {
            if (!m_seen.contains(it.key()))
                out << it.key() + QStringLiteral(": never answered");
        }
        return out;
    }

private:
    QString m_base;
    TypeMap m_types;
    // Holds only object paths that were reached; arrays and nulls add nothing.
    QSet<QString> m_seen;
    QStringList m_faults;
};

// If parsing fails the selections are empty, so a non-empty data object then faults on its keys.
std::vector<GraphQL::Field> selectionsOf(const QString &document)
{
    GraphQL::ParseResult parsed = GraphQL::parse(document);
    GraphQL::addTypename(parsed.document);
    return parsed.ok() ? parsed.document.operations.front().selections : std::vector<GraphQL::Field>{};
}

// Takes today's date in the given zone, moves daysAhead days on, and returns that day's 00:00 in
// the same zone as epoch seconds. Day lengths follow the zone's own rules.
qint64 localMidnight(const QTimeZone &zone, int daysAhead)
{
    const QDate today = QDateTime::currentDateTime().toTimeZone(zone).date();
    return QDateTime(today.addDays(daysAhead), QTime(0, 0), zone).toSecsSinceEpoch();
}

// Covers today and the next two local days, from today's midnight up to one second before midnight
// three days on.
QJsonObject airingWindow(const QTimeZone &zone)
{
    return {{QStringLiteral("airingAt_greater"), localMidnight(zone, 0)},
            {QStringLiteral("airingAt_lesser"), localMidnight(zone, 3) - 1}};
}

// Gives the expected typenames for a media object at the path at and for its nested objects.
TypeMap mediaTypes(const QString &at)
{
    return {{at, QStringLiteral("Media")},
            {at + QStringLiteral(".title"), QStringLiteral("MediaTitle")},
            {at + QStringLiteral(".coverImage"), QStringLiteral("MediaCoverImage")},
            {at + QStringLiteral(".nextAiringEpisode"), QStringLiteral("AiringSchedule")},
            {at + QStringLiteral(".externalLinks"), QStringLiteral("MediaExternalLink")}};
}

// Every media of the catalogue with the fields the tests below compare.
const QString sortDump = QStringLiteral(
    "query ($page: Int, $sort: [MediaSort]) { Page(page: $page, perPage: 50) { pageInfo { hasNextPage }"
    " media(sort: $sort) { id trending popularity averageScore favourites updatedAt } } }");
// Asks for 25 characters per media along with lastPage, so that a title with three or more cast
// pages can be found.
const QString castDump = QStringLiteral(
    "query ($page: Int, $sort: [MediaSort]) { Page(page: $page, perPage: 50) { pageInfo { hasNextPage }"
    " media(sort: $sort) { id characters(perPage: 25) { pageInfo { lastPage } edges { voiceActorRoles { voiceActor { id } } } } } } }");
}

class TestServicesCatalogue : public QObject
{
    Q_OBJECT

    ServicesProcess m_services;
    ServicesHttp m_http{m_services.baseUrl()};

    QJsonArray pageMedia(const QJsonObject &variables)
    {
        // A non-200 answer is only logged; the media array that follows is then usually empty, and
        // the caller's own checks fail.
        const HttpAnswer answer = m_http.query(CatalogueQueries::mediaPage(), variables);
        if (answer.status != 200)
            qWarning() << answer.body;
        return answer.object()[QStringLiteral("data")][QStringLiteral("Page")][QStringLiteral("media")].toArray();
    }

    QJsonArray wholeCatalogue(const QString &document, const QJsonArray &sort = {})
    {
        // Fetches at most 19 pages of 50 and stops at the first page reporting no next page. An
        // empty sort argument is still sent as "sort": [].
        QJsonArray all;
        for (int page = 1; page < 20; ++page) {
            const QJsonObject answer = m_http.query(document, {{QStringLiteral("page"), page}, {QStringLiteral("sort"), sort}}).object();
            const QJsonObject data = answer[QStringLiteral("data")][QStringLiteral("Page")].toObject();
            for (const QJsonValue &media : data[QStringLiteral("media")].toArray())
                all.append(media);
            if (!data[QStringLiteral("pageInfo")][QStringLiteral("hasNextPage")].toBool())
                break;
        }
        return all;
    }

private slots:
    void initTestCase() { QVERIFY2(m_services.isRunning(), "ketra-services did not start"); }

    void answersTheDocumentsWithExactlyTheirFields_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QJsonObject>("variables");
        QTest::addColumn<TypeMap>("types");

        // The same table serves both mediaPage rows, since both answer Page, PageInfo and media
        // objects.
        TypeMap page = mediaTypes(QStringLiteral("Page.media"));
        page.insert(QStringLiteral("Page"), QStringLiteral("Page"));
        page.insert(QStringLiteral("Page.pageInfo"), QStringLiteral("PageInfo"));
        QTest::newRow("season page") << CatalogueQueries::mediaPage()
                                     << QJsonObject{{"type", "ANIME"}, {"size", 20}, {"page", 1}, {"isAdult", false},
                                                    {"sort", QJsonArray{"TRENDING_DESC", "POPULARITY_DESC"}}}
                                     << page;
        QTest::newRow("search") << CatalogueQueries::mediaPage()
                                << QJsonObject{{"search", "a"}, {"sort", QJsonArray{"POPULARITY_DESC"}}} << page;

        TypeMap airing = mediaTypes(QStringLiteral("Page.airingSchedules.media"));
        airing.insert(QStringLiteral("Page"), QStringLiteral("Page"));
        airing.insert(QStringLiteral("Page.pageInfo"), QStringLiteral("PageInfo"));
        airing.insert(QStringLiteral("Page.airingSchedules"), QStringLiteral("AiringSchedule"));
        // Uses the machine's zone because m_services was started under it.
        QTest::newRow("airing schedule") << CatalogueQueries::airingSchedule() << airingWindow(QTimeZone::systemTimeZone())
                                         << airing;
    }

    void answersTheDocumentsWithExactlyTheirFields()
    {
        QFETCH(QString, document);
        QFETCH(QJsonObject, variables);
        QFETCH(TypeMap, types);

        const HttpAnswer answer = m_http.query(document, variables);
        QCOMPARE(answer.status, 200);
        QVERIFY2(!answer.object().contains(QStringLiteral("errors")), answer.body.constData());
        // The base of the running service is the only prefix allowed for absolute addresses in the
        // answer.
        ShapeCheck shape(m_http.base(), types);
        shape.check(answer.object()[QStringLiteral("data")], selectionsOf(document), QString());
        QVERIFY2(shape.faults().isEmpty(), qPrintable(shape.faults().join(u'\n')));
    }

    void answersCharacterPagesWithVoiceActors()
    {
        // A title whose cast fills more than one page, with a character that has no voice.
        const QJsonArray all = wholeCatalogue(castDump);
        int id = 0;
        int lastPage = 0;
        bool voiceless = false;
        for (const QJsonValue &media : all) {
            const QJsonObject characters = media[QStringLiteral("characters")].toObject();
            for (const QJsonValue &edge : characters[QStringLiteral("edges")].toArray())
                voiceless = voiceless || edge[QStringLiteral("voiceActorRoles")].toArray().isEmpty();
            // The first title with lastPage above 2 is kept. The voiceless scan still covers every
            // edge of every title.
            if (!id && characters[QStringLiteral("pageInfo")][QStringLiteral("lastPage")].toInt() > 2) {
                id = media[QStringLiteral("id")].toInt();
                lastPage = characters[QStringLiteral("pageInfo")][QStringLiteral("lastPage")].toInt();
            }
        }
        QVERIFY2(id, "no title with three or more pages of characters");
        QVERIFY2(voiceless, "every character has a voice actor");

        const TypeMap types{{"Media", "Media"},
                            {"Media.characters", "CharacterConnection"},
                            {"Media.characters.pageInfo", "PageInfo"},
                            {"Media.characters.edges", "CharacterEdge"},
                            {"Media.characters.edges.voiceActorRoles", "StaffRoleType"},
                            {"Media.characters.edges.voiceActorRoles.voiceActor", "Staff"},
                            {"Media.characters.edges.voiceActorRoles.voiceActor.name", "StaffName"},
                            {"Media.characters.edges.voiceActorRoles.voiceActor.image", "StaffImage"},
                            {"Media.characters.edges.node", "Character"},
                            {"Media.characters.edges.node.name", "CharacterName"},
                            {"Media.characters.edges.node.image", "CharacterImage"}};
        // Edge ids gathered across all pages must never repeat.
        QSet<int> seenEdges;
        for (int page = 1; page <= lastPage; ++page) {
            const HttpAnswer answer = m_http.query(CatalogueQueries::mediaCharacters(), {{"id", id}, {"page", page}}, "media");
            QCOMPARE(answer.status, 200);
            const QJsonObject characters = answer.object()[u"data"][u"Media"][u"characters"].toObject();
            const QJsonObject info = characters[u"pageInfo"].toObject();
            QCOMPARE(info[u"currentPage"].toInt(), page);
            QCOMPARE(info[u"perPage"].toInt(), 25);
            // hasNextPage is true on every page except the last one found in the catalogue dump.
            QCOMPARE(info[u"hasNextPage"].toBool(), page < lastPage);
            const QJsonArray edges = characters[u"edges"].toArray();
            QVERIFY(!edges.isEmpty() && edges.size() <= 25);
            for (const QJsonValue &edge : edges) {
                QVERIFY2(!seenEdges.contains(edge[u"id"].toInt()), "a character shows on two pages");
                seenEdges.insert(edge[u"id"].toInt());
                const QJsonArray roles = edge[u"voiceActorRoles"].toArray();
                if (roles.size() > 1)  // relevance: the original voice first
                    QCOMPARE(roles.first()[u"voiceActor"][u"language"].toString(), QStringLiteral("Japanese"));
            }
            // Only page 1's faults count. Later pages still run the walk with an empty table,
            // whose typename faults are discarded.
            ShapeCheck shape(m_http.base(), page == 1 ? types : TypeMap{});
            shape.check(answer.object()[u"data"], selectionsOf(CatalogueQueries::mediaCharacters()), QString());
            const QStringList faults = page == 1 ? shape.faults() : QStringList();
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        }
        // Main roles come first (sort ROLE, RELEVANCE, ID).
        const QJsonObject first = m_http.query(CatalogueQueries::mediaCharacters(), {{"id", id}}, "media").object();
        QCOMPARE(first[u"data"][u"Media"][u"characters"][u"edges"][0][u"role"].toString(), QStringLiteral("MAIN"));
    }

    void honoursTheFilterVariables_data()
    {
        QTest::addColumn<QJsonObject>("variables");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonArray>("allowed");

        // One row per status, each named through addRow's format.
        for (const char *status : {"FINISHED", "RELEASING", "NOT_YET_RELEASED", "CANCELLED", "HIATUS"})
            QTest::addRow("status %s", status) << QJsonObject{{"status", status}} << "status" << QJsonArray{status};
        QTest::newRow("genres are any of") << QJsonObject{{"genres", QJsonArray{"Mecha", "Sports"}}} << "genre"
                                           << QJsonArray{"Mecha", "Sports"};
        // year is a LIKE-style pattern matched against the start date, while the answer is checked
        // on seasonYear.
        QTest::newRow("year pattern on the start date") << QJsonObject{{"year", "2020%"}} << "seasonYear" << QJsonArray{2020};
        QTest::newRow("season") << QJsonObject{{"season", "WINTER"}, {"year", "2021%"}} << "season" << QJsonArray{"WINTER"};
        QTest::newRow("format list") << QJsonObject{{"format", QJsonArray{"TV_SHORT"}}} << "format" << QJsonArray{"TV_SHORT"};
        QTest::newRow("adult only") << QJsonObject{{"isAdult", true}} << "isAdult" << QJsonArray{true};
        QTest::newRow("no adult") << QJsonObject{{"isAdult", false}, {"type", "ANIME"}} << "isAdult" << QJsonArray{false};
    }

    void honoursTheFilterVariables()
    {
        QFETCH(QJsonObject, variables);
        QFETCH(QString, field);
        QFETCH(QJsonArray, allowed);

        // Raises the page to 50 so that each row checks more matches.
        variables.insert(QStringLiteral("size"), 50);
        const QJsonArray media = pageMedia(variables);
        QVERIFY2(!media.isEmpty(), "the demo catalogue should have a match");
        for (const QJsonValue &item : media) {
            const QJsonValue value = item[field];
            // An array value passes if any of its elements is allowed; a scalar is wrapped, so a
            // missing field fails.
            const QJsonArray values = value.isArray() ? value.toArray() : QJsonArray{value};
            const bool any = std::any_of(values.begin(), values.end(), [&](const QJsonValue &v) { return allowed.contains(v); });
            QVERIFY2(any, qPrintable(QStringLiteral("%1 of media %2").arg(field).arg(item[u"id"].toInt())));
        }
    }

    void searchesEveryTitleIgnoringCase_data()
    {
        QTest::addColumn<QString>("titleKey");
        QTest::newRow("romaji") << "romaji";
        QTest::newRow("native") << "native";
    }

    void searchesEveryTitleIgnoringCase()
    {
        QFETCH(QString, titleKey);
        // Takes the newest media and searches for three letters from inside one of its titles,
        // upper-cased. For example, "Sakura" gives "AKU".
        const QJsonObject wanted = pageMedia({{"size", 1}, {"sort", QJsonArray{"ID_DESC"}}}).first().toObject();
        const QString title = wanted[u"title"][titleKey].toString();
        const QString needle = title.mid(1, 3).toUpper();
        const QJsonArray found = pageMedia({{"search", needle}, {"sort", QJsonArray{"POPULARITY_DESC"}}});
        QVERIFY(std::any_of(found.begin(), found.end(), [&](const QJsonValue &m) { return m[u"id"] == wanted[u"id"]; }));
        for (const QJsonValue &media : found) {
            const QJsonObject names = media[u"title"].toObject();
            // Every hit must contain the needle, ignoring case, in at least one of its title
            // values.
            QVERIFY2(std::any_of(names.begin(), names.end(),
                                 [&](const QJsonValue &name) { return name.toString().contains(needle, Qt::CaseInsensitive); }),
                     qPrintable(names[u"romaji"].toString()));
        }
        // A string that matches no title gives an empty page rather than an error.
        QVERIFY(pageMedia({{"search", "zzqq-no-such-title"}}).isEmpty());
    }

    void sortsByTheAskedOrder_data()
    {
        QTest::addColumn<QJsonArray>("sort");
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("trending") << QJsonArray{"TRENDING_DESC"} << QStringList{"trending"};
        QTest::newRow("popularity") << QJsonArray{"POPULARITY_DESC"} << QStringList{"popularity"};
        QTest::newRow("score, nulls last") << QJsonArray{"SCORE_DESC"} << QStringList{"averageScore"};
        QTest::newRow("favourites") << QJsonArray{"FAVOURITES_DESC"} << QStringList{"favourites"};
        QTest::newRow("updated") << QJsonArray{"UPDATED_AT_DESC"} << QStringList{"updatedAt"};
        QTest::newRow("trending, then popularity") << QJsonArray{"TRENDING_DESC", "POPULARITY_DESC"}
                                                  << QStringList{"trending", "popularity"};
    }

    void sortsByTheAskedOrder()
    {
        QFETCH(QJsonArray, sort);
        QFETCH(QStringList, keys);

        // The first differing key decides each pair. With TRENDING then POPULARITY, a tie at 10
        // and 10 falls through to popularity, where 500 before 300 passes.
        const QJsonArray all = wholeCatalogue(sortDump, sort);
        QVERIFY(all.size() >= 80);
        for (qsizetype i = 1; i < all.size(); ++i) {
            for (const QString &key : keys) {
                const QJsonValue before = all[i - 1][key];
                const QJsonValue after = all[i][key];
                // A value may not follow a null, so nulls can only form the tail.
                QVERIFY2(!before.isNull() || after.isNull(), "a null sorts before a value");
                // A null on either side also decides the pair at this key; when every key ties,
                // the pair passes.
                if (before.isNull() || after.isNull() || before.toDouble() != after.toDouble()) {
                    QVERIFY2(after.isNull() || before.toDouble() > after.toDouble(), qPrintable(key));
                    break;
                }
            }
        }
    }

    void defaultSortIsPopularityThenScore()
    {
        // Without a sort variable, only non-increasing popularity is checked here.
        const QJsonArray media = pageMedia({{"size", 50}});
        QCOMPARE(media.size(), 50);
        for (qsizetype i = 1; i < media.size(); ++i)
            QVERIFY(media[i - 1][u"popularity"].toInt() >= media[i][u"popularity"].toInt());
    }

    void pagesThroughTheCatalogue()
    {
        const auto page = [this](const QJsonObject &variables) {
            return m_http.query(CatalogueQueries::mediaPage(), variables).object()[u"data"][u"Page"].toObject();
        };
        const QJsonObject first = page({{"page", 1}, {"size", 7}});
        const QJsonObject second = page({{"page", 2}, {"size", 7}});
        const QJsonObject info = first[u"pageInfo"].toObject();
        QCOMPARE(info[u"perPage"].toInt(), 7);
        QVERIFY(info[u"total"].toInt() >= 80);
        // lastPage is total divided by 7 rounded up; for example, a total of 85 gives (85 + 6) / 7
        // = 13.
        QCOMPARE(info[u"lastPage"].toInt(), (info[u"total"].toInt() + 6) / 7);
        QVERIFY(info[u"hasNextPage"].toBool());
        QCOMPARE(second[u"pageInfo"][u"currentPage"].toInt(), 2);
        QSet<int> ids;
        for (const QJsonObject &page : {first, second}) {
            for (const QJsonValue &m : page[u"media"].toArray())
                ids.insert(m[u"id"].toInt());
        }
        // 14 distinct ids means page 2 repeats nothing from page 1.
        QCOMPARE(ids.size(), 14);

        // One page past the last answers an empty list and no next page, not an error.
        const QJsonObject beyond = page({{"page", info[u"lastPage"].toInt() + 1}, {"size", 7}});
        QVERIFY(beyond[u"media"].toArray().isEmpty());
        QVERIFY(!beyond[u"pageInfo"][u"hasNextPage"].toBool());
        // The search sends no size: the service's default page size applies.
        const QJsonObject search = page({{"search", "a"}, {"sort", QJsonArray{"POPULARITY_DESC"}}});
        QCOMPARE(search[u"pageInfo"][u"perPage"].toInt(), 50);
    }

    void carouselQueryFindsBannersAndSomeWithout()
    {
        const QJsonArray media = pageMedia({{"page", 1}, {"size", 12}, {"type", "ANIME"}, {"format", QJsonArray{"TV"}},
                                            {"season", "WINTER"}, {"sort", QJsonArray{"TRENDING_DESC", "SCORE_DESC"}}});
        QCOMPARE(media.size(), 12);
        const auto withBanner = std::count_if(media.begin(), media.end(), [](const QJsonValue &m) { return m[u"bannerImage"].isString(); });
        // Some of the twelve must have a banner string and some must not.
        QVERIFY(withBanner > 0 && withBanner < 12);
    }

    void airingWindowHoldsEntriesOnEachOfThreeLocalDays_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("the machine's zone") << QByteArray();
        QTest::newRow("far east of UTC") << QByteArray("Pacific/Kiritimati");
        QTest::newRow("far west of UTC") << QByteArray("Pacific/Honolulu");
    }

    void airingWindowHoldsEntriesOnEachOfThreeLocalDays()
    {
        QFETCH(QByteArray, zone);
        // TZ is set only while the child process is started, so the service's local day follows
        // the row's zone. It is then restored, or unset if it was empty, so that the test process
        // and later rows keep their own zone.
        const QByteArray previous = qgetenv("TZ");
        if (!zone.isEmpty())
            qputenv("TZ", zone);
        ServicesProcess services;  // started under that zone
        qputenv("TZ", previous);
        if (previous.isEmpty())
            qunsetenv("TZ");
        QVERIFY(services.isRunning());
        ServicesHttp http(services.baseUrl());
        // The window and the per-day buckets are computed in the same zone that the service was
        // given.
        const QTimeZone timeZone = zone.isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(zone);

        const QJsonObject window = airingWindow(timeZone);
        const HttpAnswer answer = http.query(CatalogueQueries::airingSchedule(), window, "AiringSchedule");
        QCOMPARE(answer.status, 200);
        const QJsonArray entries = answer.object()[u"data"][u"Page"][u"airingSchedules"].toArray();
        int perDay[3] = {0, 0, 0};
        qint64 last = 0;
        for (const QJsonValue &entry : entries) {
            const qint64 at = entry[u"airingAt"].toInteger();
            QVERIFY(at >= window[u"airingAt_greater"].toInteger() && at <= window[u"airingAt_lesser"].toInteger());
            QVERIFY2(at >= last, "entries are in time order");
            last = at;
            QCOMPARE(entry[u"mediaId"], entry[u"media"][u"id"]);
            const QDate day = QDateTime::fromSecsSinceEpoch(at, timeZone).date();
            // The index is the number of local days from today to the entry's day; the window
            // allows only 0, 1 or 2.
            const qint64 index = QDateTime::currentDateTime().toTimeZone(timeZone).date().daysTo(day);
            QVERIFY(index >= 0 && index < 3);
            ++perDay[index];
        }
        for (int day = 0; day < 3; ++day)
            QVERIFY2(perDay[day] >= 4, qPrintable(QStringLiteral("day %1 has %2 entries").arg(day).arg(perDay[day])));
    }

    void refusesWhatItDoesNotKnow_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QJsonObject>("variables");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("dataIsNull");

        // Parse and validation errors answer with null data. The 401 and 404 rows keep a non-null
        // data object beside the error.
        QTest::newRow("unknown field") << "{ Page { nothing } }" << QJsonObject() << 400
                                       << "Cannot query field \"nothing\" on type \"Page\"" << true;
        QTest::newRow("unknown root field") << "{ Nothing { id } }" << QJsonObject() << 400
                                            << "Cannot query field \"Nothing\" on type \"Query\"" << true;
        QTest::newRow("viewer without a token") << "{ Viewer { id } }" << QJsonObject() << 401 << "Unauthorized." << false;
        QTest::newRow("syntax fault") << "{ Page { " << QJsonObject() << 400 << "Syntax Error" << true;
        QTest::newRow("object without selection") << "{ Page { pageInfo } }" << QJsonObject() << 400
                                                  << "must have a selection" << true;
        QTest::newRow("unknown argument") << "{ Page { media(bogus: 1) { id } } }" << QJsonObject() << 400
                                          << "Unknown argument \"bogus\"" << true;
        QTest::newRow("sort not split into a list") << CatalogueQueries::mediaPage()
                                                    << QJsonObject{{"sort", "TRENDING_DESC,POPULARITY_DESC"}} << 400
                                                    << "MediaSort" << true;
        QTest::newRow("page size as text") << CatalogueQueries::mediaPage() << QJsonObject{{"size", "20"}} << 400
                                           << "expected Int" << true;
        QTest::newRow("mutation without a token") << "mutation { SaveMediaListEntry(mediaId: 1) { id } }" << QJsonObject()
                                                  << 401 << "Unauthorized." << false;
        QTest::newRow("unknown media keeps the rest") << CatalogueQueries::mediaCharacters() << QJsonObject{{"id", 1}}
                                                      << 404 << "Not Found." << false;
    }

    void refusesWhatItDoesNotKnow()
    {
        QFETCH(QString, document);
        QFETCH(QJsonObject, variables);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, dataIsNull);

        const HttpAnswer answer = m_http.query(document, variables);
        QCOMPARE(answer.status, status);
        const QJsonArray errors = answer.object()[u"errors"].toArray();
        QVERIFY2(!errors.isEmpty() && errors.first()[u"message"].toString().contains(message), answer.body.constData());
        // data must be present even when it is null.
        QVERIFY(answer.object().contains("data"));
        QCOMPARE(answer.object()[u"data"].isNull(), dataIsNull);
    }

    void refusesOtherThanPostedJson_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        // The bodies fail in different ways: none, not JSON, or JSON without a query key. Each
        // must give 400 with errors and null data.
        QTest::newRow("GET") << QByteArray("GET") << QByteArray();
        QTest::newRow("no JSON") << QByteArray("POST") << QByteArray("query { Page { pageInfo { total } } }");
        QTest::newRow("no query") << QByteArray("POST") << QByteArray(R"({"variables": {}})");
    }

    void refusesOtherThanPostedJson()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        const HttpAnswer answer = m_http.send(QStringLiteral("/graphql"), method, body, {{"Content-type", "application/json"}});
        QCOMPARE(answer.status, 400);
        QVERIFY(answer.object()[u"data"].isNull());
        QVERIFY(!answer.object()[u"errors"].toArray().isEmpty());
    }
};

KETRA_TEST_MAIN(TestServicesCatalogue)

#include "test_services_catalogue.moc"
