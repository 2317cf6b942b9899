/*
 * Checks the GraphQL documents the app sends to the catalogue service in two ways. One test makes
 * real requests through CatalogueClient against a LocalServer and captures each request body
 * exactly as sent. It pipes all the bodies, as one JSON array, into a Node graphql-js script that
 * validates them against a schema file. The script must report one empty fault list per request.
 * The other tests parse each document with the project's GraphQL parser, flatten its variables,
 * arguments and selections into strings with the helpers below, and compare them in order against
 * fixed lists.
 */
#include "account/account_documents.h"
#include "account/list_change.h"
#include "catalogue/catalogue_client.h"
#include "graphql/graphql.h"
#include "catalogue/queries.h"
#include "core/app_config.h"
#include "library/library_matcher.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace GraphQL;

namespace {
// Directory of the Node validation tool: graphql-js must be installed in its node_modules, and
// validate.js takes the schema path as an argument and reads request bodies from standard input.
const QString kToolDir = QStringLiteral(KETRA_SOURCE_DIR "/tests/tools/graphql-validate");

// Uses the schema named by KETRA_ANILIST_SCHEMA when that variable is set and non-empty, otherwise
// a schema file beside the source tree.
QString schemaPath()
{
    const QString fromEnv = qEnvironmentVariable("KETRA_ANILIST_SCHEMA");
    return fromEnv.isEmpty() ? QStringLiteral(KETRA_SOURCE_DIR "/../shared/anilist/schema.graphql") : fromEnv;
}

// A malformed literal or a non-object gives an empty object rather than an error, so a typo in
// test variables only shows up later as a mismatch.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Matches on the field name, not the alias, and returns the first hit; because a reference must be
// returned, a missing field aborts the whole test process through qFatal.
const Field &only(const std::vector<Field> &selections, const QString &name)
{
    for (const Field &field : selections) {
        if (field.name == name)
            return field;
    }
    qFatal("no field %s", qPrintable(name));
}

// Renders each variable definition as "name:Type", plus "=default" when one is declared, e.g.
// "sort:[MediaSort]=[POPULARITY_DESC, SCORE_DESC]"; declaration order is kept, so comparisons also
// check ordering.
QStringList variableNames(const Operation &operation)
{
    QStringList names;
    for (const VariableDefinition &definition : operation.variables)
        names.append(definition.name + u':' + print(definition.type)
                     + (definition.defaultValue ? u'=' + print(*definition.defaultValue) : QString()));
    return names;
}

// Values go through the parser's printer, so a variable reference comes out as "$name", e.g.
// "perPage:$size".
QStringList argumentsOf(const Field &field)
{
    QStringList arguments;
    for (const Argument &argument : field.arguments)
        arguments.append(argument.name + u':' + print(argument.value));
    return arguments;
}

// Covers one level only: a bare name, "alias:name" when aliased, and a comma-joined argument list
// in parentheses, e.g. "genre:genres" or "status(version:2)"; deeper levels are checked separately
// by checkMediaSubfields.
QStringList fieldsOf(const Field &field)
{
    QStringList fields;
    for (const Field &selection : field.selections) {
        QString text = selection.alias.isEmpty() ? selection.name : selection.alias + u':' + selection.name;
        if (!selection.arguments.empty())
            text += u'(' + argumentsOf(selection).join(u',') + u')';
        fields.append(text);
    }
    return fields;
}

// Uses response keys (the alias when set, otherwise the name) and ignores arguments.
QStringList namesOf(const Field &field)
{
    QStringList names;
    for (const Field &selection : field.selections)
        names.append(selection.responseKey());
    return names;
}

// Expected top-level media selection, in order; the page query uses it as is, and the airing
// schedule query uses it with one extra entry inserted.
const QStringList kMediaFields{"id", "countryOfOrigin", "idMal", "status(version:2)", "isAdult", "description",
                               "title", "bannerImage", "coverImage", "episodes", "season", "popularity", "favourites",
                               "averageScore", "format", "seasonYear", "genre:genres", "nextAiringEpisode",
                               "externalLinks", "siteUrl"};
}

class TestCatalogueQueries : public QObject
{
    Q_OBJECT

private slots:
    // Sends each document the way its caller would, then validates the captured bodies with
    // graphql-js; the test is skipped when node is not on the PATH, but a missing graphql-js
    // install or schema file makes it fail.
    void documentsAsSentFitTheSchema()
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            QSKIP("node is not installed, so the documents cannot be checked with graphql-js");
        QVERIFY2(QFileInfo::exists(kToolDir + QStringLiteral("/node_modules/graphql")),
                 "graphql-js is missing: run tools/setup-node-tools.sh");
        QVERIFY2(QFileInfo::exists(schemaPath()), qPrintable(QStringLiteral("no schema at ") + schemaPath()));

        // What each caller sends.
        static const QString libraryLookup = LibraryMatcher::document(3);
        // The pairs store the addresses of the document strings; the variable sets mirror
        // different callers, from a full filtered page request down to a search with only a sort.
        const QList<std::pair<const QString *, QJsonObject>> requests{
            {&CatalogueQueries::mediaPage(), json(R"({"type":"ANIME","size":20,"page":1,"isAdult":false,"sort":["TRENDING_DESC","POPULARITY_DESC"]})")},
            {&CatalogueQueries::mediaPage(), json(R"({"type":"ANIME","size":20,"page":2,"isAdult":true,"genres":["Action","Comedy"],"status":"RELEASING","sort":["SCORE_DESC"],"year":"2024%","season":"FALL"})")},
            {&CatalogueQueries::mediaPage(), json(R"({"page":1,"size":12,"type":"ANIME","format":"TV","season":"WINTER","sort":["TRENDING_DESC","SCORE_DESC"]})")},
            {&CatalogueQueries::mediaPage(), json(R"({"search":"abc","sort":["POPULARITY_DESC"]})")},
            {&CatalogueQueries::airingSchedule(), json(R"({"airingAt_greater":1700000000,"airingAt_lesser":1700259199})")},
            {&CatalogueQueries::mediaCharacters(), json(R"({"id":21})")},
            {&CatalogueQueries::mediaCharacters(), json(R"({"id":21,"page":3})")},
            {&CatalogueQueries::libraryMedia(), json(R"({"ids":[1,2,3],"size":50})")},
            {&libraryLookup, json(R"({"s0":"Copper Fox","s1":"Iron Meadow","s2":"Glass Garden Academy"})")},
        };
        // The account's documents, with the variables its requests and list changes make.
        const ListChange saveAll{21, 900001, false, QStringLiteral("CURRENT"), 7, 8.5, std::nullopt};
        // Leaves the optional members unset, so validation also covers the smaller variable set
        // that a partial change produces.
        const ListChange progressOnly{21, std::nullopt, false, std::nullopt, 4, std::nullopt, std::nullopt};
        const ListChange removal{21, 900001, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        // Account documents are sent through execute with NetworkOnly and a token; viewer takes no
        // variables, so its expected variables object is empty.
        const QList<std::pair<const QString *, QJsonObject>> accountRequests{
            {&AccountDocuments::viewer(), {}},
            {&AccountDocuments::mediaListCollection(), json(R"({"userId":5001,"chunk":2,"perChunk":500})")},
            {&AccountDocuments::mediaListEntry(), json(R"({"mediaId":21})")},
            {&AccountDocuments::saveMediaListEntry(), saveAll.variables()},
            {&AccountDocuments::saveMediaListEntry(), progressOnly.variables()},
            {&AccountDocuments::deleteMediaListEntry(), removal.variables()},
        };
        // The server answers every /graphql call with null data, so the client's "holds no data"
        // warning is expected once per request.
        LocalServer server;
        // Points the app configuration at the local server before the client is created.
        AppConfig::set(TestEnv::settingsFor(server.url()));
        server.answer(QStringLiteral("/graphql"), CannedAnswer{200, "application/json", R"({"data":null})"});
        QTemporaryDir dir;
        // The client's store file lives in a temporary directory that is removed when the test
        // ends.
        auto client = CatalogueClient::create(dir.filePath(QStringLiteral("store.sqlite")));
        QJsonArray sent;
        // Checks that the last captured body carries exactly the variables that were passed, with
        // nothing dropped or added, then keeps the whole body for validation.
        const auto sentLast = [&](const QJsonObject &variables) {
            const QJsonObject body = QJsonDocument::fromJson(server.seen().last().body).object();
            QCOMPARE(body.value(QStringLiteral("variables")).toObject(), variables);
            sent.append(body);
        };
        for (const auto &[document, variables] : requests) {
            // An ignoreMessage registration only covers one matching message, so it has to be
            // registered again before each request.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("holds no data")));
            TestEnv::run(client->query(*document, variables));
            sentLast(variables);
        }
        for (const auto &[document, variables] : accountRequests) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("holds no data")));
            TestEnv::run(client->execute(*document, variables, FetchPolicy::NetworkOnly, "token"));
            sentLast(variables);
        }
        // Each request must have reached the server exactly once.
        QCOMPARE(server.seen().size(), requests.size() + accountRequests.size());

        QProcess validator;
        validator.start(node, {kToolDir + QStringLiteral("/validate.js"), schemaPath()});
        QVERIFY(validator.waitForStarted());
        // The bodies go to the validator's standard input as one JSON array; closing the write
        // channel lets the script see the end of its input.
        validator.write(QJsonDocument(sent).toJson());
        validator.closeWriteChannel();
        // Allows up to a minute for node to start and finish validating.
        QVERIFY(validator.waitForFinished(60000));
        // A nonzero exit code means the tool itself failed, and its stderr becomes the failure
        // message.
        QVERIFY2(validator.exitCode() == 0, validator.readAllStandardError().constData());
        // The output is one array per request, in send order: requests first, then account
        // requests. Index i therefore names the i-th body sent, and an empty inner array means it
        // validated.
        const QJsonArray faults = QJsonDocument::fromJson(validator.readAllStandardOutput()).array();
        QCOMPARE(faults.size(), requests.size() + accountRequests.size());
        for (qsizetype i = 0; i < faults.size(); ++i)
            QVERIFY2(faults.at(i).toArray().isEmpty(), qPrintable(QStringLiteral("request %1: ").arg(i) + QJsonDocument(faults.at(i).toArray()).toJson()));
    }

    // Checks that the page query is anonymous, then compares, in order, its typed variables with
    // their defaults, the Page arguments, the Page's two selections, and the media arguments and
    // fields.
    void mediaPageHasItsDeclaredShape()
    {
        const ParseResult parsed = parse(CatalogueQueries::mediaPage());
        QVERIFY2(parsed.ok(), qPrintable(parsed.error));
        const Operation &operation = *parsed.document.operation();
        QVERIFY(operation.name.isEmpty());
        QCOMPARE(variableNames(operation),
                 (QStringList{"page:Int", "id:Int", "type:MediaType", "isAdult:Boolean", "search:String",
                              "format:[MediaFormat]", "status:MediaStatus", "size:Int", "countryOfOrigin:CountryCode",
                              "source:MediaSource", "season:MediaSeason", "seasonYear:Int", "year:String", "onList:Boolean",
                              "yearLesser:FuzzyDateInt", "yearGreater:FuzzyDateInt", "episodeLesser:Int", "episodeGreater:Int",
                              "durationLesser:Int", "durationGreater:Int", "chapterLesser:Int", "chapterGreater:Int",
                              "volumeLesser:Int", "volumeGreater:Int", "licensedBy:[String]", "isLicensed:Boolean",
                              "genres:[String]", "excludedGenres:[String]", "tags:[String]", "excludedTags:[String]",
                              "minimumTagRank:Int", "sort:[MediaSort]=[POPULARITY_DESC, SCORE_DESC]"}));
        // Exactly one root field, the Page.
        QCOMPARE(operation.selections.size(), size_t(1));
        const Field &page = operation.selections.front();
        QCOMPARE(argumentsOf(page), (QStringList{"page:$page", "perPage:$size"}));
        QCOMPARE(namesOf(page), (QStringList{"pageInfo", "media"}));
        QCOMPARE(fieldsOf(only(page.selections, "pageInfo")), (QStringList{"total", "perPage", "currentPage", "lastPage", "hasNextPage"}));
        const Field &media = only(page.selections, "media");
        // Each filter argument is bound to a variable, often under a different name, e.g.
        // format_in:$format or startDate_like:$year.
        QCOMPARE(argumentsOf(media),
                 (QStringList{"id:$id", "type:$type", "season:$season", "format_in:$format", "status:$status",
                              "countryOfOrigin:$countryOfOrigin", "source:$source", "search:$search", "onList:$onList",
                              "seasonYear:$seasonYear", "startDate_like:$year", "startDate_lesser:$yearLesser",
                              "startDate_greater:$yearGreater", "episodes_lesser:$episodeLesser",
                              "episodes_greater:$episodeGreater", "duration_lesser:$durationLesser",
                              "duration_greater:$durationGreater", "chapters_lesser:$chapterLesser",
                              "chapters_greater:$chapterGreater", "volumes_lesser:$volumeLesser",
                              "volumes_greater:$volumeGreater", "licensedBy_in:$licensedBy", "isLicensed:$isLicensed",
                              "genre_in:$genres", "genre_not_in:$excludedGenres", "tag_in:$tags", "tag_not_in:$excludedTags",
                              "minimumTagRank:$minimumTagRank", "sort:$sort", "isAdult:$isAdult"}));
        QCOMPARE(fieldsOf(media), kMediaFields);
        checkMediaSubfields(media);
    }

    void airingScheduleHasItsDeclaredShape()
    {
        const ParseResult parsed = parse(CatalogueQueries::airingSchedule());
        QVERIFY2(parsed.ok(), qPrintable(parsed.error));
        const Operation &operation = *parsed.document.operation();
        QCOMPARE(operation.name, QStringLiteral("AiringSchedule"));
        // filters and types are parallel lists: the i-th filter is declared with the i-th type and
        // bound to the argument of the same name, e.g. "id_in:[Int]" and "id_in:$id_in".
        const QStringList filters{"id", "mediaId", "episode", "airingAt", "notYetAired", "id_not", "id_in", "id_not_in",
                                  "mediaId_not", "mediaId_in", "mediaId_not_in", "episode_not", "episode_in",
                                  "episode_not_in", "episode_greater", "episode_lesser", "airingAt_greater",
                                  "airingAt_lesser", "sort"};
        const QStringList types{"Int", "Int", "Int", "Int", "Boolean", "Int", "[Int]", "[Int]", "Int", "[Int]", "[Int]",
                                "Int", "[Int]", "[Int]", "Int", "Int", "Int", "Int", "[AiringSort]"};
        // The two page variables come first and carry the defaults 1 and 50.
        QStringList variables{"page:Int=1", "perPage:Int=50"};
        QStringList bound;
        for (qsizetype i = 0; i < filters.size(); ++i) {
            variables.append(filters.at(i) + u':' + types.at(i));
            bound.append(filters.at(i) + QStringLiteral(":$") + filters.at(i));
        }
        QCOMPARE(variableNames(operation), variables);
        const Field &page = operation.selections.front();
        QCOMPARE(argumentsOf(page), (QStringList{"page:$page", "perPage:$perPage"}));
        QCOMPARE(namesOf(page), (QStringList{"pageInfo", "airingSchedules"}));
        const Field &schedules = only(page.selections, "airingSchedules");
        QCOMPARE(argumentsOf(schedules), bound);
        QCOMPARE(namesOf(schedules), (QStringList{"airingAt", "episode", "mediaId", "media"}));
        QStringList mediaFields = kMediaFields;
        // The schedule's media selection lists averageScore a second time, directly after
        // genre:genres and before nextAiringEpisode.
        mediaFields.insert(mediaFields.indexOf("genre:genres") + 1, QStringLiteral("averageScore"));
        QCOMPARE(fieldsOf(only(schedules.selections, "media")), mediaFields);
        checkMediaSubfields(only(schedules.selections, "media"));
    }

    // Compares the printed forms of both parsed documents, so spacing and layout are ignored while
    // field order, aliases and arguments must match exactly.
    void mediaCharactersHasItsDeclaredShape()
    {
        const ParseResult parsed = parse(CatalogueQueries::mediaCharacters());
        QVERIFY2(parsed.ok(), qPrintable(parsed.error));
        const ParseResult expected = parse(
            u"query media($id: Int, $page: Int = 1) { Media(id: $id) { id characters(page: $page, sort: [ROLE, RELEVANCE, ID]) "
            u"{ pageInfo { total perPage currentPage lastPage hasNextPage } edges { id role name "
            u"voiceActorRoles(sort: [RELEVANCE, ID]) { roleNotes dubGroup voiceActor { id name { userPreferred } "
            u"language: languageV2 image { large } } } node { id name { userPreferred } image { large } } } } } }");
        QCOMPARE(print(parsed.document), print(expected.document));
    }

private:
    // Checks the one-level subfields of the nested media objects that the page and schedule
    // queries share.
    static void checkMediaSubfields(const Field &media)
    {
        QCOMPARE(fieldsOf(only(media.selections, "title")), (QStringList{"userPreferred", "romaji", "english", "native"}));
        QCOMPARE(fieldsOf(only(media.selections, "coverImage")), (QStringList{"extraLarge", "large", "medium", "color"}));
        QCOMPARE(fieldsOf(only(media.selections, "nextAiringEpisode")), (QStringList{"airingAt", "timeUntilAiring", "episode"}));
        QCOMPARE(fieldsOf(only(media.selections, "externalLinks")), (QStringList{"id", "site", "url"}));
    }
};

KETRA_TEST_MAIN(TestCatalogueQueries)

#include "test_catalogue_queries.moc"
