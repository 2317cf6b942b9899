// The Library tab's "On this computer" section in the whole application over the bundled
// services: a series' sheet with the reason of its match, "Match to…" offering the lookup's
// candidates, and the note shown while the catalogue is offline. With KETRA_SCREENSHOT_DIR set,
// each is saved there in the light and the dark theme.
#include "app/startup_steps.h"
#include "core/app_config.h"
#include "core/instances.h"
#include "library/library.h"
#include "library/series_key.h"
#include "support/app_window.h"
#include "support/local_server.h"
#include "support/model_rows.h"
#include "support/quick_items.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Links the application's QML module into this test binary so the window can load its types.
Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
// Six files making four series keys: two first-season episodes, two season-2 episodes, a film and
// an unknown title. initTestCase waits for all four keys.
const QStringList kFiles = {
    "[Lanternfish] Mori Shoujo - 01 [1080p].mkv",
    "[Lanternfish] Mori Shoujo - 02 [1080p].mkv",
    "[Lanternfish] Mori Shoujo S2 - 03 [1080p].mkv",
    "[Lanternfish] Mori Shoujo S2 - 04 [1080p].mkv",
    "Mori Shoujo - Tsuki no Niwa (2024) [1080p].mkv",
    "[Orchid] Quokka Parade of the Zzyzx Dunes - 01 [720p].mkv",
};
}

class TestLibraryScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServicesProcess> m_services;
    std::unique_ptr<AppWindow> m_app;
    // The loaded application window, used for screenshots and image checks.
    QQuickWindow *m_window = nullptr;
    // Holds the media folder for the whole test case; later tests add files to it.
    QTemporaryDir m_dir;
    // Kept so the offline test can derive changed settings from it.
    QJsonObject m_settings;

    QQuickItem *find(const QString &name) const { return m_app->find(name); }
    QObject *section() const { return find(QStringLiteral("localLibrary")); }
    // The state object that the section exposes as its libraryState property; its series model
    // feeds the cards.
    QObject *localState() const { return section()->property("libraryState").value<QObject *>(); }
    // Popups are reached as properties of the section, by name.
    QObject *sheet(const char *name) const { return section()->property(name).value<QObject *>(); }
    bool isOpen(QObject *popup) const { return popup->property("opened").toBool(); }
    void shoot(const QString &name) { QVERIFY(Screenshots::saveBothThemes(m_window, name)); }

    void showLocalSection()
    {
        // Switching to page index 3 goes through the home page's state; the wait ends when its
        // selectedIndex shows the Library tab.
        QObject *main = find(QStringLiteral("myHomePage"))->property("pageState").value<QObject *>();
        QMetaObject::invokeMethod(main, "onPageChange", Q_ARG(int, 3));
        QVERIFY(TestEnv::waitFor([&] { return main->property("selectedIndex").toInt() == 3; }));
        QQuickItem *page = find(QStringLiteral("libraryPage"));
        // Scrolls the page so the section starts at the top. max with 0 keeps contentY from going
        // negative.
        page->setProperty("contentY", std::max(0.0, static_cast<QQuickItem *>(section())->y()));
    }

    void closeSheets()
    {
        // Closes both sheets and waits until each is hidden, so the next test starts with none
        // open.
        for (const char *name : {"seriesSheet", "matchSheet"}) {
            QMetaObject::invokeMethod(sheet(name), "close");
            QVERIFY(TestEnv::waitFor([&] { return !sheet(name)->property("visible").toBool(); }));
        }
    }

    /// The row of the matched cards whose reason contains `text`.
    int cardWith(const QString &text) const
    {
        // Returns the first row whose reason contains text, or -1 when no card has it.
        const auto rows = rowsOf(localState()->property("series").value<QAbstractItemModel *>());
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).value("reason").toString().contains(text))
                return i;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        m_services = std::make_unique<ServicesProcess>();
        QVERIFY(m_services->isRunning());
        const QString folder = m_dir.filePath("anime");
        for (const QString &name : kFiles)
            TestEnv::writeFile(folder + "/" + name);
        m_settings = TestEnv::settingsFor(m_services->baseUrl());
        m_settings.insert("libraryFolders", QJsonArray{folder});
        AppConfig::set(m_settings);
        // Blocks until the instances are built, after which Library::instance() exists.
        QCoro::waitFor(initInstances());
        QVERIFY(Library::instance());
        // Waits up to 30 s until all four series keys have a stored match entry.
        QVERIFY(TestEnv::waitFor([] { return Library::instance()->matches().size() == 4; }, 30000));
        m_app = std::make_unique<AppWindow>();
        // A fixed 1000×760 window gives screenshots of the same size.
        QVERIFY(m_app->open(QSize(1000, 760)));
        m_window = m_app->window();
        showLocalSection();
        // The covers the kept facts name are drawn before any picture is taken.
        QVERIFY(TestEnv::waitFor([&] { return localState()->property("series").value<QAbstractItemModel *>()->rowCount() == 3; }));
    }

    void cleanup() { closeSheets(); }

    void seriesSheetSaysWhyItMatched()
    {
        // The season-2 series is found by its reason text, since card order is not fixed here.
        const int row = cardWith("season 2");
        QVERIFY(row >= 0);
        // Each card's details item carries its row number in its object name.
        QQuickItem *details = find(QStringLiteral("seriesDetails_%1").arg(row));
        QVERIFY(details);
        QMetaObject::invokeMethod(details, "tapped");
        QVERIFY(TestEnv::waitFor([&] { return isOpen(sheet("seriesSheet")); }));
        // The exact reason string built for the season-2 match.
        QCOMPARE(find("matchReason")->property("text").toString(), QStringLiteral("title 'Mori Shoujo' + season 2 \u2192 sequel of 29002"));
        QVERIFY(QuickItems::imagesLoaded(m_window->contentItem()));  // the cover arrives from the services
        shoot("library-series-sheet");
    }

    void matchToOffersTheCandidatesFirst()
    {
        const int row = cardWith("season 2");
        QMetaObject::invokeMethod(find(QStringLiteral("seriesDetails_%1").arg(row)), "tapped");
        QVERIFY(TestEnv::waitFor([&] { return isOpen(sheet("seriesSheet")); }));
        QMetaObject::invokeMethod(find("seriesMatchTo"), "tapped");
        QVERIFY(TestEnv::waitFor([&] { return isOpen(sheet("matchSheet")); }));
        // Candidate items are named by media id; both seasons must be offered.
        QVERIFY(find("matchToCandidate_29002"));
        QVERIFY(find("matchToCandidate_29005"));
        // An automatic match can be undone from this sheet.
        QVERIFY(find("undoMatch")->isVisible());
        QCOMPARE(localState()->property("searching").toBool(), false);  // no search before the user asks
        QVERIFY(QuickItems::imagesLoaded(m_window->contentItem()));
        shoot("library-match-to");
    }

    void offlineNoteShowsWhileTheCatalogueIsAway()
    {
        // The note is hidden while the catalogue answers.
        QVERIFY(!find("offlineNote")->isVisible());
        QJsonObject settings = m_settings;
        // Moves the catalogue URL off the bundled services. The new file then forces a lookup that
        // fails.
        settings.insert("anilistGraphqlUrl", "http://127.0.0.1:9/graphql");
        AppConfig::set(settings);
        TestEnv::writeFile(m_dir.filePath("anime/[Orchid] Glass Harbor - 01 [720p].mkv"));
        Library::instance()->rescan();
        QVERIFY(TestEnv::waitFor([&] { return find("offlineNote")->isVisible(); }, 20000));
        QCOMPARE(find("offlineNote")->property("text").toString(), QStringLiteral("Offline: matches from the last scan"));
        // The three cards kept from the last scan remain, and the new file adds none.
        QCOMPARE(localState()->property("series").value<QAbstractItemModel *>()->rowCount(), 3);
        shoot("library-offline");
    }
};

KETRA_TEST_MAIN(TestLibraryScreens)
#include "test_library_screens.moc"
