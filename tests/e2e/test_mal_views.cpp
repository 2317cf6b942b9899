// The MyAnimeList views in the whole application against ketra-services and a real Secret
// Service on a private bus: the Me sheet with both accounts, the Library tab with MyAnimeList's
// lists only, and the compare sheet. With KETRA_SCREENSHOT_DIR set, each is saved there in the
// light and the dark theme.
#include "account/anilist_account.h"
#include "account/mal_account.h"
#include "support/account_test_base.h"
#include "support/app_window.h"
#include "support/quick_items.h"
#include "support/screenshots.h"
#include "support/test_main.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>

// Imports the statically linked QML plugin, so the window can find its types when it loads.
Q_IMPORT_QML_PLUGIN(KetraPlugin)

class TestMalViews : public QObject, protected AccountTestBase
{
    Q_OBJECT

    std::unique_ptr<AppWindow> m_app;
    // The window of the application opened in initTestCase. Screenshots and clicks go to it.
    QQuickWindow *m_window = nullptr;
    MalAccount *m_mal = nullptr;
    // Recorded by the browser hook. signInMal posts to it.
    QUrl m_malBrowserAt;

    QQuickItem *find(const QString &name) const { return m_app->find(name); }
    // The page states are reached through properties of named items, so each call looks them up
    // again in the live item tree.
    QObject *mainState() const { return find(QStringLiteral("myHomePage"))->property("pageState").value<QObject *>(); }
    QObject *meSheet() const { return find(QStringLiteral("airingSchedulePage"))->property("meSheet").value<QObject *>(); }
    // Text of the named item, searched under `in` when it is given. When no item is found, a
    // placeholder naming the item is returned, so a failed comparison says what was missing.
    QString text(const QString &name, QQuickItem *in = nullptr) const
    {
        QQuickItem *item = in ? QuickItems::findItem(in, name) : find(name);
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }
    // An item counts as shown only when it is visible and has a width. An item laid out at zero
    // width is not shown.
    bool shows(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible() && item->width() > 0;
    }
    // Changes tabs through the page state's own slot and waits until its selected index follows.
    void showTab(int index)
    {
        QMetaObject::invokeMethod(mainState(), "onPageChange", Q_ARG(int, index));
        QVERIFY(TestEnv::waitFor([&] { return mainState()->property("selectedIndex").toInt() == index; }));
    }
    void shoot(const QString &name) { QVERIFY(Screenshots::saveBothThemes(m_window, name)); }

    // The browser's part of MyAnimeList's sign-in.
    [[nodiscard]] bool signInMal()
    {
        // The same browser part as in the account test, without its checks: allow, load nothing,
        // then post the callback's own query from an origin on the callback's port.
        m_mal->signIn();
        const QUrl callback(QString::fromUtf8(m_http->send(m_malBrowserAt.toString(), "POST").header("Location")));
        // The loopback host is written out, and only the port is taken from the callback.
        const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(callback.port());
        m_http->send(callback.toString(QUrl::RemoveQuery), "POST", callback.query(QUrl::FullyEncoded).toUtf8(),
                     {{"Origin", origin}, {"Content-Type", "application/x-www-form-urlencoded"}});
        return TestEnv::waitFor([this] { return m_mal->signedIn(); });
    }

    QObject *libraryState() const { return find(QStringLiteral("libraryLists"))->property("pageState").value<QObject *>(); }

private slots:
    void initTestCase()
    {
        QVERIFY(setUp());
        m_http->setFollowRedirects(false);
        m_mal = MalAccount::instance();
        // The hook only records the URL, so no real browser opens.
        m_mal->setBrowser([this](const QUrl &url) {
            m_malBrowserAt = url;
            return true;
        });
        // The window is opened once for every case, at the size the screenshots show.
        m_app = std::make_unique<AppWindow>();
        QVERIFY(m_app->open(QSize(1000, 760)));
        m_window = m_app->window();
    }

    void init()
    {
        settings();
        // Both lists are set before each case: 20 AniList entries in POINT_10, and 20 MyAnimeList
        // entries plus 2 unmapped ones.
        m_http->send(QStringLiteral("/test/anilist/format?value=POINT_10"));
        m_http->send(QStringLiteral("/test/anilist/list?count=20"));
        m_http->send(QStringLiteral("/test/mal/list?count=20&unmapped=2"));
    }

    void cleanup()
    {
        // An open sheet is closed, and the close is waited for, so the next case starts with it
        // shut.
        if (meSheet()->property("visible").toBool()) {
            QMetaObject::invokeMethod(meSheet(), "close");
            QVERIFY(TestEnv::waitFor([&] { return !meSheet()->property("visible").toBool(); }));
        }
        QTest::qWait(300);  // the Library tab reads again shortly after a change
        // The Library's read must be over before the accounts are forgotten.
        QVERIFY(TestEnv::waitFor([&] { return !libraryState()->property("loading").toBool(); }));
        QCoro::waitFor(m_mal->forget());
        QCoro::waitFor(m_account->forget());
    }

    void meSheetShowsBothAccounts()
    {
        showTab(2);
        QMetaObject::invokeMethod(meSheet(), "open");
        QVERIFY(TestEnv::waitFor([&] { return meSheet()->property("opened").toBool(); }));
        // While signed out, the MyAnimeList row's title names the service. After sign-in it shows
        // the user name, as checked below.
        QCOMPARE(text(QStringLiteral("rowTitle"), find(QStringLiteral("malRow"))), QStringLiteral("MyAnimeList"));
        QCOMPARE(text(QStringLiteral("malNote")), QStringLiteral("Signed out"));
        QVERIFY(shows(QStringLiteral("malSignIn")));
        shoot(QStringLiteral("me-both-signed-out"));

        QVERIFY(signIn());
        QVERIFY(signInMal());
        // The title changes only once the sheet has the account's name.
        QVERIFY(TestEnv::waitFor([&] { return text(QStringLiteral("rowTitle"), find(QStringLiteral("malRow"))) == QLatin1String("ketra_mal"); }));
        QVERIFY(shows(QStringLiteral("malSignOut")));
        QVERIFY(shows(QStringLiteral("anilistSignOut")));
        shoot(QStringLiteral("me-both-signed-in"));

        // Each signs out on its own.
        QuickItems::clickAt(m_window, find(QStringLiteral("malSignOut")));
        // Signing MyAnimeList out leaves AniList signed in.
        QVERIFY(TestEnv::waitFor([&] { return !m_mal->signedIn(); }));
        QVERIFY(m_account->signedIn());
        QCOMPARE(text(QStringLiteral("malNote")), QStringLiteral("Signed out"));
    }

    void libraryShowsMalOnlyLists()
    {
        QVERIFY(signInMal());
        showTab(3);
        // With MyAnimeList alone, the Library is titled after it.
        QVERIFY(TestEnv::waitFor([&] { return text(QStringLiteral("listsTitle")) == QLatin1String("MyAnimeList"); }));
        QObject *state = libraryState();
        QVERIFY(TestEnv::waitFor([&] { return !state->property("loading").toBool() && find(QStringLiteral("libraryEntries"))->property("count").toInt() > 0; }));
        // Compare is not offered with one account.
        QVERIFY(!shows(QStringLiteral("compareButton")));
        shoot(QStringLiteral("library-mal-only"));
    }

    void compareSheetListsDifferences()
    {
        QVERIFY(signIn());
        QVERIFY(signInMal());
        showTab(3);
        // With both accounts, compare appears and the Library shows AniList's lists.
        QVERIFY(TestEnv::waitFor([&] { return shows(QStringLiteral("compareButton")); }));
        QCOMPARE(text(QStringLiteral("listsTitle")), QStringLiteral("AniList"));
        QuickItems::clickAt(m_window, find(QStringLiteral("compareButton")));
        QVERIFY(TestEnv::waitFor([&] { return find(QStringLiteral("compareRows")) && find(QStringLiteral("compareRows"))->property("count").toInt() > 0; }));
        // The summary is checked only once it ends with "differ".
        QVERIFY(TestEnv::waitFor([&] { return text(QStringLiteral("compareSummary")).endsWith(QLatin1String("differ")); }));
        shoot(QStringLiteral("compare-sheet"));
        const int before = find(QStringLiteral("compareRows"))->property("count").toInt();
        // A tap on the copyToMal item copies one row to MyAnimeList, which leaves one row fewer.
        QuickItems::clickAt(m_window, find(QStringLiteral("copyToMal")));
        QVERIFY(TestEnv::waitFor([&] { return find(QStringLiteral("compareRows"))->property("count").toInt() == before - 1; }));
        QObject *sheet = find(QStringLiteral("compareSheet"));
        // When find does not reach the sheet, the window's object children are searched for it.
        if (!sheet)
            sheet = m_window->findChild<QObject *>(QStringLiteral("compareSheet"));
        QMetaObject::invokeMethod(sheet, "close");
    }
};

KETRA_TEST_MAIN(TestMalViews, .keyring = true)

#include "test_mal_views.moc"
