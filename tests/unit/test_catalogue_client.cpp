/*
 * Exercises the catalogue client against a local HTTP server: each test gives /graphql a canned
 * JSON answer, asks the client through TestEnv::run, then checks what was posted, what came back
 * and which records the store kept. Time is injected: makeClient hands the client a lambda
 * returning m_now, so moving m_now ages stored answers without waiting. init gives every test a
 * fresh temporary directory, server and settings pointing at that server, so store files and
 * request counts never carry over. Several tests build a second client over the same store file to
 * show cached data survives a restart, and others damage that file to check recovery.
 */
#include "catalogue/catalogue_client.h"
#include "catalogue/catalogue_startup.h"
#include "catalogue/queries.h"
#include "core/app_config.h"
#include "core/instances.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Durations are in milliseconds, like m_now.
constexpr qint64 kHour = 60LL * 60 * 1000;
constexpr qint64 kDay = 24 * kHour;
// The variables used by most searches; the client must send them unchanged.
const QJsonObject kSearch{{QStringLiteral("search"), QStringLiteral("abc")},
                          {QStringLiteral("sort"), QJsonArray{QStringLiteral("POPULARITY_DESC")}}};

// Adds __typename to an object; the store keys records as Typename:id, as the key checks below
// show.
QJsonObject typed(const char *type, QJsonObject object)
{
    object.insert(QStringLiteral("__typename"), QLatin1String(type));
    return object;
}

// A media as the catalogue answers it for the page documents.
QJsonObject media(int id, int popularity)
{
    // The id also shapes the nested objects: the one external link gets id*10, so media 1 yields a
    // MediaExternalLink:10 record. popularity is the value tests read back to tell one answer from
    // another.
    return typed("Media", {
        {"id", id}, {"countryOfOrigin", "JP"}, {"idMal", QJsonValue::Null}, {"status", "RELEASING"},
        {"isAdult", false}, {"description", "<p>About</p>"},
        {"title", typed("MediaTitle", {{"userPreferred", "T"}, {"romaji", "T"}, {"english", QJsonValue::Null}, {"native", "テ"}})},
        {"bannerImage", QJsonValue::Null},
        {"coverImage", typed("MediaCoverImage", {{"extraLarge", "x"}, {"large", QStringLiteral("cover-%1").arg(id)}, {"medium", "m"}, {"color", "#aabbcc"}})},
        {"episodes", 12}, {"season", "WINTER"}, {"popularity", popularity}, {"favourites", 3}, {"averageScore", 70},
        {"format", "TV"}, {"seasonYear", 2024}, {"genre", QJsonArray{"Action"}},
        {"nextAiringEpisode", typed("AiringSchedule", {{"airingAt", 1700000000}, {"timeUntilAiring", 60}, {"episode", 4}})},
        {"externalLinks", QJsonArray{typed("MediaExternalLink", {{"id", id * 10}, {"site", "Site"}, {"url", "https://x"}})}},
        {"siteUrl", QStringLiteral("https://anilist.co/anime/%1").arg(id)}});
}

// Wraps the items in data.Page with a fixed pageInfo and returns compact JSON.
QByteArray pageAnswer(const QList<QJsonObject> &items, const QJsonObject &extra = {})
{
    QJsonArray list;
    for (const QJsonObject &item : items)
        list.append(item);
    const QJsonObject pageInfo = typed("PageInfo", {{"total", 100}, {"perPage", 20}, {"currentPage", 1}, {"lastPage", 5}, {"hasNextPage", true}});
    QJsonObject answer{{"data", typed("Query", {{"Page", typed("Page", {{"pageInfo", pageInfo}, {"media", list}})}})}};
    // Extra members, such as an errors list, go beside data at the top level of the answer.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        answer.insert(it.key(), it.value());
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// The "data" of an answer body: exactly what a read from the cache must give back.
QJsonObject dataOf(const QByteArray &answer)
{
    // A body that is not JSON gives an empty object.
    return QJsonDocument::fromJson(answer).object().value(QStringLiteral("data")).toObject();
}

// Parses the request body the server recorded.
QJsonObject bodyOf(const LocalServer::Seen &seen)
{
    return QJsonDocument::fromJson(seen.body).object();
}
}

class TestCatalogueClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The server records every request it gets, so the size of seen() counts requests that
    // actually went out.
    std::unique_ptr<LocalServer> m_server;
    // Fake clock in ms, read by every client through makeClient's lambda and reset in init.
    qint64 m_now = 1'700'000'000'000;

    // The store sits under a data subdirectory of the temporary directory.
    [[nodiscard]] QString storePath() const { return m_dir->filePath(QStringLiteral("data/graphqlClientStore.sqlite")); }

    // An empty path means the default store path. The clock lambda captures this, so the client
    // reads the current m_now each time it asks.
    std::unique_ptr<CatalogueClient> makeClient(const QString &path = {})
    {
        return CatalogueClient::create(path.isEmpty() ? storePath() : path, [this] { return m_now; });
    }

    // TestEnv::run gives either an error string or the optional data. A thrown error aborts the
    // whole run through qFatal, while nullopt means the client answered with no data.
    std::optional<QJsonObject> ask(CatalogueClient &client, const QString &document, const QJsonObject &variables)
    {
        const auto result = TestEnv::run(client.query(document, variables));
        if (const auto *error = std::get_if<QString>(&result))
            qFatal("query threw: %s", qPrintable(*error));
        return std::get<std::optional<QJsonObject>>(result);
    }

    // Replaces the canned answer, so later requests get the new body.
    void answerGraphQL(const QByteArray &body, int status = 200)
    {
        m_server->answer(QStringLiteral("/graphql"), CannedAnswer{status, "application/json", body});
    }

    // Reads Page.media[index].popularity, which shows which answer a read came from.
    static int popularityOf(const std::optional<QJsonObject> &data, int index)
    {
        return data->value("Page").toObject().value("media").toArray().at(index).toObject().value("popularity").toInt();
    }

private slots:
    // Runs before each test, so every test starts with no store file and no recorded requests.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<LocalServer>();
        m_now = 1'700'000'000'000;
        // The settings point the catalogue endpoint at the local server.
        AppConfig::set(TestEnv::settingsFor(m_server->url()));
    }

    void postsOnlyItsHeadersAndTheDocumentWithTypenames()
    {
        answerGraphQL(pageAnswer({media(1, 10)}));
        auto client = makeClient();
        const auto data = ask(*client, CatalogueQueries::mediaPage(), kSearch);
        QVERIFY(data);
        QCOMPARE(m_server->seen().size(), 1);
        const LocalServer::Seen &seen = m_server->seen().first();
        QCOMPARE(seen.path, QStringLiteral("/graphql"));
        QCOMPARE(seen.header("content-type"), QByteArray("application/json"));
        QCOMPARE(seen.header("accept"), QByteArray("*/*"));
        // None of these headers may be sent.
        for (const QByteArray name : {"x-origin", "x-referer", "apikey", "accept-profile"})
            QVERIFY2(seen.header(name).isEmpty(), name.constData());
        QVERIFY(!seen.header("user-agent").contains("Android"));
        // Header names are compared without case, so a second content-type differing only in case
        // would still be counted.
        int contentTypes = 0;
        for (const auto &[name, value] : seen.headers)
            contentTypes += name.compare("content-type", Qt::CaseInsensitive) == 0;
        QCOMPARE(contentTypes, 1);

        const QJsonObject body = bodyOf(seen);
        // QJsonObject keeps its keys sorted, so this requires exactly these three members.
        QCOMPARE(body.keys(), (QStringList{"operationName", "query", "variables"}));
        QVERIFY(body.value("operationName").isNull());
        // The search sends what it was given: no page and no page size.
        QCOMPARE(body.value("variables").toObject(), kSearch);
        const QString query = body.value("query").toString();
        // The client adds __typename to the document before posting it.
        QVERIFY(query.contains(QStringLiteral("__typename")));
        // The posted text must itself parse as a valid document.
        const GraphQL::ParseResult sent = GraphQL::parse(query);
        QVERIFY2(sent.ok(), qPrintable(sent.error));
        // The non-Latin native title comes back unchanged.
        QCOMPARE(data->value("Page").toObject().value("media").toArray().at(0).toObject().value("title").toObject().value("native").toString(),
                 QStringLiteral("テ"));
    }

    void sameSearchTwiceSendsOneRequestAlsoAfterARestart()
    {
        const QByteArray answer = pageAnswer({media(1, 10), media(2, 20)});
        answerGraphQL(answer);
        std::optional<QJsonObject> first;
        {
            // The first client lives only in this block, so the one below opens the store file
            // afresh.
            auto client = makeClient();
            first = ask(*client, CatalogueQueries::mediaPage(), kSearch);
            // The cached copy must equal the answer's data in full.
            QCOMPARE(first, dataOf(answer));  // aliases, arguments and shared objects read back whole
            QCOMPARE(ask(*client, CatalogueQueries::mediaPage(), kSearch), first);
            QCOMPARE(m_server->seen().size(), 1);
        }
        // A new client over the same file answers from disk without sending a request.
        auto restarted = makeClient();
        QCOMPARE(ask(*restarted, CatalogueQueries::mediaPage(), kSearch), first);
        QCOMPARE(m_server->seen().size(), 1);
        // Another text is another question.
        QVERIFY(ask(*restarted, CatalogueQueries::mediaPage(), {{"search", "abd"}, {"sort", QJsonArray{"POPULARITY_DESC"}}}));
        QCOMPARE(m_server->seen().size(), 2);
    }

    // Each row gives an HTTP status, a body and a fragment of the warning the client must print.
    void failedAnswersGiveNoDataAndWriteNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("log");

        // An errors list makes the answer a failure even though data is present.
        QTest::newRow("errors beside partial data")
            << 200 << pageAnswer({media(1, 10)}, {{"errors", QJsonArray{QJsonObject{{"message", "Too Many Requests"}}}}})
            << "carries errors: Too Many Requests";
        QTest::newRow("error status with data") << 500 << pageAnswer({media(1, 10)}) << "status 500";
        QTest::newRow("no JSON") << 200 << QByteArray("<html>busy</html>") << "no JSON";
        QTest::newRow("JSON list") << 200 << QByteArray("[1]") << "no JSON object";
        QTest::newRow("null data") << 200 << QByteArray(R"({"data":null})") << "holds no data";
        // Page lacks the selected pageInfo field.
        QTest::newRow("a selected field missing")
            << 200 << QByteArray(R"({"data":{"Page":{"__typename":"Page","media":[]},"__typename":"Query"}})")
            << "does not have the shape";
        // pageInfo is a number where the document selects fields of an object.
        QTest::newRow("an object where a list of objects belongs")
            << 200 << QByteArray(R"({"data":{"Page":{"__typename":"Page","pageInfo":1,"media":[]},"__typename":"Query"}})")
            << "does not have the shape";
    }

    void failedAnswersGiveNoDataAndWriteNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, log);
        answerGraphQL(body, status);
        auto client = makeClient();
        // The log fragment is escaped so its characters match literally.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(log)));
        QVERIFY(!ask(*client, CatalogueQueries::mediaPage(), kSearch));
        // A failed answer writes no records at all.
        QVERIFY(client->store().keys().isEmpty());
        // Nothing was cached, so the next ask goes out again.
        answerGraphQL(pageAnswer({media(1, 10)}));
        QVERIFY(ask(*client, CatalogueQueries::mediaPage(), kSearch));
        // Two requests: the failed one and the retry that now succeeds.
        QCOMPARE(m_server->seen().size(), 2);
    }

    // The endpoint is replaced by a loopback address with port 1, which the client cannot reach in
    // this test.
    void unreachableEndpointGivesNoData()
    {
        QJsonObject settings = TestEnv::settingsFor(m_server->url());
        settings.insert("anilistGraphqlUrl", "http://127.0.0.1:1/graphql");
        AppConfig::set(settings);
        auto client = makeClient();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("catalogue request failed")));
        QVERIFY(!ask(*client, CatalogueQueries::mediaPage(), kSearch));
        QVERIFY(client->store().keys().isEmpty());
    }

    void missingEndpointSettingFailsLikeAFailedRequest()
    {
        QJsonObject settings = TestEnv::settingsFor(m_server->url());
        settings.remove("anilistGraphqlUrl");
        AppConfig::set(settings);
        auto client = makeClient();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("setting anilistGraphqlUrl is missing")));
        // Any warning other than the ignored one fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QVERIFY(!ask(*client, CatalogueQueries::mediaPage(), kSearch));
        // Without an endpoint, no request is made at all.
        QVERIFY(m_server->seen().isEmpty());
        QVERIFY(client->store().keys().isEmpty());
    }

    // A fragment, a mutation and a syntax error: each must be refused before anything is posted.
    void refusedDocumentsSendNothing_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("fragment") << "query { ...F } fragment F on Query { Page { total } }";
        QTest::newRow("mutation") << "mutation { ToggleLike(id: 1) { id } }";
        QTest::newRow("syntax") << "query { Page(";
    }

    void refusedDocumentsSendNothing()
    {
        QFETCH(QString, document);
        auto client = makeClient();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("catalogue document refused")));
        QVERIFY(!ask(*client, document, {}));
        QVERIFY(m_server->seen().isEmpty());
    }

    // Media 1 comes on page 1 with popularity 10 and on page 2 with 11. Reading page 1 again from
    // the cache shows 11 for media 1 and 20 for media 2, because both pages' lists point at the
    // same Media records and page 2 updated Media:1.
    void pagesSharingAMediaReadBackItsLaterValues()
    {
        auto client = makeClient();
        const QJsonObject page1{{"page", 1}, {"size", 20}, {"type", "ANIME"}};
        const QJsonObject page2{{"page", 2}, {"size", 20}, {"type", "ANIME"}};
        answerGraphQL(pageAnswer({media(1, 10), media(2, 20)}));
        QCOMPARE(popularityOf(ask(*client, CatalogueQueries::mediaPage(), page1), 0), 10);
        answerGraphQL(pageAnswer({media(3, 30), media(1, 11)}));
        QCOMPARE(popularityOf(ask(*client, CatalogueQueries::mediaPage(), page2), 1), 11);
        const auto again = ask(*client, CatalogueQueries::mediaPage(), page1);
        QCOMPARE(m_server->seen().size(), 2);
        QCOMPARE(popularityOf(again, 0), 11);
        QCOMPARE(popularityOf(again, 1), 20);
        const QStringList keys = client->store().keys();
        QCOMPARE(keys.filter(QRegularExpression(QStringLiteral("^Media:"))), (QStringList{"Media:1", "Media:2", "Media:3"}));
        // Both pages' media lists refer to the one stored object.
        QCOMPARE(keys.filter(QStringLiteral("ROOT_QUERY.")).size(), 2);
    }

    void charactersShareTheMediaRecord()
    {
        auto client = makeClient();
        const QByteArray page = pageAnswer({media(5, 10)});
        answerGraphQL(page);
        QVERIFY(ask(*client, CatalogueQueries::mediaPage(), {{"page", 1}}));
        // The characters connection has its own pageInfo, with one page of one edge.
        const QJsonObject pageInfo = typed("PageInfo", {{"total", 1}, {"perPage", 25}, {"currentPage", 1}, {"lastPage", 1}, {"hasNextPage", false}});
        const QJsonObject actor = typed("Staff", {{"id", 9}, {"name", typed("StaffName", {{"userPreferred", "V"}})}, {"language", "Japanese"}, {"image", typed("StaffImage", {{"large", "v.png"}})}});
        const QJsonObject edge = typed("CharacterEdge", {
            {"id", 77}, {"role", "MAIN"}, {"name", QJsonValue::Null},
            {"voiceActorRoles", QJsonArray{typed("StaffRoleType", {{"roleNotes", QJsonValue::Null}, {"dubGroup", QJsonValue::Null}, {"voiceActor", actor}})}},
            {"node", typed("Character", {{"id", 8}, {"name", typed("CharacterName", {{"userPreferred", "C"}})}, {"image", typed("CharacterImage", {{"large", "c.png"}})}})}});
        const QJsonObject answer{{"data", typed("Query", {{"Media", typed("Media", {{"id", 5}, {"characters", typed("CharacterConnection", {{"pageInfo", pageInfo}, {"edges", QJsonArray{edge}}})}})}})}};
        answerGraphQL(QJsonDocument(answer).toJson());
        // The character answer must come back whole, including the voice actor nested two levels
        // below the edge.
        const auto characters = ask(*client, CatalogueQueries::mediaCharacters(), {{"id", 5}});
        QCOMPARE(characters, answer.value("data").toObject());
        const QJsonObject readEdge = characters->value("Media").toObject().value("characters").toObject().value("edges").toArray().at(0).toObject();
        QCOMPARE(readEdge.value("voiceActorRoles").toArray().at(0).toObject().value("voiceActor").toObject().value("language").toString(), QStringLiteral("Japanese"));
        // The page's media and the characters' media are one record; the default page was applied.
        const QStringList keys = client->store().keys();
        QCOMPARE(keys.filter(QRegularExpression(QStringLiteral("^Media:"))), QStringList{"Media:5"});
        // The root entry is keyed by the field name and its argument JSON, here just the id.
        QVERIFY(keys.contains(QStringLiteral("ROOT_QUERY.Media({\"id\":5})")));
        // Asking with page 1 given explicitly hits the same cached entry as asking without it.
        QCOMPARE(ask(*client, CatalogueQueries::mediaCharacters(), {{"id", 5}, {"page", 1}}), characters);
        QCOMPARE(m_server->seen().size(), 2);
        // The media record now holds the characters too; the page reads only its own fields.
        QCOMPARE(ask(*client, CatalogueQueries::mediaPage(), {{"page", 1}}), dataOf(page));
        // A fresh client reading from disk gives the same page data and sends nothing.
        QCOMPARE(ask(*makeClient(), CatalogueQueries::mediaPage(), {{"page", 1}}), dataOf(page));
        QCOMPARE(m_server->seen().size(), 2);
    }

    // Each row gives the setting's value and two ages: one at which the stored answer is still
    // served and one at which it is fetched again.
    void storedAnswersExpire_data()
    {
        QTest::addColumn<QJsonValue>("maxAgeHours");
        QTest::addColumn<qint64>("stillFresh");
        QTest::addColumn<qint64>("expired");

        // In the first row, 23 h is still fresh and 24 h plus 1 ms is expired. In the 2 h row,
        // exactly 2 h still counts as fresh. With 0, an answer is served only at the same
        // millisecond.
        QTest::newRow("default of 24 hours") << QJsonValue() << 23 * kHour << 24 * kHour + 1;
        QTest::newRow("setting of 2 hours") << QJsonValue(2) << 2 * kHour << 2 * kHour + 1;
        QTest::newRow("setting of 0: nothing is kept") << QJsonValue(0) << qint64(0) << qint64(1);
    }

    void storedAnswersExpire()
    {
        QFETCH(QJsonValue, maxAgeHours);
        QFETCH(qint64, stillFresh);
        QFETCH(qint64, expired);
        QJsonObject settings = TestEnv::settingsFor(m_server->url());
        if (!maxAgeHours.isUndefined())
            settings.insert("catalogueCacheMaxAgeHours", maxAgeHours);
        AppConfig::set(settings);
        answerGraphQL(pageAnswer({media(1, 10)}));
        // Every ask uses a new client, so each read goes through the store file.
        const qint64 start = m_now;
        QVERIFY(ask(*makeClient(), CatalogueQueries::mediaPage(), kSearch));
        m_now = start + stillFresh;
        QVERIFY(ask(*makeClient(), CatalogueQueries::mediaPage(), kSearch));
        QCOMPARE(m_server->seen().size(), 1);
        m_now = start + expired;
        answerGraphQL(pageAnswer({media(1, 99)}));
        // Popularity 99 can only come from a new request.
        QCOMPARE(popularityOf(ask(*makeClient(), CatalogueQueries::mediaPage(), kSearch), 0), 99);
        QCOMPARE(m_server->seen().size(), 2);
    }

    void mergedRootFieldKeepsItsFirstAge()
    {
        // Two searches share the root field Page; the later one must not make the earlier
        // one's list look younger than it is.
        auto client = makeClient();
        // Worked case: the first search is stored at 0 h and the second at 20 h. At 25 h the first
        // is 25 h old, past the 24 h default, so it is fetched again, giving three requests, even
        // though Page was last written at 20 h.
        const qint64 start = m_now;
        answerGraphQL(pageAnswer({media(1, 10)}));
        QVERIFY(ask(*client, CatalogueQueries::mediaPage(), kSearch));
        m_now = start + 20 * kHour;
        answerGraphQL(pageAnswer({media(2, 20)}));
        QVERIFY(ask(*client, CatalogueQueries::mediaPage(), {{"search", "xyz"}}));
        m_now = start + 25 * kHour;
        answerGraphQL(pageAnswer({media(1, 12)}));
        QCOMPARE(popularityOf(ask(*client, CatalogueQueries::mediaPage(), kSearch), 0), 12);
        QCOMPARE(m_server->seen().size(), 3);
    }

    void startUpDropsOldRecordsThatNothingReaches()
    {
        // Page 1 (media 1 and 2) is stored at day 0 and page 2 (media 2 and 3) at day 20.
        const qint64 start = m_now;
        answerGraphQL(pageAnswer({media(1, 10), media(2, 20)}));
        QVERIFY(ask(*makeClient(), CatalogueQueries::mediaPage(), {{"page", 1}}));
        m_now = start + 20 * kDay;
        answerGraphQL(pageAnswer({media(2, 21), media(3, 30)}));
        QVERIFY(ask(*makeClient(), CatalogueQueries::mediaPage(), {{"page", 2}}));
        m_now = start + 29 * kDay;
        // At day 29 every record is still kept when a new client starts.
        QCOMPARE(makeClient()->store().keys().size(), 8);  // two pages, three media, their three links
        m_now = start + 31 * kDay;
        // At day 31, page 1 and what only it reaches, Media:1 and MediaExternalLink:10, are
        // dropped. Media:2 stays, although first written at day 0, because the younger page 2
        // reaches it.
        const QStringList keys = makeClient()->store().keys();
        QCOMPARE(keys, (QStringList{"Media:2", "Media:3", "MediaExternalLink:20", "MediaExternalLink:30",
                                    "ROOT_QUERY.Page({\"page\":2})"}));
    }

    // Four ways the store file can be unusable, each applied by damageStore.
    void brokenStoreIsMovedAsideAndAnEmptyOneMade_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("damaged pages") << "pages";
        QTest::newRow("another program's table") << "foreign";
        QTest::newRow("written by a newer version") << "newer";
    }

    void brokenStoreIsMovedAsideAndAnEmptyOneMade()
    {
        QFETCH(QString, damage);
        answerGraphQL(pageAnswer({media(1, 10)}));
        // One successful ask first, so there is a real store file to damage.
        QVERIFY(ask(*makeClient(), CatalogueQueries::mediaPage(), kSearch));
        damageStore(damage);
        QFile damaged(storePath());
        QVERIFY(damaged.open(QIODevice::ReadOnly));
        // The damaged bytes are kept to check that the moved-aside copy is identical.
        const QByteArray damagedBytes = damaged.readAll();
        damaged.close();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("catalogue store .* could not be opened .* moved to .*broken.*began an empty store")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        auto client = makeClient();
        QVERIFY(!client->store().inMemory());
        // Moved-aside copies take the store's name followed by .broken-.
        const QStringList aside = QDir(QFileInfo(storePath()).absolutePath()).entryList({"graphqlClientStore.sqlite.broken-*"});
        // Only names ending in a digit are counted, and exactly one such copy is expected.
        QCOMPARE(aside.filter(QRegularExpression(QStringLiteral("\\d$"))).size(), 1);
        QFile kept(QFileInfo(storePath()).absoluteDir().filePath(aside.filter(QRegularExpression(QStringLiteral("\\d$"))).first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damagedBytes);
        // The new store works and keeps what it is given.
        QVERIFY(ask(*client, CatalogueQueries::mediaPage(), kSearch));
        QVERIFY(ask(*client, CatalogueQueries::mediaPage(), kSearch));
        QCOMPARE(m_server->seen().size(), 2);
        client.reset();
        // A client opened after the reset still finds the answer on disk.
        QVERIFY(ask(*makeClient(), CatalogueQueries::mediaPage(), kSearch));
        QCOMPARE(m_server->seen().size(), 2);
    }

    void olderLayoutIsRebuiltQuietly()
    {
        {
            // The connection lives in this block so that no QSqlDatabase still uses it when
            // removeDatabase runs below.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
            QDir().mkpath(QFileInfo(storePath()).absolutePath());
            db.setDatabaseName(storePath());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE records (key TEXT PRIMARY KEY, data BLOB, refs TEXT)")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO records VALUES ('Media:1', '{}', '')")));
            // user_version 1 marks this file as the older layout.
            QVERIFY(query.exec(QStringLiteral("PRAGMA user_version=1")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("older"));
        // The rebuild must not print any warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        auto client = makeClient();
        QVERIFY(!client->store().inMemory());
        QVERIFY(client->store().keys().isEmpty());
        answerGraphQL(pageAnswer({media(1, 10)}));
        QVERIFY(ask(*client, CatalogueQueries::mediaPage(), kSearch));
        // Three records: the page's root entry, Media:1 and its MediaExternalLink:10.
        QCOMPARE(client->store().keys().size(), 3);
    }

    void storeThatCannotBeMadeLivesInMemory()
    {
        // A plain file named blocker stands where the store's directory would have to be, so the
        // store file cannot be created.
        QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be opened .* lives in memory")));
        auto client = makeClient(m_dir->filePath(QStringLiteral("blocker/graphqlClientStore.sqlite")));
        QVERIFY(client->store().inMemory());
        answerGraphQL(pageAnswer({media(1, 10)}));
        QVERIFY(ask(*client, CatalogueQueries::mediaPage(), kSearch));
        QVERIFY(ask(*client, CatalogueQueries::mediaPage(), kSearch));
        // The in-memory store still caches within this client: one request for two asks.
        QCOMPARE(m_server->seen().size(), 1);
    }

    void startUpPublishesTheClientOverTheDataDirectoryStore()
    {
        // openCatalogue publishes the client as GraphQLClient::instance over a store in the data
        // directory.
        openCatalogue();
        QVERIFY(GraphQLClient::instance());
        QVERIFY(catalogueStorePath().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        QVERIFY(catalogueStorePath().endsWith(QStringLiteral("/graphqlClientStore.sqlite")));
        answerGraphQL(pageAnswer({media(1, 10)}));
        const auto result = TestEnv::run(GraphQLClient::instance()->query(CatalogueQueries::mediaPage(), kSearch));
        QVERIFY(std::get<std::optional<QJsonObject>>(result));
        QVERIFY(QFileInfo::exists(catalogueStorePath()));
        // Deleting the published client clears the instance again.
        delete GraphQLClient::instance();
        QVERIFY(!GraphQLClient::instance());
    }

private:
    // garbage replaces the file with 8 KiB of x. pages overwrites the last 2048 bytes and bytes
    // 100 to 399, leaving the 100-byte SQLite header in place. foreign and newer each write a new
    // database instead: one with a records table of other columns, or one with user_version 7.
    void damageStore(const QString &damage)
    {
        if (damage == u"garbage") {
            TestEnv::writeFile(storePath(), QByteArray(8192, 'x'));
            return;
        }
        if (damage == u"pages") {
            QFile file(storePath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The file must be bigger than 4096 bytes so the two overwritten ranges do not
            // overlap.
            QVERIFY(file.size() > 4096);
            file.seek(file.size() - 2048);
            file.write(QByteArray(2048, '\xff'));
            file.seek(100);
            file.write(QByteArray(300, '\xee'));
            return;
        }
        // The old file is removed so the new database starts empty.
        QFile::remove(storePath());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
            db.setDatabaseName(storePath());
            QVERIFY(db.open());
            QSqlQuery query(db);
            if (damage == u"foreign")
                QVERIFY(query.exec(QStringLiteral("CREATE TABLE records (id INTEGER, name TEXT)")));
            else
                QVERIFY(query.exec(QStringLiteral("PRAGMA user_version=7")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    }
};

KETRA_TEST_MAIN(TestCatalogueClient)

#include "test_catalogue_client.moc"
