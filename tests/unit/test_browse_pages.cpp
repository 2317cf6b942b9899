/*
 * Checks the season, home and search page states against a ketra-services process started once for
 * the run, whose request log shows exactly what each load sent. Before every test, init gives the
 * GraphQL client a new empty store, so answers come from the service and not from an earlier
 * test's cache, and clears the log. Tests that point AppConfig at an unreachable address restore
 * the service's settings before they end, as later tests share it. Paging tests follow the page
 * counter, hasMore and the request count until an empty page ends the list; search tests check
 * which of overlapping answers is kept.
 */
#include "catalogue/catalogue_client.h"
#include "core/analytics.h"
#include "core/app_config.h"
#include "core/event_bus.h"
#include "core/instances.h"
#include "pages/home_page_state.h"
#include "pages/search_page_state.h"
#include "pages/season_page_state.h"
#include "support/app_records.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using AppRecords::variablesOf;
using TestEnv::awaited;

namespace {
// Collects each record's id in model order, so whole lists can be compared.
QList<int> idsOf(const MediaListModel *model)
{
    QList<int> ids;
    for (const MediaRecordPtr &record : model->records())
        ids.append(record->value(QStringLiteral("id")).toInt());
    return ids;
}

// What a task threw, or an empty text when it ended.
QString thrownBy(QCoro::Task<bool> task)
{
    auto result = TestEnv::run(std::move(task));
    const auto *error = std::get_if<QString>(&result);
    return error ? *error : QString();
}
}

class TestBrowsePages : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServicesProcess> m_services;
    // Holds every numbered store file for the whole run; each fresh catalogue gets a new one.
    std::unique_ptr<QTemporaryDir> m_stores;
    std::unique_ptr<CatalogueClient> m_client;
    // Makes each store file name unique: store-1.sqlite, store-2.sqlite, and so on.
    int m_storeCount = 0;

    // A catalogue client over a new, empty store, so that nothing is answered from the cache.
    void freshCatalogue()
    {
        // The global instance is cleared before m_client is replaced, so it never points at the
        // client being destroyed.
        GraphQLClient::setInstance(nullptr);
        m_client = CatalogueClient::create(m_stores->filePath(QStringLiteral("store-%1.sqlite").arg(++m_storeCount)));
        GraphQLClient::setInstance(m_client.get());
        // Clearing the log makes catalogueRequests count only the current test's requests.
        m_services->clearLog();
    }

    [[nodiscard]] QList<QJsonObject> catalogueRequests() const { return m_services->requestsTo(QStringLiteral("/graphql")); }

private slots:
    void initTestCase()
    {
        m_services = std::make_unique<ServicesProcess>();
        QVERIFY2(m_services->isRunning(), "ketra-services did not start");
        // Instances::init runs only after the settings point at the service.
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
        Instances::init();
        m_stores = std::make_unique<QTemporaryDir>();
    }

    void init() { freshCatalogue(); }

    // The filter choices, made before a load, and the exact variables that load sends.
    void seasonRequestVariables_data()
    {
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QJsonObject>("expected");
        // Every season request carries these four variables; the rows add to them.
        const QJsonObject base{{"type", "ANIME"}, {"size", 20}, {"page", 1}, {"isAdult", false}};
        // Copies the base and adds or overwrites each key of extra.
        auto with = [&](QJsonObject extra) {
            QJsonObject out = base;
            for (auto it = extra.begin(); it != extra.end(); ++it)
                out.insert(it.key(), it.value());
            return out;
        };
        const QJsonArray defaultSort{"TRENDING_DESC", "POPULARITY_DESC"};
        QTest::newRow("first request") << QStringList() << with({{"sort", defaultSort}});
        QTest::newRow("year 2020") << QStringList{"year=2020"} << with({{"sort", defaultSort}, {"year", "2020%"}});
        QTest::newRow("one-element sort") << QStringList{"sort=POPULARITY_DESC"} << with({{"sort", QJsonArray{"POPULARITY_DESC"}}});
        QTest::newRow("genres in the order chosen") << QStringList{"genre=Action", "genre=Comedy"}
                                                    << with({{"sort", defaultSort}, {"genres", QJsonArray{"Action", "Comedy"}}});
        // Toggling a genre again removes it and keeps the others in the order they were chosen.
        QTest::newRow("a genre tapped again is removed") << QStringList{"genre=Action", "genre=Comedy", "genre=Action"}
                                                         << with({{"sort", defaultSort}, {"genres", QJsonArray{"Comedy"}}});
        QTest::newRow("no genre left sends no genres") << QStringList{"genre=Drama", "genre=Drama"} << with({{"sort", defaultSort}});
        // reset drops every choice including the default sort, so only the four base variables
        // remain.
        QTest::newRow("reset then apply") << QStringList{"genre=Action", "year=2021", "season=FALL", "status=FINISHED", "nsfw", "reset"}
                                          << base;
        QTest::newRow("NSFW") << QStringList{"nsfw"} << with({{"sort", defaultSort}, {"isAdult", true}});
        QTest::newRow("NSFW twice is off again") << QStringList{"nsfw", "nsfw"} << with({{"sort", defaultSort}});
        QTest::newRow("season and status") << QStringList{"season=WINTER", "status=RELEASING"}
                                           << with({{"sort", defaultSort}, {"season", "WINTER"}, {"status", "RELEASING"}});
    }

    void seasonRequestVariables()
    {
        QFETCH(QStringList, choices);
        QFETCH(QJsonObject, expected);
        SeasonPageState page;
        // Each choice is key=value; genre, nsfw and reset call their methods, and any other key is
        // set as a property by name, which must exist for setProperty to return true.
        for (const QString &choice : std::as_const(choices)) {
            const QString key = choice.section(QLatin1Char('='), 0, 0);
            const QString value = choice.section(QLatin1Char('='), 1);
            if (key == QLatin1String("genre"))
                page.toggleGenre(value);
            else if (key == QLatin1String("nsfw"))
                page.setIsAdult(!page.isAdult());
            else if (key == QLatin1String("reset"))
                page.reset();
            else
                QVERIFY(page.setProperty(key.toLatin1().constData(), value));
        }
        // One initData sends exactly one request with these variables and leaves the counter at 2,
        // ready for the next page.
        awaited(page.initData());
        const QList<QJsonObject> sent = catalogueRequests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(variablesOf(sent.first()), expected);
        QCOMPARE(page.page(), 2);
    }

    // A choice made with the panel closed is already in force for the next further page.
    void aChoiceAppliesToTheNextFurtherPage()
    {
        SeasonPageState page;
        awaited(page.initData());
        page.setSeason(QStringLiteral("SPRING"));
        QCOMPARE(catalogueRequests().size(), 1);  // choosing loads nothing
        // The next page, page 2, carries the season chosen after the first load.
        QVERIFY(awaited(page.loadData()));
        const QJsonObject second = variablesOf(catalogueRequests().last());
        QCOMPARE(second.value("season").toString(), QStringLiteral("SPRING"));
        QCOMPARE(second.value("page").toInt(), 2);
    }

    // Loads until hasMore turns false; sizes records how many records each page added, the first
    // entry being the first page.
    void seasonPagesUntilAnEmptyPage()
    {
        SeasonPageState page;
        awaited(page.initData());
        QList<int> sizes{page.model()->count()};
        QCOMPARE(sizes.first(), SeasonPageState::kPageSize);
        // The 40-page cap stops an endless loop; the check after the loop reports that case.
        while (page.hasMore() && sizes.size() < 40) {
            const int before = page.model()->count();
            QVERIFY(awaited(page.loadData()));  // answers true in every case
            sizes.append(page.model()->count() - before);
        }
        QVERIFY2(!page.hasMore(), "the pages never ended");
        QCOMPARE(sizes.last(), 0);
        // One request per page, the final empty page included.
        QCOMPARE(catalogueRequests().size(), sizes.size());
        const int shown = page.model()->count();
        QVERIFY(awaited(page.loadData()));  // after the empty page nothing is asked
        QCOMPARE(catalogueRequests().size(), sizes.size());
        QCOMPARE(page.model()->count(), shown);

        // The first page's ids are kept to show that a refresh brings back the same first page.
        const QList<int> firstPage = idsOf(page.model()).mid(0, SeasonPageState::kPageSize);
        awaited(page.initData());  // a refresh replaces the list with the first page
        QCOMPARE(page.model()->count(), SeasonPageState::kPageSize);
        QCOMPARE(idsOf(page.model()), firstPage);
        QVERIFY(page.hasMore());
        QCOMPARE(page.page(), 2);
    }

    // "Apply" while a further page is loading: that page's answer, arriving later, is dropped.
    void applyDropsTheOlderLoad()
    {
        SeasonPageState page;
        page.toggleGenre(QStringLiteral("Comedy"));
        awaited(page.initData());  // the Comedy page is stored: "Apply" will answer at once
        const QList<int> comedy = idsOf(page.model());
        QVERIFY(!comedy.isEmpty());
        // Reset and the default sort go back to the unfiltered list, loaded fresh from the
        // service.
        page.reset();
        page.setSort(SeasonPageState::kDefaultSort);
        awaited(page.initData());
        const int requestsBefore = catalogueRequests().size();

        // Not awaited yet: the request for page 2 is in flight while the filter changes.
        QCoro::Task<bool> older = page.loadData();  // page 2, off to the service
        page.toggleGenre(QStringLiteral("Comedy"));
        // apply reloads with Comedy, whose answer comes from the store and so lands before the
        // older page.
        page.apply();
        QVERIFY(TestEnv::waitFor([&] { return idsOf(page.model()) == comedy; }));
        // The older task still ends with true even though its records are discarded.
        QVERIFY(awaited(std::move(older)));
        // Waiting until the older request is logged ensures its answer has had its chance to
        // arrive.
        QVERIFY(TestEnv::waitFor([&] { return catalogueRequests().size() > requestsBefore; }));
        QCOMPARE(idsOf(page.model()), comedy);  // the older page did not land in the new list
        // Counter 2 comes from apply's first page; had the dropped page 2 been taken, it would be
        // 3.
        QCOMPARE(page.page(), 2);
    }

    void seasonWithoutAnswerFailsWithItsReason()
    {
        // Port 1 on the local host is not expected to answer, so the catalogue request fails.
        AppConfig::set(TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:1")));
        SeasonPageState page;
        // Wraps initData in a Task<bool> so thrownBy can run it and catch what it throws.
        auto refresh = [](SeasonPageState *p) -> QCoro::Task<bool> {
            co_await p->initData();
            co_return true;
        };
        // The thrown text is the reason shown to the user, and the list stays empty.
        QCOMPARE(thrownBy(refresh(&page)), QStringLiteral("Cannot reach AniList"));
        QCOMPARE(page.model()->count(), 0);
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
    }

    void yearsRunFromNowTo1971()
    {
        const QStringList years = SeasonPageState::years();
        QCOMPARE(years.first(), QString::number(QDate::currentDate().year()));
        QCOMPARE(years.last(), QStringLiteral("1971"));
        // Every year from the current one down to 1971 is listed, so for a current year Y there
        // are Y - 1970 entries.
        QCOMPARE(years.size(), QDate::currentDate().year() - 1970);
    }

    void homePagesUntilAnEmptyPage()
    {
        HomePageState page;
        QCOMPARE(page.model()->count(), 0);
        awaited(page.initData());
        QList<int> sizes{page.model()->count()};
        // The 20-page cap stops an endless loop.
        while (page.hasMore() && sizes.size() < 20) {
            const int before = page.model()->count();
            QVERIFY(awaited(page.loadData()));
            sizes.append(page.model()->count() - before);
        }
        QVERIFY(!page.hasMore());
        QCOMPARE(sizes.last(), 0);
        QCOMPARE(sizes.first(), 20);
        const QList<QJsonObject> recent = m_services->requestsTo(QStringLiteral("/enime/recent"));
        QCOMPARE(recent.size(), sizes.size());
        for (int i = 0; i < recent.size(); ++i)
            QCOMPARE(recent.at(i).value("query").toString(), QStringLiteral("page=%1&perPage=20&language=JP").arg(i + 1));
        // After the empty page a further load sends nothing.
        QVERIFY(awaited(page.loadData()));
        QCOMPARE(m_services->requestsTo(QStringLiteral("/enime/recent")).size(), recent.size());

        QVERIFY(page.model()->count() > 20);
        // A refresh replaces the accumulated list with the first 20 records.
        awaited(page.initData());
        QCOMPARE(page.model()->count(), 20);
    }

    // Answers of the recent releases that end the load with an error, or with an empty page.
    void homeAnswerShapes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");  // a part of the error view's text
        QTest::newRow("error status") << 500 << QByteArray("boom") << true << 0 << QStringLiteral("answered with an error");
        QTest::newRow("data is not a list") << 200 << QByteArray(R"({"data":{"a":1}})") << true << 0 << QStringLiteral("not a list");
        QTest::newRow("data as a number in a text") << 200 << QByteArray(R"({"data":"12"})") << true << 0 << QStringLiteral("not a list");
        QTest::newRow("a list instead of a page") << 200 << QByteArray("[1,2]") << true << 0 << QStringLiteral("no \"data\"");
        QTest::newRow("invalid UTF-8") << 200 << QByteArray("\xff\xfe{") << true << 0 << QStringLiteral("no \"data\"");
        // A null or missing data field counts as an empty page: no error, nothing shown, and
        // hasMore turns false.
        QTest::newRow("data is null") << 200 << QByteArray(R"({"data":null})") << false << 0 << QStringLiteral("");
        QTest::newRow("no data") << 200 << QByteArray("{}") << false << 0 << QStringLiteral("");
        QTest::newRow("two records") << 200 << QByteArray(R"({"data":[{"number":1},{"number":2}]})") << false << 2 << QStringLiteral("");
        // A null entry still counts as a record, so two cards appear.
        QTest::newRow("a null record becomes an empty card")
            << 200 << QByteArray(R"({"data":[null,{"number":"2"}]})") << false << 2 << QStringLiteral("");
        // Status 0 stands for an address that does not answer, -1 for no address configured at
        // all.
        QTest::newRow("service away") << 0 << QByteArray() << true << 0 << QStringLiteral("Cannot reach the episode service");
        QTest::newRow("service not configured") << -1 << QByteArray() << true << 0
                                                << QStringLiteral("No episode service is configured (setting \"enimeBaseUrl\")");
    }

    void homeAnswerShapes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, fails);
        QFETCH(int, count);
        QFETCH(QString, error);
        LocalServer enime;
        // Only a 200 answer is sent as JSON; other statuses come as plain text.
        enime.answer(QStringLiteral("/recent"), CannedAnswer{status, status == 200 ? "application/json" : "text/plain", body});
        QJsonObject settings = TestEnv::settingsFor(m_services->baseUrl());
        const QString away = QStringLiteral("http://127.0.0.1:1");
        // Status 0 maps to the unreachable address, a negative status to an empty url, any other
        // to the local server.
        settings.insert(QStringLiteral("enimeBaseUrl"), status == 0 ? away : status < 0 ? QString() : enime.url());
        AppConfig::set(settings);
        HomePageState page;
        auto refresh = [](HomePageState *p) -> QCoro::Task<bool> {
            co_await p->initData();
            co_return true;
        };
        const QString thrown = thrownBy(refresh(&page));
        // The settings are restored before the checks, so a failing check cannot leave later tests
        // on the local server.
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
        QCOMPARE(!thrown.isEmpty(), fails);
        QVERIFY2(thrown.contains(error), qPrintable(thrown));
        QCOMPARE(page.model()->count(), count);
        QCOMPARE(page.page(), fails ? 1 : 2);  // a failed load leaves the page where it was
        // hasMore turns false only after a successful load that returned no records; a failure
        // keeps it true.
        QCOMPARE(page.hasMore(), fails || count > 0);
    }

    void scrollToTopReachesOnlyItsTab_data()
    {
        // Rows: the tab's stack, and whether the home and season pages should scroll to the top.
        QTest::addColumn<int>("stack");
        QTest::addColumn<bool>("home");
        QTest::addColumn<bool>("season");
        QTest::newRow("home") << int(MainStack::Home) << true << false;
        // The Ugc stack reaches the season page; the Post stack reaches neither page.
        QTest::newRow("ugc") << int(MainStack::Ugc) << false << true;
        QTest::newRow("post") << int(MainStack::Post) << false << false;
    }

    void scrollToTopReachesOnlyItsTab()
    {
        QFETCH(int, stack);
        QFETCH(bool, home);
        QFETCH(bool, season);
        HomePageState homePage;
        SeasonPageState seasonPage;
        QSignalSpy homeTop(&homePage, &HomePageState::scrollToTopRequested);
        QSignalSpy seasonTop(&seasonPage, &SeasonPageState::scrollToTopRequested);
        Instances::eventBus()->fireMainButtonNavDoubleClickToTop(stack);
        QCOMPARE(homeTop.count(), 0);  // delivered in a later turn of the event loop
        // settle runs the event loop until the deferred deliveries are done.
        QVERIFY(TestEnv::settle());
        QCOMPARE(homeTop.count(), home ? 1 : 0);
        QCOMPARE(seasonTop.count(), season ? 1 : 0);
    }

    // An empty submit marks results as present without loading or sending a request, and still
    // logs a search with an empty term.
    void emptySearchSendsNothingAndIsLogged()
    {
        SearchPageState page;
        QVERIFY(!page.hasResults());
        page.submit(QString());
        QVERIFY(page.hasResults());
        QVERIFY(!page.nothingFound());
        QVERIFY(!page.loading());
        QCOMPARE(page.model()->count(), 0);
        QCOMPARE(m_services->requestsBeforeMark(QStringLiteral("/graphql")).size(), 0);
        QCOMPARE(AppRecords::analytics(QStringLiteral("search"), QStringLiteral("term")).last(), QString());
    }

    void searchSendsTextAndSortOnly()
    {
        SearchPageState page;
        page.submit(QStringLiteral("a"));
        // loading turns true inside submit, before any answer exists.
        QVERIFY(page.loading());
        QVERIFY(TestEnv::waitFor([&] { return !page.loading(); }));
        QCOMPARE(catalogueRequests().size(), 1);
        // Only the text and the popularity sort are sent, none of the season page's filters.
        QCOMPARE(variablesOf(catalogueRequests().first()),
                 QJsonObject({{"search", "a"}, {"sort", QJsonArray{"POPULARITY_DESC"}}}));
        QVERIFY(page.model()->count() > 1);
        QCOMPARE(AppRecords::analytics(QStringLiteral("search"), QStringLiteral("term")).last(), QStringLiteral("a"));
        // Starting from the largest int lets the first record always pass.
        int previous = std::numeric_limits<int>::max();
        for (const MediaRecordPtr &record : page.model()->records()) {  // most popular first
            const int popularity = record->value(QStringLiteral("popularity")).toInt();
            QVERIFY(popularity <= previous);
            previous = popularity;
        }
    }

    void nothingFoundThenResults()
    {
        SearchPageState page;
        // A search with no match sets nothingFound; a later matching search clears it again.
        page.submit(QStringLiteral("qqqzzzxxx no such title"));
        QVERIFY(TestEnv::waitFor([&] { return !page.loading(); }));
        QVERIFY(page.nothingFound());
        page.submit(QStringLiteral("a"));
        QVERIFY(TestEnv::waitFor([&] { return !page.loading(); }));
        QVERIFY(!page.nothingFound());
        QVERIFY(page.model()->count() > 0);
    }

    // Without the service the search says so instead of "nothing found"; Retry sends it again.
    void searchWithoutServiceSaysSoAndRetries()
    {
        AppConfig::set(TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:1")));
        SearchPageState page;
        page.submit(QStringLiteral("retry me"));
        QVERIFY(TestEnv::waitFor([&] { return !page.loading(); }));
        // failure holds the reason, and nothingFound stays false, so the view shows the error and
        // not an empty result.
        QCOMPARE(page.failure(), QStringLiteral("Cannot reach AniList"));
        QVERIFY(!page.nothingFound());
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
        // retry sends the last submitted text again, now to the restored service.
        page.retry();
        QVERIFY(TestEnv::waitFor([&] { return !page.loading(); }));
        QCOMPARE(page.failure(), QString());
        QCOMPARE(page.search(), QStringLiteral("retry me"));
    }

    // A newer submit answered from the store arrives before an older one from the service: the
    // older answer must not replace the newer results, and loading ends with the newer answer.
    void aLateOlderAnswerIsDropped()
    {
        SearchPageState page;
        // This first search fills the store, so the third submit can be answered without the
        // service.
        page.submit(QStringLiteral("e"));
        QVERIFY(TestEnv::waitFor([&] { return !page.loading(); }));
        const QList<int> newer = idsOf(page.model());
        page.submit(QStringLiteral("qqqzzzxxx no such title"));  // from the service
        QVERIFY(page.loading());
        page.submit(QStringLiteral("e"));  // from the store
        QVERIFY(TestEnv::waitFor([&] { return !page.loading(); }));
        QCOMPARE(idsOf(page.model()), newer);
        // The older request still reaches the service; waiting for its log entry and 100 ms more
        // lets its answer arrive and be ignored.
        QVERIFY(TestEnv::waitFor([&] { return catalogueRequests().size() == 2; }));
        QTest::qWait(100);  // the older answer has come and gone
        QCOMPARE(idsOf(page.model()), newer);
        QVERIFY(!page.nothingFound());
    }

    // Two submits to the service: loading stays on until the answer to the second.
    void loadingLastsUntilTheLatestAnswer()
    {
        SearchPageState page;
        // Each entry records whether loading was on and whether the model had records when the
        // state changed.
        QList<std::pair<bool, QString>> seen;  // (loading, search) at each change
        connect(&page, &SearchPageState::stateChanged, &page, [&] {
            seen.append({page.loading(), page.model()->count() > 0 ? QStringLiteral("results") : QStringLiteral("none")});
        });
        page.submit(QStringLiteral("o"));
        page.submit(QStringLiteral("i"));
        QVERIFY(TestEnv::waitFor([&] { return !page.loading(); }));
        QVERIFY(TestEnv::waitFor([&] { return catalogueRequests().size() == 2; }));
        QTest::qWait(100);
        // Exactly one change is seen with loading off: the end of the second search, so the first
        // answer ended nothing.
        QCOMPARE(seen.count({false, QStringLiteral("results")}) + seen.count({false, QStringLiteral("none")}), 1);
        QVERIFY(!seen.last().first);
        QCOMPARE(page.search(), QStringLiteral("i"));
    }

    void cleanupTestCase()
    {
        // The global instance is cleared before the client is destroyed, and the service process
        // is stopped last.
        GraphQLClient::setInstance(nullptr);
        m_client.reset();
        m_services.reset();
    }
};

KETRA_TEST_MAIN(TestBrowsePages)

#include "test_browse_pages.moc"
