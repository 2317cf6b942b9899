/*
 * Tests the anime detail page state, the characters pager and the layout rules the page uses. One
 * ketra-services process serves the whole run. findRecords asks it, once and directly over HTTP,
 * for one demo record whose characters fill several pages and one whose characters fit on a single
 * page. init gives each test a new store and client, so every characters query reaches the
 * services and is logged. One test points AppConfig at a failing LocalServer for a single fetch,
 * then points it back at the services.
 */
#include "catalogue/catalogue_client.h"
#include "catalogue/queries.h"
#include "core/analytics.h"
#include "core/app_config.h"
#include "core/instances.h"
#include "core/map_indexed.h"
#include "core/media_fields.h"
#include "core/theme_state.h"
#include "core/toast.h"
#include "pages/anime_detail_page_state.h"
#include "support/services_http.h"
#include "support/app_records.h"
#include "support/local_server.h"
#include "support/model_rows.h"
#include "support/test_env.h"
#include "support/test_main.h"
#include "widgets/card_grid_rule.h"
#include "widgets/waterfall_layout.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The detail page's state against ketra-services: facts, header progress, the characters pager
// with what it sends, validation of the record, and the masonry's column rule.

using AppRecords::screenNames;
using AppRecords::variablesOf;
using TestEnv::awaited;

namespace {
// Collects the "value" role of each facts row, in row order.
QStringList factValues(const AnimeDetailPageState &state)
{
    QStringList values;
    for (const QVariantMap &row : rowsOf(state.facts()))
        values.append(row.value(QStringLiteral("value")).toString());
    return values;
}
}

class TestAnimeDetail : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServicesProcess> m_services;
    // Kept as a member, so the directory and all of its stores last until the test object is
    // destroyed.
    QTemporaryDir m_stores;
    std::unique_ptr<CatalogueClient> m_client;
    int m_storeCount = 0;
    QJsonObject m_paged;   // a catalogue record whose characters fill more than one page
    QJsonObject m_single;  // a catalogue record whose characters fit on one page

    // A client over a new store, so that every query reaches the services.
    void freshCatalogue()
    {
        // The global is cleared before the assignment destroys the old client, so it never points
        // at a freed client.
        GraphQLClient::setInstance(nullptr);
        m_client = CatalogueClient::create(m_stores.filePath(QStringLiteral("store-%1.sqlite").arg(++m_storeCount)));
        GraphQLClient::setInstance(m_client.get());
        m_services->clearLog();
    }

    [[nodiscard]] QList<QJsonObject> catalogueRequests() const { return m_services->requestsTo(QStringLiteral("/graphql")); }

    // Records of the demo catalogue with one characters page and with several.
    void findRecords()
    {
        // Goes around the client and asks the services directly. It takes the first 50 anime by
        // ID, then asks for page 1 of each one's characters to read pageInfo. This makes one
        // request per medium.
        ServicesHttp http(m_services->baseUrl());
        const QJsonArray media = http.query(CatalogueQueries::mediaPage(),
                                            {{"page", 1}, {"size", 50}, {"type", "ANIME"}, {"sort", QJsonArray{"ID"}}})
                                     .object()[u"data"][u"Page"][u"media"]
                                     .toArray();
        for (const QJsonValue &entry : media) {
            const QJsonObject info = http.query(CatalogueQueries::mediaCharacters(), {{"id", entry[u"id"]}, {"page", 1}})
                                         .object()[u"data"][u"Media"][u"characters"][u"pageInfo"]
                                         .toObject();
            const int lastPage = info.value(QStringLiteral("lastPage")).toInt();
            // Only the first match is kept. A single-page record must also have at least one
            // character, so that its page has tiles to show.
            if (lastPage >= 2 && m_paged.isEmpty())
                m_paged = entry.toObject();
            if (lastPage == 1 && info.value(QStringLiteral("total")).toInt() > 0 && m_single.isEmpty())
                m_single = entry.toObject();
        }
    }

private slots:
    void initTestCase()
    {
        m_services = std::make_unique<ServicesProcess>();
        QVERIFY2(m_services->isRunning(), "ketra-services did not start");
        // Unlike the airing schedule test, the configuration is set once here. The failing-server
        // test changes it and then sets it back.
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
        Instances::init();
        findRecords();
        // If no record with several pages exists in the demo catalogue, the whole run stops,
        // because the pager tests depend on one.
        QVERIFY2(!m_paged.isEmpty(), "no title with several characters pages in the demo catalogue");
        QVERIFY(!m_single.isEmpty());
    }

    void init() { freshCatalogue(); }

    // The index is passed before the element and starts at 0. An empty input gives an empty
    // output.
    void mapIndexedCountsFromZero()
    {
        const QStringList letters{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        const QStringList out = mapIndexed(letters, [](qsizetype i, const QString &s) { return s + QString::number(i); });
        QCOMPARE(out, (QStringList{"a0", "b1", "c2"}));
        QVERIFY(mapIndexed(QStringList(), [](qsizetype, const QString &s) { return s; }).isEmpty());
    }

    void factsOfACatalogueRecord()
    {
        const MediaRecordPtr record = MediaRecord::create(m_paged);
        AnimeDetailPageState state;
        state.setRecord(record.data());
        const QList<QVariantMap> facts = rowsOf(state.facts());
        // The seven facts always come in this fixed label order.
        QCOMPARE(facts.size(), 7);
        QStringList labels;
        for (const QVariantMap &row : facts)
            labels.append(row.value(QStringLiteral("label")).toString());
        QCOMPARE(labels, (QStringList{"Anilist", "SeasonYear", "Episodes", "CountryOfOrigin", "Native", "UserPreferred", "English"}));
        const QJsonObject title = m_paged[u"title"].toObject();
        // Builds the expected text the way the page shows facts: numbers as whole numbers, null as
        // "null", and anything else as its string.
        auto textOf = [](const QJsonValue &v) { return v.isDouble() ? QString::number(v.toInt()) : v.isNull() ? QStringLiteral("null") : v.toString(); };
        QCOMPARE(factValues(state), (QStringList{m_paged[u"siteUrl"].toString(), textOf(m_paged[u"seasonYear"]),
                                                 textOf(m_paged[u"episodes"]), textOf(m_paged[u"countryOfOrigin"]),
                                                 textOf(title[u"native"]), textOf(title[u"userPreferred"]),
                                                 textOf(title[u"english"])}));
        // The demo catalogue's site URLs point back at the services.
        QVERIFY(state.siteUrl().startsWith(m_services->baseUrl()));
        // Only the AniList row is a link; no gap after the last row.
        QVERIFY(facts.first().value(QStringLiteral("link")).toBool());
        QVERIFY(!facts.at(1).value(QStringLiteral("link")).toBool());
        QVERIFY(facts.last().value(QStringLiteral("last")).toBool());
        QVERIFY(!facts.first().value(QStringLiteral("last")).toBool());
        QCOMPARE(state.title(), getEnimeTitle(m_paged));
        QCOMPARE(state.cover(), m_paged[u"coverImage"][u"large"].toString());
    }

    void factTexts_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QStringList>("values");
        const QJsonObject names{{"native", "ナミ"}, {"userPreferred", "Nami"}, {"english", QJsonValue::Null}};
        // A record that has only a title object and a status still passes validation, and each of
        // its seven missing facts shows "null".
        QTest::newRow("missing facts show null")
            << QJsonObject{{"title", QJsonObject()}, {"status", "FINISHED"}}
            << QStringList{"null", "null", "null", "null", "null", "null", "null"};
        // A null episode count and a null English title both show "null", while 2021 is shown
        // without decimals.
        QTest::newRow("numbers as whole numbers, null kept")
            << QJsonObject{{"title", names}, {"status", "RELEASING"}, {"siteUrl", "http://127.0.0.1/anime/1"},
                           {"seasonYear", 2021}, {"episodes", QJsonValue::Null}, {"countryOfOrigin", "JP"}}
            << QStringList{"http://127.0.0.1/anime/1", "2021", "null", "JP", "ナミ", "Nami", "null"};
    }

    void factTexts()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QStringList, values);
        const MediaRecordPtr handle = MediaRecord::create(record);
        AnimeDetailPageState state;
        state.setRecord(handle.data());
        QCOMPARE(state.buildError(), QString());
        QCOMPARE(factValues(state), values);
    }

    // The description is kept as raw HTML text. The same state then takes a record without links
    // or a description, which clears both.
    void linksAndIntro()
    {
        const QJsonArray externalLinks{QJsonObject{{"site", "Official Site"}, {"url", "http://127.0.0.1/a"}},
                                       QJsonObject{{"site", "Stream"}, {"url", "http://127.0.0.1/b"}}};
        const MediaRecordPtr with = MediaRecord::create(
            {{"title", QJsonObject()}, {"status", "FINISHED"}, {"externalLinks", externalLinks}, {"description", "<b>Hi</b>"}});
        AnimeDetailPageState state;
        state.setRecord(with.data());
        QVERIFY(state.hasLinks());
        const QList<QVariantMap> links = rowsOf(state.links());
        QCOMPARE(links.size(), 2);
        QCOMPARE(links.at(1).value(QStringLiteral("site")).toString(), QStringLiteral("Stream"));
        QCOMPARE(links.at(1).value(QStringLiteral("url")).toString(), QStringLiteral("http://127.0.0.1/b"));
        QVERIFY(links.at(1).value(QStringLiteral("last")).toBool());
        QCOMPARE(state.description(), QStringLiteral("<b>Hi</b>"));

        const MediaRecordPtr without = MediaRecord::create({{"title", QJsonObject()}, {"status", "FINISHED"}});
        state.setRecord(without.data());
        QVERIFY(!state.hasLinks());
        QCOMPARE(state.links()->count(), 0);
        QCOMPARE(state.description(), QString());
    }

    // New rows change a model in place: changed rows report dataChanged, rows past the old end
    // are inserted and surplus ones removed; the model is never reset, so delegates stay.
    void rowsChangeInPlace_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        // Only rows whose content or "last" flag changes report dataChanged. When the list grows
        // from a,b to a,b,c,d, row 1 loses "last" and rows 2 and 3 are inserted. When it shrinks
        // from a,b,c to a,b, row 1 gains "last" and row 2 is removed.
        QTest::newRow("same rows: nothing") << QStringList{"a", "b"} << QStringList{"a", "b"} << QList<int>{} << 0 << 0;
        QTest::newRow("one row differs") << QStringList{"a", "b", "c"} << QStringList{"a", "x", "c"} << QList<int>{1} << 0 << 0;
        QTest::newRow("longer: the old last row changes too")
            << QStringList{"a", "b"} << QStringList{"a", "b", "c", "d"} << QList<int>{1} << 2 << 0;
        QTest::newRow("shorter") << QStringList{"a", "b", "c"} << QStringList{"a", "b"} << QList<int>{1} << 0 << 1;
        // When the list grows from nothing or shrinks to nothing, there is no common row left to
        // change, so only an insert or a remove is reported.
        QTest::newRow("from none") << QStringList{} << QStringList{"a"} << QList<int>{} << 1 << 0;
        QTest::newRow("to none") << QStringList{"a", "b"} << QStringList{} << QList<int>{} << 0 << 2;
    }

    void rowsChangeInPlace()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QList<int>, changed);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        auto linksOf = [](const QStringList &sites) {
            QJsonArray links;
            for (const QString &site : sites)
                links.append(QJsonObject{{"site", site}, {"url", "http://127.0.0.1/" + site}});
            return MediaRecord::create({{"title", QJsonObject()}, {"status", "FINISHED"}, {"externalLinks", links}});
        };
        const MediaRecordPtr first = linksOf(before);
        const MediaRecordPtr second = linksOf(after);
        AnimeDetailPageState state;
        state.setRecord(first.data());
        DetailLinksModel *model = state.links();
        // The spies are attached after the first record, so only the change to the second record
        // is counted.
        QSignalSpy dataChanged(model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        state.setRecord(second.data());
        QList<int> changedRows;
        // Each dataChanged signal is taken as covering one row: only its first argument, the
        // top-left index, is read.
        for (const QList<QVariant> &signal : dataChanged)
            changedRows.append(signal.first().toModelIndex().row());
        QCOMPARE(changedRows, changed);
        // rowsInserted and rowsRemoved carry (parent, first, last), so the count is last - first +
        // 1. Only the first signal of each kind is read.
        QCOMPARE(inserts.isEmpty() ? 0 : inserts.first().at(2).toInt() - inserts.first().at(1).toInt() + 1, inserted);
        QCOMPARE(removals.isEmpty() ? 0 : removals.first().at(2).toInt() - removals.first().at(1).toInt() + 1, removed);
        QCOMPARE(resets.count(), 0);
        QStringList sites;
        for (const QVariantMap &row : rowsOf(model))
            sites.append(row.value(QStringLiteral("site")).toString());
        QCOMPARE(sites, after);
    }

    void headerProgress_data()
    {
        QTest::addColumn<QList<qreal>>("offsets");
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<qreal>("fill");
        QTest::addColumn<bool>("blur");
        // progress is offset/96, capped at 1. fill is 0.87 × progress once the offset reaches 20,
        // and 0 below that. Blur starts at an offset of 10. A negative offset leaves the previous
        // values in place: 48 followed by -30 keeps 0.5.
        QTest::newRow("at rest") << QList<qreal>{0} << 0.0 << 0.0 << false;
        QTest::newRow("offset 48") << QList<qreal>{48} << 0.5 << 0.87 * 0.5 << true;
        QTest::newRow("offset 10: faint title, no fill") << QList<qreal>{10} << 10.0 / 96 << 0.0 << true;
        QTest::newRow("offset 9: no blur yet") << QList<qreal>{9} << 9.0 / 96 << 0.0 << false;
        QTest::newRow("offset 19: still no fill") << QList<qreal>{19} << 19.0 / 96 << 0.0 << true;
        QTest::newRow("offset 20: fill starts") << QList<qreal>{20} << 20.0 / 96 << 0.87 * 20 / 96 << true;
        QTest::newRow("offset 96") << QList<qreal>{96} << 1.0 << 0.87 << true;
        QTest::newRow("beyond 96 stays full") << QList<qreal>{500} << 1.0 << 0.87 << true;
        QTest::newRow("overscroll keeps the value") << QList<qreal>{48, -30} << 0.5 << 0.87 * 0.5 << true;
        QTest::newRow("overscroll at rest") << QList<qreal>{-30} << 0.0 << 0.0 << false;
        QTest::newRow("back to the top") << QList<qreal>{96, 0} << 0.0 << 0.0 << false;
    }

    void headerProgress()
    {
        QFETCH(QList<qreal>, offsets);
        QFETCH(qreal, progress);
        QFETCH(qreal, fill);
        QFETCH(bool, blur);
        AnimeDetailPageState state;
        // Offsets are applied in order, so a row can show how an offset depends on the one before
        // it.
        for (qreal offset : offsets)
            state.scrolled(offset);
        QVERIFY(qAbs(state.progress() - progress) < 1e-9);
        QVERIFY(qAbs(state.headerFillOpacity() - fill) < 1e-9);
        QCOMPARE(state.headerBlur(), blur);
        // QColor keeps alpha as an integer channel, so its alphaF only comes close to the
        // fraction.
        QVERIFY(qAbs(state.headerFill().alphaF() - fill) < 0.01);
    }

    // The buttons go from the theme's background colour to the page background colour.
    void headerButtonFill()
    {
        // At rest the buttons have the theme background, and at 96 the page background. At 48 the
        // red channel sits halfway between the two; only red is checked.
        const ThemeState *theme = ThemeState::instance();
        AnimeDetailPageState state;
        QCOMPARE(state.buttonFill().rgba(), theme->background().rgba());
        state.scrolled(96);
        QCOMPARE(state.buttonFill().rgba(), theme->pageBackground().rgba());
        state.scrolled(48);
        const QColor half = state.buttonFill();
        QVERIFY(qAbs(half.redF() - (theme->background().redF() + theme->pageBackground().redF()) / 2) < 0.01);
    }

    void validation_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("fault");
        // title must be an object and status must be a string. A missing or null value fails too,
        // and the fault names the key in quotes.
        QTest::newRow("AniList shape") << QJsonObject{{"title", QJsonObject()}, {"status", "FINISHED"}} << QString();
        QTest::newRow("title as text") << QJsonObject{{"title", "Nami"}, {"status", "FINISHED"}} << QStringLiteral("\"title\"");
        QTest::newRow("title null") << QJsonObject{{"title", QJsonValue::Null}, {"status", "FINISHED"}} << QStringLiteral("\"title\"");
        QTest::newRow("no title") << QJsonObject{{"status", "FINISHED"}} << QStringLiteral("\"title\"");
        QTest::newRow("status as number") << QJsonObject{{"title", QJsonObject()}, {"status", 3}} << QStringLiteral("\"status\"");
        QTest::newRow("no status") << QJsonObject{{"title", QJsonObject()}} << QStringLiteral("\"status\"");
    }

    // A page without a record, or with no MediaRecord handle, is not built and asks for nothing.
    void noRecord()
    {
        // With no record at all, or with a QObject that is not a MediaRecord, the page reports the
        // same kNoRecord error. componentComplete then sends nothing.
        AnimeDetailPageState state;
        QCOMPARE(state.buildError(), AnimeDetailPageState::kNoRecord);
        QObject notARecord;
        state.setRecord(&notARecord);
        QCOMPARE(state.buildError(), AnimeDetailPageState::kNoRecord);
        state.componentComplete();
        QVERIFY(m_services->requestsBeforeMark(QStringLiteral("/graphql")).isEmpty());
    }

    // A record the page cannot show gives a build error and asks nothing of the catalogue.
    void validation()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, fault);
        const MediaRecordPtr handle = MediaRecord::create(record);
        AnimeDetailPageState state;
        state.setRecord(handle.data());
        if (fault.isEmpty()) {
            QCOMPARE(state.buildError(), QString());
            return;
        }
        // The error message names the faulty key, and a non-empty build stack comes with it.
        QVERIFY2(state.buildError().contains(fault), qPrintable(state.buildError()));
        QVERIFY(!state.buildStack().isEmpty());
        state.componentComplete();
        QVERIFY(m_services->requestsBeforeMark(QStringLiteral("/graphql")).isEmpty());
        QVERIFY(!state.hasCharacters());
    }

    // componentComplete fetches characters page 1 by itself. The single request carries only the
    // id and the page.
    void createdStateFetchesTheFirstPage()
    {
        const MediaRecordPtr record = MediaRecord::create(m_single);
        AnimeDetailPageState state;
        state.setRecord(record.data());
        state.componentComplete();
        QVERIFY(TestEnv::waitFor([&] { return state.hasCharacters(); }));
        QCOMPARE(catalogueRequests().size(), 1);
        QCOMPARE(variablesOf(catalogueRequests().first()), (QJsonObject{{"id", m_single[u"id"]}, {"page", 1}}));
        QCOMPARE(state.currentPage(), 1);
        QVERIFY(!state.previousEnabled());
        QVERIFY(!state.hasNextPage());
        QVERIFY(state.characterTiles()->count() > 0);
        // A single page: both arrows send nothing.
        m_services->clearLog();
        // With only one page, neither arrow changes the page or sends a request.
        state.previousPage();
        state.nextPage();
        QVERIFY(m_services->requestsBeforeMark(QStringLiteral("/graphql")).isEmpty());
        QCOMPARE(state.currentPage(), 1);
    }

    // Through the pages with the arrows: each request names the page, the shown page stays until
    // its answer, and the arrows at either end send nothing.
    void pagerWalksThePages()
    {
        const MediaRecordPtr record = MediaRecord::create(m_paged);
        AnimeDetailPageState state;
        state.setRecord(record.data());
        // Page 1 is fetched directly and awaited, so the loop starts from a loaded first page.
        awaited(state.fetchCharacters());
        QCOMPARE(state.currentPage(), 1);
        QVERIFY(!state.previousEnabled());
        QVERIFY(state.hasNextPage());

        m_services->clearLog();
        state.previousPage();
        QVERIFY(m_services->requestsBeforeMark(QStringLiteral("/graphql")).isEmpty());

        int page = 1;
        QStringList seenNames;
        while (state.hasNextPage()) {
            const QList<QVariantMap> before = rowsOf(state.characterTiles());
            m_services->clearLog();
            state.nextPage();
            // After nextPage, the shown page and its tiles stay the same until the answer arrives.
            QCOMPARE(state.currentPage(), page);  // still the shown page
            QCOMPARE(rowsOf(state.characterTiles()), before);
            QVERIFY(TestEnv::waitFor([&] { return state.currentPage() == page + 1; }));
            ++page;
            QCOMPARE(catalogueRequests().size(), 1);
            QCOMPARE(variablesOf(catalogueRequests().first()), (QJsonObject{{"id", m_paged[u"id"]}, {"page", page}}));
            QVERIFY(state.previousEnabled());
            // A first tile name not seen on an earlier page shows that the answer is really a new
            // page.
            const QString first = state.characterTiles()->at(0).name;
            QVERIFY2(!seenNames.contains(first), "a new page shows other characters");
            seenNames.append(first);
            // Caps the walk, so a hasNextPage that never turns false ends the test instead of
            // looping forever.
            QVERIFY(page < 10);
        }
        QVERIFY(page >= 2);
        m_services->clearLog();
        // On the last page the next arrow sends nothing and the page stays where it is.
        state.nextPage();
        QVERIFY(m_services->requestsBeforeMark(QStringLiteral("/graphql")).isEmpty());
        QCOMPARE(state.currentPage(), page);

        state.previousPage();
        QVERIFY(TestEnv::waitFor([&] { return state.currentPage() == page - 1; }));
        QVERIFY(state.hasNextPage());
    }

    // A later answer without data removes the page that an earlier one filled and says so; the
    // error view's retry asks again for the failed page, from the service that works again.
    void answerWithoutDataClearsTheSection_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // A 500 status and a 200 answer whose Media is null both count as an answer without data.
        QTest::newRow("service error") << 500 << QByteArray("{}");
        QTest::newRow("errors in the answer") << 200 << QByteArray(R"({"errors":[{"message":"Not Found.","status":404}],"data":{"Media":null}})");
    }

    void answerWithoutDataClearsTheSection()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const MediaRecordPtr record = MediaRecord::create(m_paged);
        AnimeDetailPageState state;
        state.setRecord(record.data());
        awaited(state.fetchCharacters());
        QVERIFY(state.hasCharacters());

        LocalServer failing;
        failing.answer(QStringLiteral("/graphql"), CannedAnswer{status, "application/json", body});
        // Only the configuration is switched; the client stays the same, and the single request
        // the failing server sees shows that page 2 was asked of it.
        AppConfig::set(TestEnv::settingsFor(failing.url()));
        awaited(state.fetchCharacters(2));
        // The services address is restored before the retry, so the retry goes back to a working
        // service.
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
        QCOMPARE(failing.seen().size(), 1);
        QVERIFY(!state.hasCharacters());
        QVERIFY(!state.characters());
        QCOMPARE(state.characterTiles()->count(), 0);
        QVERIFY(!state.previousEnabled());
        QVERIFY(!state.hasNextPage());
        // Page 1's tiles and both arrows are cleared, and the same message as a failed load is
        // shown.
        QCOMPARE(state.charactersError(), QStringLiteral("Cannot reach AniList"));

        state.retryCharacters();
        QVERIFY(TestEnv::waitFor([&] { return state.hasCharacters(); }));
        // The retry asks again for the failed page 2, not page 1, and the failing server sees no
        // second request.
        QCOMPARE(state.currentPage(), 2);
        QVERIFY(state.charactersError().isEmpty());
        QVERIFY(state.characterTiles()->count() > 0);
        QCOMPARE(failing.seen().size(), 1);
    }

    void characterTiles_data()
    {
        QTest::addColumn<QJsonObject>("edge");
        QTest::addColumn<bool>("hasVoice");
        QTest::addColumn<QString>("voiceName");
        const QJsonObject node{{"name", QJsonObject{{"userPreferred", "Nami Arata"}}},
                               {"image", QJsonObject{{"large", "http://127.0.0.1/c.png"}}}};
        const QJsonObject actor{{"name", QJsonObject{{"userPreferred", "Aoi Kase"}}},
                                {"language", "Japanese"},
                                {"image", QJsonObject{{"large", "http://127.0.0.1/v.png"}}}};
        const QJsonObject second{{"name", QJsonObject{{"userPreferred", "Second"}}}};
        // Only the first voice actor role fills the right half of the tile. An empty list and a
        // missing key both leave hasVoice false and the voice name empty.
        QTest::newRow("first voice actor only")
            << QJsonObject{{"role", "MAIN"}, {"node", node},
                           {"voiceActorRoles", QJsonArray{QJsonObject{{"voiceActor", actor}}, QJsonObject{{"voiceActor", second}}}}}
            << true << QStringLiteral("Aoi Kase");
        QTest::newRow("no voice actor") << QJsonObject{{"role", "MAIN"}, {"node", node}, {"voiceActorRoles", QJsonArray()}}
                                        << false << QString();
        QTest::newRow("voice actors absent") << QJsonObject{{"role", "MAIN"}, {"node", node}} << false << QString();
    }

    void characterTiles()
    {
        QFETCH(QJsonObject, edge);
        QFETCH(bool, hasVoice);
        QFETCH(QString, voiceName);
        // Built from a single edge without a page state, so the rule can be checked alone.
        const DetailCharacter tile = AnimeDetailPageState::characterTile(edge);
        QCOMPARE(tile.name, QStringLiteral("Nami Arata"));
        QCOMPARE(tile.role, QStringLiteral("MAIN"));
        QCOMPARE(tile.image, QStringLiteral("http://127.0.0.1/c.png"));
        QCOMPARE(tile.hasVoice, hasVoice);
        QCOMPARE(tile.voiceName, voiceName);
        // The voice language and image are checked only for a voiced tile.
        if (hasVoice) {
            QCOMPARE(tile.voiceLanguage, QStringLiteral("Japanese"));
            QCOMPARE(tile.voiceImage, QStringLiteral("http://127.0.0.1/v.png"));
        }
    }

    // The services' characters without voice actors come out as tiles without the right half.
    void servicesCharactersWithoutVoice()
    {
        const MediaRecordPtr record = MediaRecord::create(m_paged);
        AnimeDetailPageState state;
        state.setRecord(record.data());
        awaited(state.fetchCharacters());
        QVERIFY(state.characters());
        // The raw answer and the tile model have to match edge by edge, in the same order.
        const QJsonArray edges = (*state.characters())[u"characters"][u"edges"].toArray();
        const QList<QVariantMap> tiles = rowsOf(state.characterTiles());
        QCOMPARE(tiles.size(), edges.size());
        for (qsizetype i = 0; i < edges.size(); ++i) {
            const bool voiced = !edges.at(i)[u"voiceActorRoles"].toArray().isEmpty();
            QCOMPARE(tiles.at(i).value(QStringLiteral("hasVoice")).toBool(), voiced);
            QCOMPARE(tiles.at(i).value(QStringLiteral("name")).toString(),
                     edges.at(i)[u"node"][u"name"][u"userPreferred"].toString());
        }
    }

    void returnNamesTheScreen()
    {
        AnimeDetailPageState state;
        const MediaRecordPtr record = MediaRecord::create(m_single);
        state.setRecord(record.data());
        // The screen name is recorded only by returnNotification, not by setting the record, so it
        // is checked to be absent first.
        QVERIFY(!screenNames().contains(QStringLiteral("D - ") + getEnimeTitle(m_single)));
        state.returnNotification();
        QCOMPARE(screenNames().last(), QStringLiteral("D - ") + getEnimeTitle(m_single));
    }

    void addToListIsNotThereYet()
    {
        AnimeDetailPageState state;
        state.addToList();
        // Adding to a list only shows the "WIP" toast.
        QCOMPARE(Toasts::instance()->lastMessage(), QStringLiteral("WIP"));
    }

    void waterfallColumns_data()
    {
        QTest::addColumn<qreal>("windowWidth");
        QTest::addColumn<int>("columns");
        // After the 32 taken by the margins, widths of 868, 768 and 1248 give 2, 1 and 3 columns.
        QTest::newRow("900 wide") << 900.0 << 2;
        QTest::newRow("800 wide") << 800.0 << 1;
        QTest::newRow("1280 wide") << 1280.0 << 3;
        QTest::newRow("narrow") << 300.0 << 1;
    }

    // The page's masonry takes the width inside its margins of 16.
    void waterfallColumns()
    {
        QFETCH(qreal, windowWidth);
        QFETCH(int, columns);
        QCOMPARE(WaterfallColumnRule::columnCount(windowWidth - 32), columns);
    }

    void waterfallPlacement_data()
    {
        QTest::addColumn<QList<qreal>>("heights");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<int>>("placedColumns");
        QTest::addColumn<QList<qreal>>("ys");
        // With a spacing of 4 in one column, the items sit at 0, 100 + 4 and 104 + 50 + 4 = 158.
        QTest::newRow("one column stacks 4 apart") << QList<qreal>{100, 50, 30} << 1 << QList<int>{0, 0, 0} << QList<qreal>{0, 104, 158};
        // Each item goes to the shortest column. 60 goes to column 0 (its bottom is then 64) and
        // 50 to column 1 (bottom 54). 30 goes to column 1 at 54 (bottom 88), and 10 to column 0 at
        // 64.
        QTest::newRow("shortest column first") << QList<qreal>{60, 50, 30, 10} << 2 << QList<int>{0, 1, 1, 0}
                                               << QList<qreal>{0, 0, 54, 64};
        // A zero-height item adds no spacing, so the 30 after it in column 1 still starts at 0.
        QTest::newRow("an empty section takes no room") << QList<qreal>{100, 0, 30} << 2 << QList<int>{0, 1, 1}
                                                        << QList<qreal>{0, 0, 0};
    }

    void waterfallPlacement()
    {
        QFETCH(QList<qreal>, heights);
        QFETCH(int, columns);
        QFETCH(QList<int>, placedColumns);
        QFETCH(QList<qreal>, ys);
        const QList<WaterfallLayout::Slot> placed = WaterfallLayout::place(heights, columns, WaterfallColumnRule::kSpacing);
        QCOMPARE(placed.size(), heights.size());
        for (qsizetype i = 0; i < placed.size(); ++i) {
            QCOMPARE(placed[i].column, placedColumns[i]);
            QCOMPARE(placed[i].y, ys[i]);
        }
    }

    void charactersGridColumns_data()
    {
        QTest::addColumn<qreal>("innerWidth");
        QTest::addColumn<int>("columns");
        // The rows fix the boundary of the rule with arguments 500 and 4: a width of 500 still
        // fits one column, 505 needs two, 392 gives one and 1208 gives three.
        QTest::newRow("one tile up to 500") << 500.0 << 1;
        QTest::newRow("505 needs two") << 505.0 << 2;
        QTest::newRow("two columns' inner width") << 392.0 << 1;
        QTest::newRow("wide") << 1208.0 << 3;
    }

    void charactersGridColumns()
    {
        QFETCH(qreal, innerWidth);
        QFETCH(int, columns);
        QCOMPARE(CardGridRule::columns(innerWidth, 500, 4), columns);
    }
};

// Uses the default Setup, the same as the airing schedule program.
KETRA_TEST_MAIN(TestAnimeDetail)

#include "test_anime_detail.moc"
