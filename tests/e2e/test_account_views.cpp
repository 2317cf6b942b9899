// The account's views in the whole application against ketra-services and a real Secret Service
// on a private bus: the Me page's AniList row in each of its states, the Library tab signed out
// and with lists, and the list editor in the account's score format. With KETRA_SCREENSHOT_DIR
// set, each state is saved there in the light and the dark theme.
#include "account/anilist_account.h"
#include "app/router.h"
#include "catalogue/queries.h"
#include "core/media_record.h"
#include "core/theme_manager.h"
#include "core/theme_state.h"
#include "core/toast.h"
#include "pages/library_page_state.h"
#include "support/account_test_base.h"
#include "support/app_window.h"
#include "support/quick_items.h"
#include "support/screenshots.h"
#include "support/test_main.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqml.h>
#include <QtQml/qqmlextensionplugin.h>

// Imports the statically linked Ketra QML module, so that the engine can resolve its types;
// router() looks up the "Ketra" 1.0 Router type id, which exists only once the module is
// registered.
Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
// Set in the copy of this test that runs without any keyring.
const char *const kNoKeyring = "KETRA_TEST_NO_KEYRING";
}

// Qt Test fixture whose private slots are the cases. initTestCase opens one application window
// that every case shares. init resets the settings and the stubbed AniList list before each case,
// and cleanup pops pages, closes the sheet, waits out library reloads and signs out, so no case
// inherits another's state. m_http, m_services, m_account, m_browserAt, settings(), signIn() and
// issueToken() come from AccountTestBase.
class TestAccountViews : public QObject, protected AccountTestBase
{
    Q_OBJECT

    std::unique_ptr<AppWindow> m_app;
    // Points into m_app's window, so it is valid only while m_app lives.
    QQuickWindow *m_window = nullptr;
    QJsonArray m_media;  // the first titles of the demo catalogue
    // Detail pages receive a raw pointer from pushDetail, so the records are kept here until
    // cleanup has popped those pages and clears the list.
    QList<MediaRecordPtr> m_records;

    QQuickItem *find(const QString &name) const { return m_app->find(name); }
    QQuickItem *navigator() const { return find(QStringLiteral("navigator")); }
    // The page on top of the navigator, read from its currentItem property.
    QQuickItem *top() const { return navigator()->property("currentItem").value<QQuickItem *>(); }
    // The home page's state object, which owns the selected tab index and the onPageChange slot.
    QObject *mainState() const { return find(QStringLiteral("myHomePage"))->property("pageState").value<QObject *>(); }
    QObject *meSheet() const { return find(QStringLiteral("airingSchedulePage"))->property("meSheet").value<QObject *>(); }
    // Fetches the QML singleton from this engine by its registered type id rather than
    // constructing a Router, so pushes reach the navigator on screen.
    Router *router() const { return m_app->engine()->singletonInstance<Router *>(qmlTypeId("Ketra", 1, 0, "Router")); }
    // A missing item yields a placeholder instead of a null dereference, so a failing QCOMPARE
    // names what was absent; text("pinError") with no such item returns "<no pinError>". With `in`
    // given, the search is scoped to that subtree.
    QString text(const QString &name, QQuickItem *in = nullptr) const
    {
        QQuickItem *item = in ? QuickItems::findItem(in, name) : find(name);
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }
    // Requires a nonzero width as well as isVisible, so an item that is visible but collapsed to
    // no width counts as not shown.
    bool shows(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible() && item->width() > 0;
    }
    QQuickItem *anilistRow() const { return find(QStringLiteral("anilistRow")); }

    // Calls the slot by name, then waits for selectedIndex because the switch is checked through
    // the page state rather than assumed. A QVERIFY in this void helper returns only from the
    // helper, though it still marks the case failed.
    void showTab(int index)
    {
        QMetaObject::invokeMethod(mainState(), "onPageChange", Q_ARG(int, index));
        QVERIFY(TestEnv::waitFor([&] { return mainState()->property("selectedIndex").toInt() == index; }));
    }
    void openMeSheet()
    {
        // The sheet is opened only after tab 2 is selected, and the wait is for "opened", which is
        // set once the opening has finished rather than when it starts.
        showTab(2);
        QMetaObject::invokeMethod(meSheet(), "open");
        QVERIFY(TestEnv::waitFor([&] { return meSheet()->property("opened").toBool(); }));
    }
    void closeMeSheet()
    {
        // Waits for "visible" to turn false, which marks the end of closing, so a following open
        // or cleanup does not race the close.
        QMetaObject::invokeMethod(meSheet(), "close");
        QVERIFY(TestEnv::waitFor([&] { return !meSheet()->property("visible").toBool(); }));
    }
    // Builds a record from the demo title at `index`, keeps it alive in m_records and pushes the
    // detail route with it. It succeeds only once the top page is the detail page and the
    // navigator is no longer busy. A timeout returns nullptr, so callers check the result with
    // QVERIFY.
    QQuickItem *pushDetail(int index)
    {
        m_records.append(MediaRecord::create(m_media.at(index).toObject()));
        router()->push(QStringLiteral("ketra://anime/detail"), m_records.last().data());
        if (!TestEnv::waitFor([&] { return top()->objectName() == QLatin1String("animeDetailPage") && !navigator()->property("busy").toBool(); }))
            return nullptr;
        return top();
    }

    // A failed save fails the case, even though saving only happens when the screenshot directory
    // is set.
    void shoot(const QString &name) { QVERIFY(Screenshots::saveBothThemes(m_window, name)); }

private slots:
    void initTestCase()
    {
        // The child copy passes false here, so it runs without a keyring.
        QVERIFY(setUp(!qEnvironmentVariableIsSet(kNoKeyring)));
        // Asks the stubbed service for page 1 with 8 anime sorted by ID, so the titles are the
        // same on every run. The array is taken from data.Page.media in the reply.
        m_media = m_http->query(CatalogueQueries::mediaPage(), {{"page", 1}, {"size", 8}, {"type", "ANIME"}, {"sort", QJsonArray{"ID"}}})
                      .object()[u"data"][u"Page"][u"media"].toArray();
        // Cases index into these titles (pushDetail(0), pushDetail(1), and the first three in
        // changesWaitingAreCounted), so the count is checked once here.
        QCOMPARE(m_media.size(), 8);
        m_app = std::make_unique<AppWindow>();
        // A fixed 1000×760 window keeps screenshots comparable and bounds how many list rows fit
        // on screen, which longListsMakeOnlyTheRowsOnScreen relies on.
        QVERIFY(m_app->open(QSize(1000, 760)));
        m_window = m_app->window();
    }

    // Runs before each case: settings() with no argument restores the defaults, m_browserAt is
    // cleared so browser checks see only this case's opens, and the stub is reset to a 12-entry
    // list scored in POINT_10.
    void init()
    {
        settings();
        m_browserAt.clear();
        m_http->send(QStringLiteral("/test/anilist/list?count=12"));
        m_http->send(QStringLiteral("/test/anilist/format?value=POINT_10"));
    }

    void cleanup()
    {
        // Calls the window's back slot until only the root page is left on the navigator.
        while (navigator()->property("depth").toInt() > 1)
            QMetaObject::invokeMethod(m_window, "back");
        // Closes the Me sheet only if it is still showing, since most cases leave it closed.
        if (meSheet()->property("visible").toBool())
            closeMeSheet();
        // The Library tab reads the lists again shortly after a change: no request outlives the test.
        auto *library = qobject_cast<LibraryPageState *>(find(QStringLiteral("libraryLists"))->property("pageState").value<QObject *>());
        QVERIFY(library);
        QVERIFY(TestEnv::waitFor([&] { return !library->reloadPending() && !library->loading(); }));
        // Blocks on the coroutine so the next case starts fully signed out.
        QCoro::waitFor(m_account->forget());
        m_records.clear();
    }

    void signedOutRowOffersSignInAndPaste()
    {
        // Every case but sessionOnlyWithoutAKeyring skips when the variable is set, because these
        // states need a working keyring.
        if (qEnvironmentVariableIsSet(kNoKeyring))
            QSKIP("run by the copy with a keyring");
        openMeSheet();
        // The title is looked up inside the AniList row, not from the root, so a same-named item
        // elsewhere cannot be read.
        QCOMPARE(text(QStringLiteral("rowTitle"), anilistRow()), QStringLiteral("AniList"));
        QCOMPARE(text(QStringLiteral("anilistNote")), QStringLiteral("Signed out"));
        QVERIFY(shows(QStringLiteral("anilistSignIn")));
        QVERIFY(shows(QStringLiteral("anilistPaste")));
        QVERIFY(!shows(QStringLiteral("anilistSignOut")));
        shoot(QStringLiteral("account-row-signed-out"));

        // m_browserAt records the URL the application asks to open, so the OAuth start is checked
        // without a real browser.
        QuickItems::clickAt(m_window, find(QStringLiteral("anilistSignIn")));
        QVERIFY(TestEnv::waitFor([&] { return !m_browserAt.isEmpty(); }));
        QCOMPARE(m_browserAt.path(), QStringLiteral("/api/v2/oauth/authorize"));
        QVERIFY(TestEnv::waitFor([&] { return text(QStringLiteral("anilistNote")) == u"Waiting for the browser…"_qs; }));
        // After the browser was launched, the paste action is expected to open the pin dialog with
        // its pinField.
        QuickItems::clickAt(m_window, find(QStringLiteral("anilistPaste")));
        QVERIFY(TestEnv::waitFor([&] { return shows(QStringLiteral("pinField")); }));

        // The dialog's button opens the pin flow's authorize page.
        m_browserAt.clear();
        QuickItems::clickAt(m_window, find(QStringLiteral("pinGetToken")));
        QVERIFY(TestEnv::waitFor([&] { return !m_browserAt.isEmpty(); }));
        // The redirect_uri is compared in decoded form, so the pin-flow URL matches as plain text.
        QVERIFY(m_browserAt.query(QUrl::FullyDecoded).contains(u"redirect_uri="_qs + AnilistAccount::pinUrl().toString()));

        // A refused token: the dialog stays, with the reason, until the next try.
        find(QStringLiteral("pinField"))->setProperty("text", QStringLiteral("not-a-token"));
        // Return submits the pin dialog, the same as its confirm action.
        QTest::keyClick(m_window, Qt::Key_Return);
        QVERIFY(TestEnv::waitFor([&] { return shows(QStringLiteral("pinError")); }));
        QCOMPARE(text(QStringLiteral("pinError")), QStringLiteral("AniList refused this token"));
        QVERIFY(shows(QStringLiteral("pinField")));
        shoot(QStringLiteral("pin-dialog-refused"));
        // A token issued by the test services is accepted, which closes the dialog and signs in.
        find(QStringLiteral("pinField"))->setProperty("text", QString::fromUtf8(issueToken()));
        QTest::keyClick(m_window, Qt::Key_Return);
        QVERIFY(TestEnv::waitFor([&] { return !shows(QStringLiteral("pinField")) && m_account->signedIn(); }));
        // Signs out again so the next section starts from the signed-out row.
        QCoro::waitFor(m_account->forget());

        // No client id: the row says which setting is missing and no browser opens.
        settings({{"anilistClientId", ""}});
        m_browserAt.clear();
        QuickItems::clickAt(m_window, find(QStringLiteral("anilistSignIn")));
        QVERIFY(TestEnv::waitFor([&] {
            return Toasts::instance()->lastMessage() == QLatin1String("Sign-in is not set up: fill the setting \"anilistClientId\"");
        }));
        shoot(QStringLiteral("sign-in-not-set-up"));
        // No URL was recorded, so the missing client id stopped the sign-in before any browser
        // launch.
        QCOMPARE(m_browserAt, QUrl());
    }

    void signedInRowShowsAvatarAndName()
    {
        if (qEnvironmentVariableIsSet(kNoKeyring))
            QSKIP("run by the copy with a keyring");
        // With the account signed in, the row swaps its title for the viewer's name and its icon
        // for the avatar.
        QVERIFY(signIn());
        openMeSheet();
        QCOMPARE(text(QStringLiteral("rowTitle"), anilistRow()), QStringLiteral("Demo Viewer"));
        // Signed in with nothing queued, the note is empty.
        QCOMPARE(text(QStringLiteral("anilistNote")), QString());
        QQuickItem *avatar = QuickItems::findItem(anilistRow(), QStringLiteral("rowIcon"));
        QCOMPARE(avatar->property("source").toUrl(), QUrl(m_account->avatar()));
        QVERIFY(TestEnv::waitFor([&] { return avatar->property("status").toInt() == 1; }));  // Image.Ready
        QVERIFY(shows(QStringLiteral("anilistSignOut")));
        QVERIFY(!shows(QStringLiteral("anilistSignIn")));
        shoot(QStringLiteral("account-row-signed-in"));

        // Signing out from the row puts back the generic title and the "Signed out" note.
        QuickItems::clickAt(m_window, find(QStringLiteral("anilistSignOut")));
        QVERIFY(TestEnv::waitFor([&] { return text(QStringLiteral("rowTitle"), anilistRow()) == QLatin1String("AniList"); }));
        QCOMPARE(text(QStringLiteral("anilistNote")), QStringLiteral("Signed out"));
    }

    void changesWaitingAreCounted()
    {
        if (qEnvironmentVariableIsSet(kNoKeyring))
            QSKIP("run by the copy with a keyring");
        QVERIFY(signIn());
        openMeSheet();
        // Points GraphQL at a local address where the changes do not get through, so each
        // applyChange stays queued and the note counts it.
        settings({{"anilistGraphqlUrl", "http://127.0.0.1:9/graphql"}});
        // The note is singular for one change and plural from two: "1 change waiting", then "2
        // changes waiting".
        const QStringList expected{"1 change waiting", "2 changes waiting", "3 changes waiting"};
        for (int i = 0; i < 3; ++i) {
            // Queues a PLANNING change for each of the first three demo titles. TestEnv::run
            // drives the coroutine before the note is checked.
            TestEnv::run(m_account->applyChange({m_media.at(i)[u"id"].toInt(), std::nullopt, false, QStringLiteral("PLANNING"),
                                                 std::nullopt, std::nullopt, std::nullopt}));
            QVERIFY(TestEnv::waitFor([&] { return text(QStringLiteral("anilistNote")) == expected.at(i); }));
        }
        shoot(QStringLiteral("account-row-changes-waiting"));
        // Restores the working GraphQL URL before flushing, so the queue can drain and the note
        // goes back to empty.
        settings();
        QCoro::waitFor(m_account->flush());
        QVERIFY(TestEnv::waitFor([&] { return text(QStringLiteral("anilistNote")).isEmpty(); }));
    }

    void sessionOnlyWithoutAKeyring()
    {
        // In the parent process the case only launches and checks the child; the signed-in checks
        // below run in the child alone.
        if (!qEnvironmentVariableIsSet(kNoKeyring)) {
            // The same test in a process whose session bus leads nowhere.
            QTemporaryDir dir;
            QProcess copy;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kNoKeyring), QStringLiteral("1"));
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
            copy.setProcessEnvironment(env);
            copy.setProcessChannelMode(QProcess::ForwardedChannels);
            // Runs this same test binary but names only this function, so the child runs just this
            // case with the variable set.
            copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("sessionOnlyWithoutAKeyring")});
            // Allows the child up to 300000 ms, that is five minutes.
            QVERIFY(copy.waitForFinished(300000));
            // A Qt Test executable exits with the number of failed checks, so 0 means the child's
            // case passed.
            QCOMPARE(copy.exitCode(), 0);
            return;
        }
        QVERIFY(signIn());
        // Without a keyring, sign-in still succeeds but is flagged as lasting only for this
        // session.
        QVERIFY(m_account->sessionOnly());
        openMeSheet();
        QCOMPARE(text(QStringLiteral("rowTitle"), anilistRow()), QStringLiteral("Demo Viewer"));
        QCOMPARE(text(QStringLiteral("anilistNote")), QStringLiteral("No keyring: signed in for this session only"));
        shoot(QStringLiteral("account-row-session-only"));
    }

    void librarySignedOutOffersSignIn()
    {
        if (qEnvironmentVariableIsSet(kNoKeyring))
            QSKIP("run by the copy with a keyring");
        // Tab 3 is the Library tab.
        showTab(3);
        QVERIFY(TestEnv::waitFor([&] { return shows(QStringLiteral("librarySignIn")); }));
        QVERIFY(!shows(QStringLiteral("libraryEntries")));
        QVERIFY(!shows(QStringLiteral("listChip_CURRENT")));
        shoot(QStringLiteral("library-signed-out"));
        QuickItems::clickAt(m_window, find(QStringLiteral("librarySignIn")));
        // The Library's sign-in button starts the same OAuth authorize flow as the Me row.
        QVERIFY(TestEnv::waitFor([&] { return m_browserAt.path() == QLatin1String("/api/v2/oauth/authorize"); }));
    }

    void libraryShowsTheLists()
    {
        if (qEnvironmentVariableIsSet(kNoKeyring))
            QSKIP("run by the copy with a keyring");
        // Overrides init's 12 entries before the tab loads and before sign-in, so the first fetch
        // already sees 27.
        m_http->send(QStringLiteral("/test/anilist/list?count=27"));
        showTab(3);
        QVERIFY(signIn());
        QVERIFY(TestEnv::waitFor([&] { return shows(QStringLiteral("libraryEntries")); }));
        QVERIFY(!shows(QStringLiteral("librarySignIn")));
        // 27 entries over six lists, in AniList's order: the first three lists hold one more.
        const QStringList chips{"Watching  5", "Planning  5", "Completed  5", "Rewatching  4", "Paused  4", "Dropped  4"};
        // Same order as the chips. Each chip is named listChip_ plus its status, and its text is
        // the label, two spaces, then the count; 5+5+5+4+4+4 gives 27.
        const QStringList statuses{"CURRENT", "PLANNING", "COMPLETED", "REPEATING", "PAUSED", "DROPPED"};
        // The lists arrive asynchronously, so the first chip is awaited before the other chips are
        // compared directly.
        QVERIFY(TestEnv::waitFor([&] { return text(QStringLiteral("chipText"), find(QStringLiteral("listChip_CURRENT"))) == chips.first(); }));
        for (qsizetype i = 0; i < statuses.size(); ++i)
            QCOMPARE(text(QStringLiteral("chipText"), find(u"listChip_"_qs + statuses.at(i))), chips.at(i));
        QQuickItem *entries = find(QStringLiteral("libraryEntries"));
        // Watching is the list selected at first, and it holds 5 entries.
        QVERIFY(TestEnv::waitFor([&] { return entries->property("count").toInt() == 5; }));
        QVERIFY(TestEnv::waitFor([&] {
            const QList<QQuickItem *> progress = QuickItems::findAll(entries, QStringLiteral("entryProgress"));
            // Waits until all five rows exist and the first row's progress shows a "watched /
            // total" form.
            return progress.size() == 5 && progress.first()->property("text").toString().contains(u" / "_qs);
        }));
        shoot(QStringLiteral("library-lists"));

        // Choosing the Paused chip swaps the rows to that list's 4 entries.
        QuickItems::clickAt(m_window, find(QStringLiteral("listChip_PAUSED")));
        QVERIFY(TestEnv::waitFor([&] { return entries->property("count").toInt() == 4; }));
    }

    void customListsAreTheirOwnSectionsAndRowsOpenTitleOrEditor()
    {
        if (qEnvironmentVariableIsSet(kNoKeyring))
            QSKIP("run by the copy with a keyring");
        // 12 entries, two a status; the first three (Watching, Planning, Completed) also in a custom list.
        m_http->send(QStringLiteral("/test/anilist/list?count=12&custom=Rewatch%20soon&customCount=3"));
        showTab(3);
        QVERIFY(signIn());
        // Custom lists get chips named with a "custom:" prefix followed by the list name.
        const QString custom = QStringLiteral("listChip_custom:Rewatch soon");
        QVERIFY(TestEnv::waitFor([&] { return shows(custom); }));
        QCOMPARE(text(QStringLiteral("chipText"), find(custom)), QStringLiteral("Rewatch soon  3"));
        // section() keeps the text after the two-space separator, so "Watching  2" gives "2". Each
        // of these four statuses holds two of the 12 entries.
        for (const QString &status : {u"CURRENT"_qs, u"PLANNING"_qs, u"COMPLETED"_qs, u"REPEATING"_qs})
            QCOMPARE(text(QStringLiteral("chipText"), find(u"listChip_"_qs + status)).section(u"  "_qs, 1), QStringLiteral("2"));
        // The custom list's chip comes after every status's.
        QVERIFY(TestEnv::waitFor([&] {
            // Chips wrap into rows, so "after" means on a lower row, or on the same row further
            // right.
            const QPointF at = find(custom)->mapToScene({}), dropped = find(QStringLiteral("listChip_DROPPED"))->mapToScene({});
            return at.y() > dropped.y() || (at.y() == dropped.y() && at.x() > dropped.x());
        }));
        QQuickItem *entries = find(QStringLiteral("libraryEntries"));
        QuickItems::clickAt(m_window, find(custom));
        // Waits on the model count and on the delegates created, so the screenshot shows the rows
        // themselves.
        QVERIFY(TestEnv::waitFor([&] { return entries->property("count").toInt() == 3 && QuickItems::findAll(entries, QStringLiteral("entryTitle")).size() == 3; }));
        shoot(QStringLiteral("library-custom-list"));

        // "Edit" on a Rewatching row opens the editor at once, with Rewatching chosen.
        QuickItems::clickAt(m_window, find(QStringLiteral("listChip_REPEATING")));
        // Rewatching holds 2 entries, and its rows must exist before one of their Edit buttons can
        // be clicked.
        QVERIFY(TestEnv::waitFor([&] { return entries->property("count").toInt() == 2 && !QuickItems::findAll(entries, QStringLiteral("entryEdit")).isEmpty(); }));
        QuickItems::clickAt(m_window, QuickItems::findAll(entries, QStringLiteral("entryEdit")).first());
        QVERIFY(TestEnv::waitFor([&] { return shows(QStringLiteral("listSave")); }));
        QObject *editor = nullptr;
        // More than one listEditor object can exist, so the visible one is chosen; if several are
        // visible, the last one found is kept.
        for (QObject *sheet : m_window->findChildren<QObject *>(QStringLiteral("listEditor")))
            editor = sheet->property("visible").toBool() ? sheet : editor;
        QVERIFY(editor);
        QCOMPARE(editor->property("status").toString(), QStringLiteral("REPEATING"));
        QVERIFY(shows(QStringLiteral("status_REPEATING")));
        QCOMPARE(find(QStringLiteral("status_REPEATING"))->property("chosen").toBool(), true);
        // The PLANNING option is labelled "Plan to watch" in the editor.
        QCOMPARE(text(QStringLiteral("statusText"), find(QStringLiteral("status_PLANNING"))), QStringLiteral("Plan to watch"));
        QVERIFY(TestEnv::waitFor([&] { return editor->property("opened").toBool(); }));
        shoot(QStringLiteral("library-edit-rewatching"));
        // The editor is closed and its close awaited before the row is tapped, so the tap reaches
        // the list and not the sheet.
        QMetaObject::invokeMethod(editor, "close");
        QVERIFY(TestEnv::waitFor([&] { return !editor->property("visible").toBool(); }));

        // A tap on the row itself opens the title's page.
        QuickItems::clickAt(m_window, QuickItems::findAll(entries, QStringLiteral("entryTitle")).first());
        QVERIFY(TestEnv::waitFor([&] { return top()->objectName() == QLatin1String("animeDetailPage") && !navigator()->property("busy").toBool(); }));
        // The next tests begin on the Watching list.
        find(QStringLiteral("libraryLists"))->property("pageState").value<QObject *>()->setProperty("status", QStringLiteral("CURRENT"));
    }

    void longListsMakeOnlyTheRowsOnScreen()
    {
        if (qEnvironmentVariableIsSet(kNoKeyring))
            QSKIP("run by the copy with a keyring");
        // 300 entries spread over six statuses give 50 in Watching.
        m_http->send(QStringLiteral("/test/anilist/list?count=300"));  // 50 in Watching
        showTab(3);
        QVERIFY(signIn());
        QQuickItem *entries = find(QStringLiteral("libraryEntries"));
        QVERIFY(TestEnv::waitFor([&] { return entries->property("count").toInt() == 50; }, 30000));  // paced by the rate limit
        // Counts only the title delegates that exist, which shows how many rows have been created.
        const auto rowsShown = [&] { return QuickItems::findAll(entries, QStringLiteral("entryTitle")); };
        QVERIFY(TestEnv::waitFor([&] { return !rowsShown().isEmpty(); }));
        // Fewer than 15 of the 50 rows exist, so rows are created as they come on screen. The
        // message prints the actual count on failure.
        QVERIFY2(rowsShown().size() < 15, qPrintable(QString::number(rowsShown().size())));

        // Scrolled to its end, the page shows the list's last row, inside the window.
        QQuickItem *page = find(QStringLiteral("libraryPage"));
        const auto *model = entries->property("model").value<QAbstractItemModel *>();
        // Reads row 49, the last of 50, through the model's "title" role, which is found by its
        // name in roleNames().
        const QString last = model->data(model->index(49, 0), model->roleNames().key("title")).toString();
        QVERIFY(!last.isEmpty());
        QVERIFY(TestEnv::waitFor([&] { return page->property("contentHeight").toReal() > 50 * 88; }));  // laid out
        // Setting contentY to contentHeight minus the page height scrolls the page to its very
        // end.
        page->setProperty("contentY", page->property("contentHeight").toReal() - page->height());
        QVERIFY(TestEnv::waitFor([&] {
            for (QQuickItem *title : rowsShown()) {
                // The title's rectangle is mapped into scene coordinates, so it counts only if it
                // lies fully between the window's top and bottom.
                const QRectF at = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
                if (title->property("text").toString() == last && at.top() >= 0 && at.bottom() <= m_window->height())
                    return true;
            }
            return false;
        }));
        // Even at the end of the list, fewer than 15 rows exist, so rows scrolled past are not all
        // kept.
        QVERIFY(rowsShown().size() < 15);
        shoot(QStringLiteral("library-long-list-end"));
        // Scrolls back to the top so later cases start from the first row.
        page->setProperty("contentY", 0);
    }

    // Each row gives a score format and the stepper's expected maximum and step.
    void editorShowsTheAccountsScoreFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("step");
        QTest::newRow("10 points") << "POINT_10" << 10.0 << 1.0;
        QTest::newRow("100 points") << "POINT_100" << 100.0 << 1.0;
        QTest::newRow("10 points with halves") << "POINT_10_DECIMAL" << 10.0 << 0.5;
        QTest::newRow("5 stars") << "POINT_5" << 5.0 << 1.0;
        QTest::newRow("3 smileys") << "POINT_3" << 3.0 << 1.0;
    }

    void editorShowsTheAccountsScoreFormat()
    {
        QFETCH(QString, format);
        QFETCH(double, maximum);
        QFETCH(double, step);
        if (qEnvironmentVariableIsSet(kNoKeyring))
            QSKIP("run by the copy with a keyring");
        // An empty list makes the title start off the list, so the detail page offers "ADD TO
        // LIST".
        m_http->send(QStringLiteral("/test/anilist/list?count=0"));
        m_http->send(QStringLiteral("/test/anilist/format?value=") + format);
        QVERIFY(signIn());
        QQuickItem *page = pushDetail(0);
        QVERIFY(page);
        QQuickItem *button = QuickItems::findItem(page, QStringLiteral("addToList"));
        QVERIFY(TestEnv::waitFor([&] { return text(QStringLiteral("listButtonText"), button) == QLatin1String("ADD TO LIST"); }));
        QuickItems::clickAt(m_window, button);
        QVERIFY(TestEnv::waitFor([&] { return shows(QStringLiteral("scoreStepper")); }));
        QQuickItem *score = find(QStringLiteral("scoreStepper"));
        QCOMPARE(score->property("maximum").toDouble(), maximum);
        QCOMPARE(score->property("step").toDouble(), step);
        // The stepper starts at zero out of the maximum, e.g. "0 / 100" for POINT_100.
        QCOMPARE(score->property("text").toString(), u"0 / "_qs + QString::number(maximum));
        for (int i = 0; i < 3; ++i)
            QuickItems::clickAt(m_window, find(QStringLiteral("scoreStepperPlus")));
        // Three clicks on plus give three steps: 3 for POINT_10, and 1.5 for POINT_10_DECIMAL.
        QVERIFY(TestEnv::waitFor([&] { return score->property("value").toDouble() == 3 * step; }));
        // Only the 10-point row is saved as a screenshot.
        if (format == QLatin1String("POINT_10"))
            shoot(QStringLiteral("list-editor"));

        // Saved: the button shows the status and progress.
        QuickItems::clickAt(m_window, find(QStringLiteral("listSave")));
        // A title with 0 or no episode count shows "?"; with 12 episodes the saved button reads
        // "WATCHING 0/12".
        const int episodes = m_media.at(0)[u"episodes"].toInt();
        const QString total = episodes > 0 ? QString::number(episodes) : QStringLiteral("?");
        QVERIFY(TestEnv::waitFor([&] { return text(QStringLiteral("listButtonText"), button) == u"WATCHING 0/"_qs + total; }));
    }

    void removingFromTheListAsksFirst()
    {
        if (qEnvironmentVariableIsSet(kNoKeyring))
            QSKIP("run by the copy with a keyring");
        // Starts with an empty list, so nothing is there to remove until the first save.
        m_http->send(QStringLiteral("/test/anilist/list?count=0"));
        QVERIFY(signIn());
        QQuickItem *page = pushDetail(1);
        QVERIFY(page);
        QQuickItem *button = QuickItems::findItem(page, QStringLiteral("addToList"));
        const auto buttonText = [&] { return text(QStringLiteral("listButtonText"), button); };
        // Waits until the previous editor has closed all the way before clicking, so the click is
        // not swallowed by a closing sheet. A failed QVERIFY here returns only from the lambda.
        const auto openEditor = [&] {
            QVERIFY(TestEnv::waitFor([&] { return !shows(QStringLiteral("listSave")); }));  // closed all the way
            QuickItems::clickAt(m_window, button);
            QVERIFY(TestEnv::waitFor([&] { return shows(QStringLiteral("listSave")); }));
        };
        QVERIFY(TestEnv::waitFor([&] { return buttonText() == QLatin1String("ADD TO LIST"); }));
        openEditor();
        QVERIFY(!shows(QStringLiteral("listRemove")));  // nothing to remove yet
        QuickItems::clickAt(m_window, find(QStringLiteral("listSave")));
        QVERIFY(TestEnv::waitFor([&] { return buttonText().startsWith(u"WATCHING"_qs); }));

        // Cancelled, nothing is sent and the entry stays; confirmed, it goes.
        // The Library tab's editor has a confirmation of its own: the one that opens is the page's.
        QObject *confirm = nullptr;
        // Keeps the last removeConfirm dialog that is opened and reports whether one was found.
        const auto openedConfirm = [&] {
            for (QObject *dialog : m_window->findChildren<QObject *>(QStringLiteral("removeConfirm")))
                confirm = dialog->property("opened").toBool() ? dialog : confirm;
            return confirm != nullptr;
        };
        // Counts the /graphql requests returned by requestsBeforeMark whose body contains a
        // DeleteMediaListEntry mutation.
        const auto deletions = [&] {
            const QList<QJsonObject> sent = m_services->requestsBeforeMark(QStringLiteral("/graphql"));
            return std::count_if(sent.begin(), sent.end(), [](const QJsonObject &request) {
                return request[u"body"].toString().contains(u"DeleteMediaListEntry"_qs);
            });
        };
        // The first pass cancels and the second confirms, so one run checks both outcomes in
        // order.
        for (const bool accept : {false, true}) {
            openEditor();
            QuickItems::clickAt(m_window, find(QStringLiteral("listRemove")));
            // Cleared on each pass, so the dialog from the previous pass is not mistaken for the
            // new one.
            confirm = nullptr;
            QVERIFY(TestEnv::waitFor(openedConfirm));
            QMetaObject::invokeMethod(confirm, accept ? "accept" : "reject");
            QVERIFY(TestEnv::waitFor([&] { return !confirm->property("visible").toBool(); }));
            if (!accept) {
                QCOMPARE(deletions(), 0);
                // After a cancel, saving closes the editor without removing the entry, so the next
                // openEditor can wait for listSave to disappear.
                QuickItems::clickAt(m_window, find(QStringLiteral("listSave")));
            }
        }
        QVERIFY(TestEnv::waitFor([&] { return buttonText() == QLatin1String("ADD TO LIST"); }));
        // Only the confirmed removal sent a delete: exactly one in total.
        QCOMPARE(deletions(), 1);
    }
};

// Generates main for this fixture, and turns off the keyring in the child copy that has the
// variable set.
KETRA_TEST_MAIN(TestAccountViews, .keyring = !qEnvironmentVariableIsSet(kNoKeyring))

#include "test_account_views.moc"
