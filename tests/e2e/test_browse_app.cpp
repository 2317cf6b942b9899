/*
 * End-to-end tests of the main page's tabs and lists, the router, search and the back action, in
 * the whole application against a local services process. initTestCase starts the services, points
 * the app config at the services' base URL, initialises the instances and opens the window; the
 * slots then run in order on that one window. Cases that push a page go back and wait for the main
 * page on top, so the next case starts from it. Screen names reported on tab changes are read
 * through AppRecords::screenNames. The last case builds a second engine of its own to check page
 * order before the home page exists.
 */
#include "app/router.h"
#include "app/startup_steps.h"
#include "core/analytics.h"
#include "core/app_config.h"
#include "core/instances.h"
#include "core/toast.h"
#include "net/image_cache.h"
#include "support/app_records.h"
#include "support/app_window.h"
#include "support/local_server.h"
#include "support/quick_items.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QFile>
#include <QJSValue>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

using AppRecords::screenNames;
using QuickItems::clickAt;
using QuickItems::findItem;

class TestBrowseApp : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServicesProcess> m_services;
    std::unique_ptr<AppWindow> m_app;
    QQuickWindow *m_window = nullptr;

    QQuickItem *navigator() const { return findItem(m_window->contentItem(), QStringLiteral("navigator")); }
    int depth() const { return navigator()->property("depth").toInt(); }
    QQuickItem *top() const { return navigator()->property("currentItem").value<QQuickItem *>(); }
    QQuickItem *find(const QString &name) const { return findItem(m_window->contentItem(), name); }
    void back() { QMetaObject::invokeMethod(m_window, "back"); }
    bool waitForTop(const QString &name)
    {
        return TestEnv::waitFor([&] { return top() && top()->objectName() == name && !navigator()->property("busy").toBool(); });
    }
    // Reads the count property of the grid with that objectName.
    int cardsIn(const QString &grid) const { return find(grid)->property("count").toInt(); }
    /// The refresh rules (RefreshWrapperState) of the paged list that `view` scrolls.
    static QObject *refreshRuleOf(QQuickItem *view)
    {
        // Walks from the view up through its parents and returns the first object held in a "rule"
        // property, or null when no ancestor has one.
        for (QQuickItem *item = view; item; item = item->parentItem()) {
            if (auto *rule = item->property("rule").value<QObject *>())
                return rule;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        m_services = std::make_unique<ServicesProcess>();
        QVERIFY(m_services->isRunning());
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
        QCoro::waitFor(initInstances());
        m_app = std::make_unique<AppWindow>();
        QVERIFY(m_app->open());
        m_window = m_app->window();
    }

    void opensOnTheSeasonTab()
    {
        QCOMPARE(depth(), 1);
        QCOMPARE(top()->objectName(), QStringLiteral("myHomePage"));
        // Index 1 of the tab bar is the season tab.
        QCOMPARE(top()->property("tabs").value<QQuickItem *>()->property("currentIndex").toInt(), 1);
        QVERIFY(find(QStringLiteral("seasonPage"))->isVisible());
        QVERIFY(!find(QStringLiteral("homePage"))->isVisible());
        // The season bar item's icon is enlarged to 1.2 while its tab is current; it is back at
        // 1.0 once the home tab is chosen.
        QCOMPARE(find(QStringLiteral("sunnyIcon"))->scale(), 1.2);
        QVERIFY(!screenNames().contains(QStringLiteral("TRENDING NOW")));  // none at the first showing
    }

    // All three tabs are built at once: the hidden home tab loads its first page too.
    void bothListsLoadTheirFirstPage()
    {
        // Each grid must reach 20 cards within 20 s, the hidden home grid included, and the logged
        // request to /enime/recent shows the home list asked the server.
        QVERIFY(TestEnv::waitFor([&] { return cardsIn(QStringLiteral("seasonGrid")) >= 20; }, 20000));
        QVERIFY(TestEnv::waitFor([&] { return cardsIn(QStringLiteral("homeGrid")) >= 20; }, 20000));
        QVERIFY(!m_services->requestsTo(QStringLiteral("/enime/recent")).isEmpty());
    }

    void barSwitchesTabsAndNamesScreens()
    {
        const int seasonCards = cardsIn(QStringLiteral("seasonGrid"));
        clickAt(m_window, find(QStringLiteral("barItem0")));
        QVERIFY(TestEnv::waitFor([&] { return find(QStringLiteral("homePage"))->isVisible(); }));
        // Each tap on another tab appends that tab's screen name.
        QCOMPARE(screenNames().last(), QStringLiteral("LATEST RELEASES"));
        QVERIFY(TestEnv::waitFor([&] { return find(QStringLiteral("sunnyIcon"))->scale() == 1.0; }));
        clickAt(m_window, find(QStringLiteral("barItem2")));
        QCOMPARE(screenNames().last(), QStringLiteral("Airing Schedule"));
        clickAt(m_window, find(QStringLiteral("barItem1")));
        QCOMPARE(screenNames().last(), QStringLiteral("TRENDING NOW"));
        QVERIFY(find(QStringLiteral("seasonPage"))->isVisible());
        QCOMPARE(cardsIn(QStringLiteral("seasonGrid")), seasonCards);  // kept, not reloaded
    }

    void repeatedTapScrollsItsTabToTheTop()
    {
        QQuickItem *grid = find(QStringLiteral("seasonGrid"));
        // Scrolls 300 px past the grid's origin so the tap on the already current tab has
        // somewhere to scroll back from.
        grid->setProperty("contentY", grid->property("originY").toReal() + 300);
        const int names = int(screenNames().size());
        clickAt(m_window, find(QStringLiteral("barItem1")));
        QVERIFY(TestEnv::waitFor([&] {
            return qAbs(grid->property("contentY").toReal() - grid->property("originY").toReal()) < 0.5;
        }));
        // Tapping the current tab names no screen again.
        QCOMPARE(screenNames().size(), names);
    }

    // Desktop mapping: the wheel scrolls the list under the pointer.
    void wheelScrollsTheGrid()
    {
        QQuickItem *grid = find(QStringLiteral("seasonGrid"));
        // The animated scroll to the top before this has ended (the grid's only animation).
        QVERIFY(TestEnv::waitFor([grid] {
            const QList<QObject *> children = grid->children();
            return std::none_of(children.begin(), children.end(), [](QObject *child) {
                return child->inherits("QQuickAbstractAnimation") && child->property("running").toBool();
            });
        }));
        const qreal top = grid->property("originY").toReal();
        grid->setProperty("contentY", top);
        const QPointF at(grid->mapToScene(QPointF(grid->width() / 2, grid->height() / 2)));
        for (int i = 0; i < 5; ++i) {
            // Five downward notches of 120 each, delivered to the window at the grid's centre; the
            // grid must end more than 20 px down.
            QWheelEvent wheel(at, m_window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(m_window, &wheel);
        }
        QVERIFY(TestEnv::waitFor([&] { return grid->property("contentY").toReal() > top + 20; }));
        // Puts the grid back at its top for later cases.
        grid->setProperty("contentY", top);
    }

    // Reaching the very end of the list loads the next page.
    void theEndOfTheListLoadsTheNextPage()
    {
        QQuickItem *grid = find(QStringLiteral("seasonGrid"));
        const int before = cardsIn(QStringLiteral("seasonGrid"));
        QObject *rule = refreshRuleOf(grid);
        QVERIFY(rule);
        QVERIFY(TestEnv::waitFor([&] { return !rule->property("busy").toBool(); }));  // past the cool-down of the last load
        // The largest contentY: for example origin 0, content 3000 and height 700 give 2300.
        const qreal end = grid->property("originY").toReal() + grid->property("contentHeight").toReal() - grid->height();
        grid->setProperty("contentY", end);
        QVERIFY2(TestEnv::waitFor([&] { return cardsIn(QStringLiteral("seasonGrid")) > before; }),
                 qPrintable(QStringLiteral("%1 cards, end %2").arg(before).arg(end)));
        // Returns to the top once the extra cards have come.
        grid->setProperty("contentY", grid->property("originY").toReal());
    }

    void routesPushTheirPages_data()
    {
        // Each row pairs a route with the objectName of the page it must push above the main page.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("page");
        QTest::newRow("search") << QStringLiteral("ketra://search") << QStringLiteral("searchPage");
        QTest::newRow("home alone") << QStringLiteral("ketra://home") << QStringLiteral("homeRoutePage");
    }

    void routesPushTheirPages()
    {
        QFETCH(QString, route);
        QFETCH(QString, page);
        QObject *router = m_app->engine()->singletonInstance<QObject *>(qmlTypeId("Ketra", 1, 0, "Router"));
        QVERIFY(router);
        bool pushed = false;
        // Called through the meta-object with no record; push returns whether the route was taken.
        QMetaObject::invokeMethod(router, "push", Q_RETURN_ARG(bool, pushed), Q_ARG(QString, route), Q_ARG(QObject *, nullptr));
        QVERIFY(pushed);
        // On failure the message names the page that is on top instead.
        QVERIFY2(waitForTop(page), qPrintable(top() ? top()->objectName() : QStringLiteral("nothing")));
        QCOMPARE(depth(), 2);
        back();
        QVERIFY(waitForTop(QStringLiteral("myHomePage")));
        QCOMPARE(depth(), 1);
    }

    void ctrlFOpensSearchAndASearchShowsCards()
    {
        // The search field must own active focus before the typed "a" and Return can reach it.
        QTest::keyClick(m_window, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(waitForTop(QStringLiteral("searchPage")));
        QQuickItem *field = find(QStringLiteral("searchField"));
        QVERIFY(TestEnv::waitFor([&] { return field->hasActiveFocus(); }));
        QTest::keyClick(m_window, Qt::Key_A);
        QTest::keyClick(m_window, Qt::Key_Return);
        // A search for "a" must give cards within 20 s and keep the empty-result view hidden.
        QVERIFY(TestEnv::waitFor([&] { return cardsIn(QStringLiteral("searchGrid")) > 0; }, 20000));
        QVERIFY(!find(QStringLiteral("nothingFound"))->isVisible());
        back();
        QVERIFY(waitForTop(QStringLiteral("myHomePage")));
    }

    // A tap on a cover opens the player with that very record.
    void cardTapOpensThePlayer()
    {
        QQuickItem *grid = find(QStringLiteral("seasonGrid"));
        QQuickItem *cover = nullptr;
        QVERIFY(TestEnv::waitFor([&] {
            cover = findItem(grid, QStringLiteral("cover"));
            return cover && cover->isVisible() && cover->width() > 0;
        }));
        // The record lives on the cover's third ancestor, the grid delegate; a change in the
        // delegate's nesting breaks this lookup.
        QObject *record = cover->parentItem()->parentItem()->parentItem()->property("record").value<QObject *>();
        clickAt(m_window, cover);
        QVERIFY(TestEnv::waitFor([&] { return depth() == 2 && !navigator()->property("busy").toBool(); }));
        QVERIFY(record);
        QVariant shown = top()->property("record");
        // The player may hold the record as a QJSValue; it is unwrapped before comparing objects.
        if (shown.metaType() == QMetaType::fromType<QJSValue>())
            shown = QVariant::fromValue(shown.value<QJSValue>().toQObject());
        QVERIFY2(shown.value<QObject *>() == record, qPrintable(top()->metaObject()->className()));
        back();
        QVERIFY(waitForTop(QStringLiteral("myHomePage")));
    }

    void backAtTheFirstPageAsksTwice()
    {
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        QSignalSpy quitting(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
        // At depth 1 the first back asks through one primary toast and pops nothing.
        back();
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("Press again to exit app"));
        QCOMPARE(depth(), 1);
    }

    // The window's first frame comes before its home page. A page asked for in between (a link
    // whose record is in the cache) must end above the home page, not below it.
    void aPageAskedForBeforeTheHomePageOpensAboveIt()
    {
        // A separate engine with its own image cache loads Main.qml directly, so the state before
        // the home page is pushed can be seen: depth 0.
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        installImageCache(&engine);
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Ketra/qml/Main.qml")));
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        QVERIFY(window);
        QQuickItem *stack = findItem(window->contentItem(), QStringLiteral("navigator"));
        QCOMPARE(stack->property("depth").toInt(), 0);
        auto *router = engine.singletonInstance<Router *>(qmlTypeId("Ketra", 1, 0, "Router"));
        // The search page is asked for before the home page; once the navigator settles at depth 2
        // the search page is on top and the home page exists below it.
        QVERIFY(router->push(QStringLiteral("ketra://search")));
        QVERIFY(TestEnv::waitFor([&] { return stack->property("depth").toInt() == 2 && !stack->property("busy").toBool(); }));
        QCOMPARE(stack->property("currentItem").value<QQuickItem *>()->objectName(), QStringLiteral("searchPage"));
        QVERIFY(findItem(window->contentItem(), QStringLiteral("myHomePage")));
        // Closes the extra window before the engine is destroyed at the end of the scope.
        window->close();
    }

    void cleanupTestCase()
    {
        // The window goes first, before the services it talks to.
        m_app.reset();
        m_services.reset();
    }
};

KETRA_TEST_MAIN(TestBrowseApp)

#include "test_browse_app.moc"
