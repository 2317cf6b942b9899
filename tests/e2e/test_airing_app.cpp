/*
 * End-to-end tests of the airing schedule tab and of the sheet its tune button opens, run in the
 * whole application against a local services process. initTestCase writes release metadata into a
 * temporary data directory, starts the services over that directory, points the app config at
 * them, initialises the instances and opens a 1280x800 window. The slots then run in declaration
 * order on that one window, so each case inherits what the one before left: the sheet opened by
 * meSheetThemeButtons stays open for the placeholder and version cases, which open it only when it
 * is closed. Every helper looks its item up by objectName again on each call instead of keeping
 * pointers.
 */
#include "api/update_check.h"
#include "app/startup_steps.h"
#include "core/app_config.h"
#include "core/date_util.h"
#include "core/instances.h"
#include "core/preferences.h"
#include "core/theme_manager.h"
#include "core/toast.h"
#include "pages/airing_schedule_page_state.h"
#include "support/app_window.h"
#include "support/local_server.h"
#include "support/quick_items.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Links the statically built Ketra QML plugin into the test binary so the engine can resolve the
// module's types.
Q_IMPORT_QML_PLUGIN(KetraPlugin)

using QuickItems::clickAt;
using QuickItems::findAll;
using QuickItems::findItem;

namespace {
// Unwraps a QML property value to its object: a value held as a QJSValue goes through toQObject,
// any other is read as a QObject pointer, which is null when the variant holds no object.
QObject *asObject(QVariant value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toQObject();
    return value.value<QObject *>();
}
}

class TestAiringApp : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;
    // Declared after m_data, so on destruction the services stop before the temporary directory
    // they serve from is removed.
    std::unique_ptr<ServicesProcess> m_services;
    std::unique_ptr<AppWindow> m_app;
    // Borrowed from m_app and valid only while m_app lives.
    QQuickWindow *m_window = nullptr;

    QQuickItem *navigator() const { return findItem(m_window->contentItem(), QStringLiteral("navigator")); }
    int depth() const { return navigator()->property("depth").toInt(); }
    // Null while the navigator holds no page.
    QQuickItem *top() const { return navigator()->property("currentItem").value<QQuickItem *>(); }
    QQuickItem *find(const QString &name) const { return findItem(m_window->contentItem(), name); }
    QQuickItem *page() const { return find(QStringLiteral("airingSchedulePage")); }
    AiringSchedulePageState *pageState() const
    {
        // qobject_cast yields null when the pageState property holds an object of another type.
        return qobject_cast<AiringSchedulePageState *>(page()->property("pageState").value<QObject *>());
    }
    QObject *meSheet() const { return page()->property("meSheet").value<QObject *>(); }
    QQuickItem *inSheet(const QString &name) const
    {
        // Searches only under the sheet's content item, so an item of the same name elsewhere on
        // the page is not matched.
        return findItem(meSheet()->property("contentItem").value<QQuickItem *>(), name);
    }
    bool waitForTop(const QString &name)
    {
        // Requiring busy to be false keeps a page that is still sliding in from counting as
        // settled.
        return TestEnv::waitFor([&] { return top() && top()->objectName() == name && !navigator()->property("busy").toBool(); });
    }
    // An undefined value means no choice is stored, as the theme case checks before and after its
    // taps.
    QJsonValue storedIsDark() const { return Instances::sp()->value(QStringLiteral("isDark")); }

    void openSheet()
    {
        QVERIFY(TestEnv::waitFor([&] { return !meSheet()->property("visible").toBool(); }));  // a closing one has ended
        clickAt(m_window, find(QStringLiteral("tuneButton")));
        // The wait is on the sheet's opened property, not on visible, so clicks that follow reach
        // a sheet that has finished opening.
        QVERIFY(TestEnv::waitFor([&] { return meSheet()->property("opened").toBool(); }));
    }

private slots:
    void initTestCase()
    {
        // The published release is the installed one: the checks find nothing newer.
        const AppVersion installed = VersionManager::getAppVersion();
        QDir().mkpath(m_data.filePath(QStringLiteral("apk/v4")));
        QFile metadata(m_data.filePath(QStringLiteral("apk/v4/output-metadata.json")));
        QVERIFY(metadata.open(QIODevice::WriteOnly));
        // versionCode goes in without quotes, so the build number lands in the JSON as a number
        // while versionName stays a string.
        metadata.write(QStringLiteral(R"({"elements":[{"outputFile":"app-arm64-v8a-release.apk","versionName":"%1","versionCode":%2}]})")
                           .arg(installed.version, installed.buildNumber)
                           .toUtf8());
        metadata.close();
        // The services read their data from the temporary directory's path, which is why the
        // metadata file is written before they start.
        m_services = std::make_unique<ServicesProcess>(m_data.path());
        QVERIFY(m_services->isRunning());
        // The demo media (pictures) stay with the services' own data; only the metadata is ours.
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
        // Blocks on the initInstances coroutine so the instances exist before the window's QML
        // reads them.
        QCoro::waitFor(initInstances());
        m_app = std::make_unique<AppWindow>();
        QVERIFY(m_app->open(QSize(1280, 800)));
        m_window = m_app->window();
    }

    // Built with the main page, the tab loads at start even while another tab is shown.
    void loadsAtStartAndShowsTheDays()
    {
        // Up to 30 s: the page and its state must finish loading while another tab is still
        // current.
        QVERIFY(TestEnv::waitFor([&] { return page() && pageState() && pageState()->loaded(); }, 30000));
        clickAt(m_window, find(QStringLiteral("barItem2")));
        QVERIFY(TestEnv::waitFor([&] { return page()->isVisible() && find(QStringLiteral("airingScroller")); }));
        QVERIFY(find(QStringLiteral("carouselBox"))->isVisible());
        // Qt numbers weekdays 1 for Monday to 7 for Sunday; the title helper takes today's weekday
        // plus the group's offset.
        const int weekday = QDate::currentDate().dayOfWeek();
        int shown = 0;
        // Each of the kDayCount groups must be visible exactly when its day model has entries; a
        // day with 3 entries shows its title and "Total 3", an empty one is hidden and skipped.
        for (int i = 0; i < AiringSchedulePageState::kDayCount; ++i) {
            QQuickItem *group = find(QStringLiteral("dayGroup%1").arg(i));
            QVERIFY(group);
            const int count = pageState()->day(i)->count();
            QCOMPARE(group->isVisible(), count > 0);
            if (count == 0)
                continue;
            ++shown;
            QCOMPARE(findItem(group, QStringLiteral("dayTitle"))->property("text").toString(), DateUtil::scheduleDayTitle(weekday, i));
            QCOMPARE(findItem(group, QStringLiteral("dayTotal"))->property("text").toString(), QStringLiteral("Total %1").arg(count));
        }
        // At least one day has entries, so an empty schedule fails instead of passing trivially.
        QVERIFY(shown > 0);
    }

    // A day's header stays under the page header while its cards scroll by.
    void dayHeaderPinsWhileItsDayScrolls()
    {
        QQuickItem *scroller = find(QStringLiteral("airingScroller"));
        QQuickItem *header = find(QStringLiteral("airingHeader"));
        QQuickItem *group = nullptr;
        // Takes the first visible group taller than 400 px, so scrolling 200 px into it still
        // leaves the group under the page header.
        for (int i = 0; i < AiringSchedulePageState::kDayCount && !group; ++i) {
            QQuickItem *candidate = find(QStringLiteral("dayGroup%1").arg(i));
            if (candidate->isVisible() && candidate->height() > 400)
                group = candidate;
        }
        if (!group)
            QSKIP("no day of the demo schedule is tall enough to scroll under its header");
        QQuickItem *dayHeader = findItem(group, QStringLiteral("dayHeader"));
        // Puts the group's top 200 px above the scroller's top, which is where its header must
        // pin.
        scroller->setProperty("contentY", group->y() + 200);
        // The page header first shrinks to its minHeight; the 0.5 tolerance absorbs fractional
        // heights.
        QVERIFY(TestEnv::waitFor([&] { return header->height() <= header->property("minHeight").toReal() + 0.5; }));
        // The pinned day header's scene top must sit one pixel above the page header's bottom; on
        // failure the message gives every value involved.
        QVERIFY2(qFuzzyCompare(dayHeader->mapToScene(QPointF(0, 0)).y(), header->mapToScene(QPointF(0, header->height())).y() - 1),
                 qPrintable(QStringLiteral("contentY %1 group %2 header %3 day header %4 pinnedY %5 scene %6")
                                .arg(scroller->property("contentY").toReal())
                                .arg(group->y())
                                .arg(header->height())
                                .arg(dayHeader->y())
                                .arg(dayHeader->property("pinnedY").toReal())
                                .arg(dayHeader->mapToScene(QPointF(0, 0)).y())));
        scroller->setProperty("contentY", 0);
        // Back at the top, the day header returns to y 0 inside its group.
        QVERIFY(TestEnv::waitFor([&] { return dayHeader->y() == 0; }));
    }

    // The centred page is at full size, its neighbours smaller; a tap opens the player with it.
    void carouselPageOpensThePlayer()
    {
        QQuickItem *carousel = find(QStringLiteral("carousel"));
        QVERIFY(carousel);
        QQuickItem *centred = nullptr;
        QList<qreal> scales;
        // Only visible children carrying a record are carousel pages; the centred one is the page
        // whose midpoint is within 1 px of the carousel's midpoint.
        for (QQuickItem *item : carousel->childItems()) {
            if (!item->property("record").isValid() || !item->isVisible())
                continue;
            const qreal middle = item->x() + item->width() / 2;
            scales.append(item->scale());
            if (qAbs(middle - carousel->width() / 2) < 1)
                centred = item;
        }
        QVERIFY(centred);
        QCOMPARE(centred->scale(), 1.0);
        // Smaller neighbours are required only when the carousel has more than one entry.
        if (pageState()->carousel()->count() > 1)
            QVERIFY(std::count_if(scales.begin(), scales.end(), [](qreal s) { return s < 0.99; }) >= 1);
        // Read before the tap so the player's record can be compared with this same object.
        QObject *record = asObject(centred->property("record"));
        clickAt(m_window, centred);
        QVERIFY(TestEnv::waitFor([&] { return depth() == 2 && !navigator()->property("busy").toBool(); }));
        QCOMPARE(asObject(top()->property("record")), record);
        QMetaObject::invokeMethod(m_window, "back");
        // Leaves the main page on top for the next case.
        QVERIFY(waitForTop(QStringLiteral("myHomePage")));
    }

    // With no stored choice the follow-the-system button is highlighted; taps store the choice.
    void meSheetThemeButtons()
    {
        // Precondition: the preferences start without an isDark key.
        QVERIFY(storedIsDark().isUndefined());
        openSheet();
        QQuickItem *system = inSheet(QStringLiteral("themeSystem"));
        QQuickItem *dark = inSheet(QStringLiteral("themeDark"));
        QVERIFY(system && dark);
        // The Theme singleton's primary colour is the highlight, so the highlighted button is the
        // one painted in it.
        QObject *theme = m_app->engine()->singletonInstance<QObject *>(qmlTypeId("Ketra", 1, 0, "Theme"));
        const QColor primary = theme->property("primary").value<QColor>();
        QCOMPARE(system->property("color").value<QColor>(), primary);
        QVERIFY(dark->property("color").value<QColor>() != primary);

        clickAt(m_window, dark);
        // Compared without waiting: the tap stores the choice at once.
        QCOMPARE(storedIsDark(), QJsonValue(true));
        QVERIFY(theme->property("dark").toBool());
        // The dark theme has a primary of its own.
        QVERIFY(TestEnv::waitFor([&] { return dark->property("color").value<QColor>() == theme->property("primary").value<QColor>(); }));
        // Flushes the preferences to their file and checks the written JSON text, including the
        // space after the colon.
        QVERIFY(Instances::sp()->flush());
        QFile file(Instances::sp()->path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\"isDark\": true"));

        clickAt(m_window, inSheet(QStringLiteral("themeSystem")));
        // The follow-the-system button removes the key again rather than storing false.
        QVERIFY(storedIsDark().isUndefined());
        QVERIFY(meSheet()->property("opened").toBool());  // the buttons do not close the sheet
    }

    // The "Theme", "Download (WIP)" and "NSFW (WIP)" rows and the switch change nothing.
    void placeholderRowsDoNothing_data()
    {
        // Each row names an item in the sheet that must react to a tap with nothing.
        QTest::addColumn<QString>("target");
        QTest::newRow("Theme row") << QStringLiteral("themeRow");
        QTest::newRow("Download row") << QStringLiteral("downloadRow");
        QTest::newRow("NSFW row") << QStringLiteral("nsfwRow");
        QTest::newRow("NSFW switch") << QStringLiteral("nsfwSwitch");
    }

    void placeholderRowsDoNothing()
    {
        QFETCH(QString, target);
        // Opens the sheet only when a previous case left it closed.
        if (!meSheet()->property("opened").toBool())
            openSheet();
        QSignalSpy plain(Toasts::instance(), &Toasts::plainRequested);
        QSignalSpy primary(Toasts::instance(), &Toasts::primaryRequested);
        const QJsonValue before = storedIsDark();
        QQuickItem *item = inSheet(target);
        QVERIFY(item);
        // The title side of a row: away from the theme buttons and the switch.
        clickAt(m_window, item, target == QLatin1String("nsfwSwitch") ? QPointF(-1, -1) : QPointF(60, item->height() / 2));
        QVERIFY(QuickItems::settle(m_window));  // whatever the click queued has run
        // After the click nothing is stored, no toast of either kind is asked for, no page is
        // pushed, the sheet stays open and the switch stays off.
        QCOMPARE(storedIsDark(), before);
        QCOMPARE(plain.count() + primary.count(), 0);
        QCOMPARE(depth(), 1);
        QVERIFY(meSheet()->property("opened").toBool());
        QCOMPARE(inSheet(QStringLiteral("nsfwSwitch"))->property("checked").toBool(), false);
    }

    void versionAndUpdateCheck()
    {
        if (!meSheet()->property("opened").toBool())
            openSheet();
        QQuickItem *version = inSheet(QStringLiteral("versionText"));
        // The version label is the instance version text with a "v" in front.
        QCOMPARE(version->property("text").toString(), QStringLiteral("v") + Instances::versionText());
        QSignalSpy plain(Toasts::instance(), &Toasts::plainRequested);
        // The update check compares against the metadata written in initTestCase, which carries
        // the installed version, hence the "latest" toast.
        clickAt(m_window, inSheet(QStringLiteral("updateRow")), QPointF(60, 24));
        QVERIFY(TestEnv::waitFor([&] { return plain.count() > 0; }));
        QCOMPARE(plain.first().first().toString(), QStringLiteral("Already the latest version"));
    }

    void backButtonClosesTheSheet()
    {
        if (!meSheet()->property("opened").toBool())
            openSheet();
        clickAt(m_window, inSheet(QStringLiteral("meBack")));
        QVERIFY(TestEnv::waitFor([&] { return !meSheet()->property("visible").toBool(); }));
        QCOMPARE(depth(), 1);  // the main page stays
        // Opened again, the sheet shows the choice made elsewhere.
        ThemeManager::setIsDark(false);
        openSheet();
        QObject *theme = m_app->engine()->singletonInstance<QObject *>(qmlTypeId("Ketra", 1, 0, "Theme"));
        QVERIFY(TestEnv::waitFor([&] {
            return inSheet(QStringLiteral("themeLight"))->property("color").value<QColor>() == theme->property("primary").value<QColor>();
        }));
        // Leaves the sheet closed so the next case opens it itself.
        QMetaObject::invokeMethod(meSheet(), "close");
    }

    // The window's back action closes the sheet first; the main page stays and asks nothing.
    void backActionClosesTheSheet()
    {
        openSheet();
        // primaryRequested carries the main page's exit prompt, so a count of zero shows the back
        // action never reached the page.
        QSignalSpy primary(Toasts::instance(), &Toasts::primaryRequested);
        QMetaObject::invokeMethod(m_window, "back");
        QVERIFY(TestEnv::waitFor([&] { return !meSheet()->property("visible").toBool(); }));
        QCOMPARE(primary.count(), 0);
        QCOMPARE(depth(), 1);
    }

    void cleanupTestCase()
    {
        // The window goes first, before the services it talks to.
        m_app.reset();
        m_services.reset();
    }
};

KETRA_TEST_MAIN(TestAiringApp)

#include "test_airing_app.moc"
