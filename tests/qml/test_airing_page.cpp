/*
 * Shows the airing schedule page in its own window, fed by an in-test server that plays the
 * catalogue's GraphQL endpoint. serve() starts a new server and a catalogue client on a new store,
 * and installs that client as the GraphQL instance. init() resets the canned answers and calls
 * serve() before each case, and showPage() builds the page, so serve() always runs first. The
 * server's handler reads m_carousel, m_days, m_down and m_brokenSchedule at each request. A case
 * that changes them after a load calls serve() again, because the earlier client keeps its cached
 * answers.
 */
#include "catalogue/catalogue_client.h"
#include "core/app_config.h"
#include "core/instances.h"
#include "pages/airing_schedule_page_state.h"
#include "support/catalogue_answers.h"
#include "support/local_server.h"
#include "support/quick_items.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDate>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

using QuickItems::findAll;
using QuickItems::findItem;

namespace {
using CatalogueAnswers::media;

// `counts[i]` episodes airing at noon of day i.
QJsonArray schedules(const QList<int> &counts)
{
    // Ids run on from 100 across all days, so each episode has its own media and none shares an id
    // with the carousel's 1–3 or the broken entry's 9.
    QJsonArray out;
    int id = 100;
    for (int day = 0; day < counts.size(); ++day) {
        // Local noon of today plus `day`. For {7, 0, 2} this gives seven episodes today at 12:00
        // to 12:06 with ids 100–106, none tomorrow, and two the day after at 12:00 and 12:01 with
        // ids 107–108.
        const qint64 noon = QDateTime(QDate::currentDate().addDays(day), QTime(12, 0)).toSecsSinceEpoch();
        // Episodes of one day are a minute apart, numbered from 1.
        for (int n = 0; n < counts[day]; ++n, ++id)
            out.append(CatalogueAnswers::airing(noon + n * 60, n + 1, media(id, QStringLiteral("番組"), QJsonValue())));
    }
    return out;
}

}

class TestAiringPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_stores;
    // Numbers the store files store-1, store-2, … so each serve() opens an empty store with no
    // answers cached by an earlier client.
    int m_storeCount = 0;
    std::unique_ptr<LocalServer> m_server;
    std::unique_ptr<CatalogueClient> m_client;
    QJsonArray m_carousel;
    QList<int> m_days;
    // When set, the schedule answer holds a single entry outside the days the page sorts into.
    bool m_brokenSchedule = false;
    bool m_down = false;  // the server answers every request with 500
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_page;

    // A catalogue on a fresh store over the in-test server, which answers the members above.
    void serve()
    {
        m_server = std::make_unique<LocalServer>();
        // Requests are told apart by their body: one that mentions airingSchedules gets the
        // schedule, and any other gets the carousel's media page.
        m_server->answer(QStringLiteral("/graphql"), [this](const LocalServer::Seen &seen) {
            if (m_down)
                return CannedAnswer{500, "application/json", "{}"};
            if (!seen.body.contains("airingSchedules"))
                return CatalogueAnswers::page(QStringLiteral("media"), m_carousel);
            // One minute past the start of the day three days from today.
            if (m_brokenSchedule)  // an episode of the fourth day
                return CatalogueAnswers::page(QStringLiteral("airingSchedules"),
                                              {CatalogueAnswers::airing(QDate::currentDate().addDays(3).startOfDay().toSecsSinceEpoch() + 60,
                                                                        1, media(9, QStringLiteral("九"), QJsonValue()))});
            return CatalogueAnswers::page(QStringLiteral("airingSchedules"), schedules(m_days));
        });
        QJsonObject settings = TestEnv::settingsFor(m_server->url());
        settings.insert(QStringLiteral("anilistGraphqlUrl"), m_server->url(QStringLiteral("/graphql")));
        AppConfig::set(settings);
        // Clears the instance before the assignment below deletes the previous client, so the
        // instance never points at a deleted client.
        GraphQLClient::setInstance(nullptr);
        m_client = CatalogueClient::create(m_stores.filePath(QStringLiteral("store-%1.sqlite").arg(++m_storeCount)));
        GraphQLClient::setInstance(m_client.get());
    }

    bool showPage()
    {
        // The old page goes first, while its window still exists, because it is a child item of
        // that window's content item.
        m_page.reset();
        m_window = std::make_unique<QQuickWindow>();
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(m_engine.get());
        // The page gets the same 800×700 size as the window it is put into below.
        component.setData("import QtQuick\nimport Ketra\nAiringSchedulePage { width: 800; height: 700 }",
                          QUrl(QStringLiteral("qrc:/test/Scene.qml")));
        // Stays null when creation fails or the root is not an item; the page is owned by m_page,
        // not by the engine.
        m_page.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!m_page) {
            qWarning() << component.errorString();
            return false;
        }
        m_window->resize(800, 700);
        m_page->setParentItem(m_window->contentItem());
        m_window->show();
        // Cases that wait on loads need the window on screen, so they fail at once when it is not
        // exposed.
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    [[nodiscard]] AiringSchedulePageState *state() const
    {
        // pageState is the page's C++ state object; the cast gives null if the property holds
        // something else.
        return qobject_cast<AiringSchedulePageState *>(m_page->property("pageState").value<QObject *>());
    }
    [[nodiscard]] QQuickItem *find(const QString &name) const { return findItem(m_page.get(), name); }
    [[nodiscard]] int todayCards() const { return findAll(find(QStringLiteral("dayGroup0")), QStringLiteral("cardTitle")).size(); }

    // Drags the schedule down from its top by `distance`, as a finger or mouse pulls it.
    void pull(int distance)
    {
        QQuickItem *scroller = find(QStringLiteral("airingScroller"));
        // Presses 150 above the scroller's bottom edge, centred, so a 240 drag starts inside the
        // list.
        const QPoint from = scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() - 150)).toPoint();
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, from);
        // Moves in 8-pixel steps 10 ms apart, so the drag arrives as motion. pull(60) moves to 56
        // and then releases at 60.
        for (int dy = 8; dy <= distance; dy += 8)
            QTest::mouseMove(m_window.get(), from + QPoint(0, dy), 10);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, from + QPoint(0, distance), 10);
    }

private slots:
    // Instances are set up once for the whole run, before any client is created.
    void initTestCase() { Instances::init(); }

    // Each case starts from three carousel entries: id 1 is full, id 2 has a banner but no native
    // title, and id 3 has no banner. Days are {7, 0, 2}.
    void init()
    {
        m_carousel = {media(1, QStringLiteral("一"), "http://127.0.0.1:9/b1.png"),
                      media(2, QJsonValue(), "http://127.0.0.1:9/b2.png"),
                      media(3, QStringLiteral("三"), QJsonValue())};
        m_days = {7, 0, 2};
        m_brokenSchedule = false;
        m_down = false;
        serve();
    }

    // Server and client stay alive until the next init() replaces them.
    void cleanup()
    {
        m_page.reset();
        m_window.reset();
        m_engine.reset();
    }

    // A day without entries shows neither header nor grid; the others keep their order.
    void daysWithAndWithoutEntries()
    {
        QVERIFY(showPage());
        // dayGroup2 is waited for as well, because the groups can appear after `loaded` turns
        // true.
        QVERIFY(TestEnv::waitFor([&] { return state()->loaded() && find(QStringLiteral("dayGroup2")); }));
        QQuickItem *today = find(QStringLiteral("dayGroup0"));
        QQuickItem *tomorrow = find(QStringLiteral("dayGroup1"));
        QQuickItem *after = find(QStringLiteral("dayGroup2"));
        QVERIFY(today->isVisible());
        QVERIFY(!tomorrow->isVisible());
        QCOMPARE(tomorrow->height(), 0.0);
        QVERIFY(after->isVisible());
        // Layout of the grids settles after the load, so the positions are polled rather than read
        // once.
        QVERIFY2(TestEnv::waitFor([&] { return after->y() >= today->y() + today->height() && today->height() > 100; }),
                 qPrintable(QStringLiteral("%1 %2 %3").arg(after->y()).arg(today->y()).arg(today->height())));
        QCOMPARE(findItem(today, QStringLiteral("dayTotal"))->property("text").toString(), QStringLiteral("Total 7"));
        QCOMPARE(findItem(after, QStringLiteral("dayTotal"))->property("text").toString(), QStringLiteral("Total 2"));
        QVERIFY(TestEnv::waitFor([&] { return findAll(today, QStringLiteral("cardTitle")).size() == 7; }));
        QCOMPARE(findAll(after, QStringLiteral("cardTitle")).size(), 2);
        // The schedule records carry their media's title, which the cards show.
        QCOMPARE(findAll(today, QStringLiteral("cardTitle")).first()->property("text").toString(), QStringLiteral("番組"));
    }

    // Entries without a banner are left out; an entry without a native title fails its page only.
    void carouselPagesAndTheirFailure()
    {
        QVERIFY(showPage());
        QVERIFY(TestEnv::waitFor([&] { return state()->loaded(); }));
        // Entry 3 has no banner, so two of the three remain.
        QCOMPARE(state()->carousel()->count(), 2);
        QVERIFY(find(QStringLiteral("carouselBox"))->isVisible());
        // Entry 2 has no native title; its page shows the failure item and entry 1 keeps its
        // title.
        QVERIFY(TestEnv::waitFor([&] { return find(QStringLiteral("carouselFailure")) != nullptr; }));
        const QList<QQuickItem *> titles = findAll(m_page.get(), QStringLiteral("carouselTitle"));
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.first()->property("text").toString(), QStringLiteral("一"));
        QCOMPARE(findAll(m_page.get(), QStringLiteral("carouselFailure")).size(), 1);
    }

    void noBannerNoCarousel()
    {
        // A single entry, and it has no banner.
        m_carousel = {media(3, QStringLiteral("三"), QJsonValue())};
        QVERIFY(showPage());
        QVERIFY(TestEnv::waitFor([&] { return state()->loaded() && find(QStringLiteral("carouselBox")); }));
        QVERIFY(!find(QStringLiteral("carouselBox"))->isVisible());
        QCOMPARE(find(QStringLiteral("carouselBox"))->height(), 0.0);
    }

    // Pulling the shown schedule down asks for it again and keeps the content while it comes; a
    // refresh that fails shows the error view, whose retry refreshes again once the server works.
    void pullToRefresh()
    {
        QVERIFY(showPage());
        // Waits until today's seven cards are built, so the refresh can be seen when the count
        // drops to two.
        QVERIFY(TestEnv::waitFor([&] { return state()->loaded() && find(QStringLiteral("dayGroup0")) && todayCards() == 7; }));
        QQuickItem *content = find(QStringLiteral("loadedContent"));
        QQuickItem *spinner = find(QStringLiteral("pullSpinner"));
        QVERIFY(spinner && !spinner->isVisible());

        m_days = {2, 1, 0};
        serve();  // the first answers stay in the first catalogue's cache
        pull(60);  // short of the threshold: nothing is asked
        // The new server has seen no request yet, so a 60-pixel pull stays below the threshold.
        QVERIFY(m_server->seenBeforeMark().isEmpty());
        pull(240);
        QVERIFY(TestEnv::waitFor([&] { return todayCards() == 2; }));
        QCOMPARE(find(QStringLiteral("loadedContent")), content);
        const QList<LocalServer::Seen> seen = m_server->seenBeforeMark();
        // A refresh asks for both the carousel and the schedule, which the handler tells apart by
        // body.
        QCOMPARE(std::count_if(seen.begin(), seen.end(), [](const auto &s) { return s.path == QLatin1String("/graphql"); }), 2);
        QVERIFY(TestEnv::waitFor([&] { return !spinner->isVisible(); }));

        // The new server answers every request with 500, so this refresh fails.
        m_down = true;
        serve();
        pull(240);
        QQuickItem *face = find(QStringLiteral("errorFace"));
        QVERIFY(TestEnv::waitFor([&] { return face->isVisible(); }));
        QCOMPARE(find(QStringLiteral("errorMessage"))->property("text").toString(), QStringLiteral("Cannot reach AniList"));

        m_down = false;
        // The retry must show three cards today, which proves it loaded fresh answers rather than
        // kept the old view.
        m_days = {3, 0, 0};
        QQuickItem *retry = find(QStringLiteral("errorRetry"));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
        QVERIFY(TestEnv::waitFor([&] { return !face->isVisible() && find(QStringLiteral("dayGroup0")) && todayCards() == 3; }));
    }

    // A schedule that cannot be sorted into the days shows the error view; its retry loads again.
    void errorViewRetries()
    {
        m_brokenSchedule = true;
        QVERIFY(showPage());
        QQuickItem *face = find(QStringLiteral("errorFace"));
        QVERIFY(face);
        QVERIFY(TestEnv::waitFor([&] { return face->isVisible(); }));
        // The broken schedule keeps the state from counting as loaded.
        QVERIFY(!state()->loaded());
        m_brokenSchedule = false;
        serve();  // the broken answer stays in the first catalogue's cache
        // Clicks the centre of the error face, which starts the retry.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, face->mapToScene(QPointF(face->width() / 2, face->height() / 2)).toPoint());
        QVERIFY(TestEnv::waitFor([&] { return state()->loaded() && find(QStringLiteral("dayGroup0")); }));
        QVERIFY(!face->isVisible());
    }
};

KETRA_TEST_MAIN(TestAiringPage)

#include "test_airing_page.moc"
