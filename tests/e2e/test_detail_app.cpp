/*
 * Besides the usual startup, initTestCase asks the services' catalogue for the first 50 anime
 * sorted by id and picks two records from it: m_paged, the first whose characters need a second
 * page and which has external links, and m_unseen, another entry. Every case pushes the detail
 * page through the Router with a MediaRecord created from such JSON and kept in m_records, and
 * cleanup backs out to the main page after every case, so each starts at depth 1. The window opens
 * 900x800; the masonry case changes the width and restores 900.
 */
#include "support/services_http.h"
#include "app/router.h"
#include "app/startup_steps.h"
#include "catalogue/queries.h"
#include "core/app_config.h"
#include "core/instances.h"
#include "core/media_fields.h"
#include "core/media_record.h"
#include "pages/anime_detail_page_state.h"
#include "support/app_window.h"
#include "support/local_server.h"
#include "support/quick_items.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QtQml/qqml.h>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

// The detail page in the whole application against ketra-services: reached from the player's
// chevron, its masonry at two window widths, the header, the pager, the character tiles, and
// the build-failure view in place of a page that cannot be built.

using QuickItems::findAll;
using QuickItems::findItem;

class TestDetailApp : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServicesProcess> m_services;
    std::unique_ptr<AppWindow> m_app;
    QQuickWindow *m_window = nullptr;
    // Also has external links, so its links section has content.
    QJsonObject m_paged;  // a catalogue record whose characters fill more than one page
    QJsonObject m_unseen;  // a catalogue record with characters that no other case shows
    // Keeps each created record referenced while the pages built from it are shown; the router
    // receives only the raw pointer.
    QList<MediaRecordPtr> m_records;

    QQuickItem *navigator() const { return findItem(m_window->contentItem(), QStringLiteral("navigator")); }
    int depth() const { return navigator()->property("depth").toInt(); }
    QQuickItem *top() const { return navigator()->property("currentItem").value<QQuickItem *>(); }
    QQuickItem *inTop(const QString &name) const { return findItem(top(), name); }
    bool waitForTop(const QString &name)
    {
        return TestEnv::waitFor([&] { return top() && top()->objectName() == name && !navigator()->property("busy").toBool(); });
    }
    AnimeDetailPageState *detailState() const { return top()->property("detailState").value<AnimeDetailPageState *>(); }
    void backToMain()
    {
        // Backs out page by page, then waits until the navigator has stopped its transition.
        while (depth() > 1)
            QMetaObject::invokeMethod(m_window, "back");
        QVERIFY(TestEnv::waitFor([&] { return !navigator()->property("busy").toBool(); }));
    }
    void pushDetail(const QJsonObject &json)
    {
        m_records.append(MediaRecord::create(json));
        QVERIFY(router()->push(QStringLiteral("ketra://anime/detail"), m_records.last().data()));
    }
    // Fetched from the engine on each call.
    Router *router() const { return m_app->engine()->singletonInstance<Router *>(qmlTypeId("Ketra", 1, 0, "Router")); }
    void clickAt(QQuickItem *item) { QuickItems::clickAt(m_window, item); }
    // Scrolls the detail page so that `item` is in the window.
    void scrollTo(QQuickItem *item)
    {
        QQuickItem *flick = inTop(QStringLiteral("detailFlickable"));
        const qreal y = item->mapToItem(flick->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y();
        // Places the item 120 px below the view's top, clamped at 0: an item at y 80 gives
        // contentY 0, one at 900 gives 780.
        flick->setProperty("contentY", std::max(0.0, y - 120));
        QVERIFY(QuickItems::settle(m_window));
    }

private slots:
    void initTestCase()
    {
        m_services = std::make_unique<ServicesProcess>();
        QVERIFY(m_services->isRunning());
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
        QCoro::waitFor(initInstances());

        ServicesHttp http(m_services->baseUrl());
        // One catalogue page of 50 anime sorted by id; its entries are tried in that order.
        const QJsonArray media = http.query(CatalogueQueries::mediaPage(),
                                            {{"page", 1}, {"size", 50}, {"type", "ANIME"}, {"sort", QJsonArray{"ID"}}})
                                     .object()[u"data"][u"Page"][u"media"]
                                     .toArray();
        for (const QJsonValue &entry : media) {
            // Takes the first entry other than the page's first one.
            if (m_unseen.isEmpty() && entry[u"id"] != media.first()[u"id"])
                m_unseen = entry.toObject();
            // One characters query per entry until a match; a lastPage of 2 or more means the
            // characters fill more than one page.
            const QJsonValue info = http.query(CatalogueQueries::mediaCharacters(), {{"id", entry[u"id"]}, {"page", 1}})
                                        .object()[u"data"][u"Media"][u"characters"][u"pageInfo"];
            if (info[u"lastPage"].toInt() >= 2 && !entry[u"externalLinks"].toArray().isEmpty()) {
                m_paged = entry.toObject();
                break;
            }
        }
        QVERIFY(!m_paged.isEmpty());
        // When that entry is the paged one, the page's first entry is used instead.
        if (m_unseen[u"id"] == m_paged[u"id"])
            m_unseen = media.first().toObject();

        m_app = std::make_unique<AppWindow>();
        // 900 px wide: the width at which the masonry shows two columns.
        QVERIFY(m_app->open(QSize(900, 800)));
        m_window = m_app->window();
    }

    void cleanup() { backToMain(); }

    // The player's chevron opens the detail page with the very record the player plays.
    void chevronOfThePlayerOpensTheDetail()
    {
        m_records.append(MediaRecord::create(m_paged));
        QObject *record = m_records.last().data();
        QVERIFY(router()->push(QStringLiteral("ketra://anime/player"), record));
        // The player takes the window at once: no slide holds back its requests.
        QCOMPARE(top()->objectName(), QStringLiteral("playerPage"));
        QVERIFY(!navigator()->property("busy").toBool());
        QQuickItem *chevron = inTop(QStringLiteral("detailChevron"));
        QVERIFY(chevron);
        QVERIFY(TestEnv::waitFor([&] { return chevron->isVisible() && chevron->width() > 0; }));
        clickAt(chevron);
        QVERIFY(waitForTop(QStringLiteral("animeDetailPage")));
        QCOMPARE(top()->property("record").value<QObject *>(), record);
        // Depth 3: the main page, the player and the detail page.
        QCOMPARE(depth(), 3);
    }

    void masonryColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // Rows give a window width and the number of masonry columns it must yield.
        QTest::newRow("900 wide: two columns") << 900 << 2;
        QTest::newRow("800 wide: one column") << 800 << 1;
    }

    void masonryColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        m_window->resize(width, 800);
        pushDetail(m_paged);
        QVERIFY(waitForTop(QStringLiteral("animeDetailPage")));
        QQuickItem *sections = inTop(QStringLiteral("detailSections"));
        QVERIFY(TestEnv::waitFor([&] { return sections->property("columns").toInt() == columns; }));
        // The sections take the window width less 32 px: 868 at 900.
        QCOMPARE(sections->width(), width - 32.0);
        QVERIFY(TestEnv::waitFor([&] { return detailState()->hasCharacters(); }));
        QVERIFY(QuickItems::settle(m_window));
        const QStringList names{"detailTop", "detailFacts", "detailIntro", "detailLinks", "detailCharacters"};
        QSet<qreal> xs;
        for (const QString &name : names) {
            QQuickItem *section = inTop(name);
            QVERIFY2(section && section->isVisible() && section->height() > 0, qPrintable(name));
            xs.insert(section->x());
            // Each section is one column wide, with 4 px per gap: at 900, (868 - 4) / 2 = 432; at
            // 800, 768 in a single column.
            QCOMPARE(section->width(), (sections->width() - 4 * (columns - 1)) / columns);
        }
        // Sections in two columns have two distinct x positions, stacked ones one.
        QCOMPARE(xs.size(), columns);
        // The first two sections open the two columns side by side, or stack in one.
        QCOMPARE(inTop(QStringLiteral("detailFacts"))->y() == 0, columns == 2);
        // Restores the width the other cases expect.
        m_window->resize(900, 800);
    }

    void factsAndHeader()
    {
        pushDetail(m_paged);
        QVERIFY(waitForTop(QStringLiteral("animeDetailPage")));
        // Fact rows are named fact_ and their label; an English title that is null in the JSON
        // shows the literal text "null".
        QCOMPARE(inTop(QStringLiteral("fact_Anilist"))->property("valueText").toString(), m_paged[u"siteUrl"].toString());
        QCOMPARE(inTop(QStringLiteral("fact_English"))->property("valueText").toString(),
                 m_paged[u"title"][u"english"].isNull() ? QStringLiteral("null") : m_paged[u"title"][u"english"].toString());
        QCOMPARE(inTop(QStringLiteral("detailTitle"))->property("text").toString(), getEnimeTitle(m_paged));

        QQuickItem *flick = inTop(QStringLiteral("detailFlickable"));
        QQuickItem *title = inTop(QStringLiteral("headerTitle"));
        // The header title is hidden at the top, half shown 48 px down, with the heart button at
        // the same opacity, and fully shown by 400 px.
        QCOMPARE(title->opacity(), 0.0);
        flick->setProperty("contentY", flick->property("originY").toReal() + 48);
        QVERIFY(qAbs(title->opacity() - 0.5) < 1e-6);
        QVERIFY(qAbs(inTop(QStringLiteral("heartButton"))->opacity() - 0.5) < 1e-6);
        flick->setProperty("contentY", flick->property("originY").toReal() + 400);
        QCOMPARE(title->opacity(), 1.0);
    }

    // The arrows at the ends of the pages send nothing; the next arrow asks for page 2.
    void pagerTaps()
    {
        pushDetail(m_paged);
        QVERIFY(waitForTop(QStringLiteral("animeDetailPage")));
        AnimeDetailPageState *state = detailState();
        QVERIFY(TestEnv::waitFor([&] { return state->hasCharacters(); }));
        QQuickItem *previous = inTop(QStringLiteral("previousPage"));
        scrollTo(previous);
        // The log is cleared just before the tap so only requests the tap causes are counted.
        m_services->clearLog();
        clickAt(previous);
        // On page 1 the previous arrow sends no /graphql request and the page stays 1.
        QVERIFY(m_services->requestsBeforeMark(QStringLiteral("/graphql")).isEmpty());
        QCOMPARE(inTop(QStringLiteral("currentPage"))->property("text").toString(), QStringLiteral("1"));

        clickAt(inTop(QStringLiteral("nextPage")));
        QVERIFY(TestEnv::waitFor([&] { return state->currentPage() == 2; }));
        QCOMPARE(inTop(QStringLiteral("currentPage"))->property("text").toString(), QStringLiteral("2"));
        // The next arrow sends exactly one request and moves to page 2.
        QCOMPARE(m_services->requestsTo(QStringLiteral("/graphql")).size(), 1);
    }

    // Tiles of characters without a voice actor give the character the whole width.
    void tilesWithAndWithoutVoice()
    {
        pushDetail(m_paged);
        QVERIFY(waitForTop(QStringLiteral("animeDetailPage")));
        AnimeDetailPageState *state = detailState();
        QVERIFY(TestEnv::waitFor([&] { return state->hasCharacters(); }));
        QVERIFY(QuickItems::settle(m_window));
        bool sawVoiced = false;
        bool sawSilent = false;
        // Pages forward until both kinds of tile have been seen or there is no next page; on each
        // page the tile count matches the model, a voiced tile gives its character half the width,
        // and every tile is 3.3 times as wide as it is tall.
        while (true) {
            const QList<QQuickItem *> tiles = findAll(top(), QStringLiteral("characterTile"));
            QCOMPARE(tiles.size(), state->characterTiles()->count());
            for (QQuickItem *tile : tiles) {
                const bool voiced = tile->property("hasVoice").toBool();
                QQuickItem *part = findItem(tile, QStringLiteral("characterPart"));
                QCOMPARE(part->width(), voiced ? tile->width() / 2 : tile->width());
                QCOMPARE(findItem(tile, QStringLiteral("voicePart"))->isVisible(), voiced);
                QVERIFY(qAbs(tile->width() - 3.3 * tile->height()) < 1e-6);
                sawVoiced |= voiced;
                sawSilent |= !voiced;
            }
            if ((sawVoiced && sawSilent) || !state->hasNextPage())
                break;
            const int page = state->currentPage();
            state->nextPage();
            QVERIFY(TestEnv::waitFor([&] { return state->currentPage() == page + 1; }));
            QVERIFY(QuickItems::settle(m_window));
        }
        QVERIFY(sawVoiced);
        QVERIFY2(sawSilent, "the demo title has a character without a voice actor");
    }

    // A characters request that fails shows the error view in the section; its "Retry" asks
    // again, here of the service that works again, and the tiles come.
    void charactersRetryAfterAFailure()
    {
        // A local server that answers 500 to every /graphql request stands in for the catalogue
        // while the page is pushed.
        LocalServer failing;
        failing.answer(QStringLiteral("/graphql"), CannedAnswer{500, "application/json", "{}"});
        AppConfig::set(TestEnv::settingsFor(failing.url()));
        pushDetail(m_unseen);
        QVERIFY(waitForTop(QStringLiteral("animeDetailPage")));
        QQuickItem *error = inTop(QStringLiteral("charactersError"));
        QVERIFY(error);
        QVERIFY(TestEnv::waitFor([&] { return error->isVisible(); }));
        // Switched back only after the error shows, so the Retry reaches the working services.
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
        QCOMPARE(findItem(error, QStringLiteral("errorMessage"))->property("text").toString(), QStringLiteral("Cannot reach AniList"));
        QVERIFY(inTop(QStringLiteral("detailCharacters"))->isVisible());
        // The section stays in place with the error view in it and no tiles.
        QVERIFY(findAll(top(), QStringLiteral("characterTile")).isEmpty());

        QQuickItem *retry = findItem(error, QStringLiteral("errorRetry"));
        scrollTo(retry);
        clickAt(retry);
        QVERIFY(TestEnv::waitFor([&] { return detailState()->hasCharacters() && !error->isVisible(); }));
        QVERIFY(TestEnv::waitFor([&] { return !findAll(top(), QStringLiteral("characterTile")).isEmpty(); }));
        // The failing server saw only the first request; the retry went to the working services.
        QCOMPARE(failing.seen().size(), 1);
    }

    void brokenRecordShowsTheBuildFailure_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("fault");
        // Each row is a record with one field of the wrong JSON type and the quoted field name the
        // error text must contain.
        QTest::newRow("title as text") << QJsonObject{{"id", 1}, {"title", "Nami"}, {"status", "FINISHED"}} << QStringLiteral("\"title\"");
        QTest::newRow("status as number") << QJsonObject{{"id", 1}, {"title", QJsonObject()}, {"status", 2}} << QStringLiteral("\"status\"");
    }

    void brokenRecordShowsTheBuildFailure()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, fault);
        m_services->clearLog();
        pushDetail(record);
        QVERIFY(waitForTop(QStringLiteral("animeDetailPage")));
        QQuickItem *error = inTop(QStringLiteral("buildError"));
        QVERIFY(error && error->isVisible());
        QVERIFY(error->property("text").toString().contains(fault));
        // The build failure replaces the sections entirely, and no characters request is sent.
        QVERIFY(!inTop(QStringLiteral("detailSections")));
        QVERIFY(m_services->requestsBeforeMark(QStringLiteral("/graphql")).isEmpty());
        QMetaObject::invokeMethod(m_window, "back");
        // Waits for the pop so cleanup finds the main page alone.
        QVERIFY(TestEnv::waitFor([&] { return depth() == 1; }));
    }

    // A page whose component cannot be made: the build-failure page stands in, the app goes on.
    void pageThatCannotBeBuilt()
    {
        QVariant page;
        // Asks the window to push a QML file that does not exist, with no properties; the
        // build-failure page takes its place at depth 2 and names the file in its error text.
        QMetaObject::invokeMethod(m_window, "pushPage", Q_RETURN_ARG(QVariant, page),
                                  Q_ARG(QVariant, QStringLiteral("qrc:/qt/qml/Ketra/qml/pages/NoSuchPage.qml")),
                                  Q_ARG(QVariant, QVariantMap()));
        QVERIFY(waitForTop(QStringLiteral("buildFailurePage")));
        QQuickItem *error = inTop(QStringLiteral("buildError"));
        QVERIFY(error->property("text").toString().contains(QStringLiteral("NoSuchPage")));
        QCOMPARE(depth(), 2);
    }
};

KETRA_TEST_MAIN(TestDetailApp)

#include "test_detail_app.moc"
