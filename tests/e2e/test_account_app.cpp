// The AniList account against ketra-services and a real Secret Service on a private bus: both
// sign-in paths, where the token is kept, sign-out, a refused token, the lists, the list
// mutations and the queue of changes that could not be sent.
#include "account/account_documents.h"
#include "account/anilist_account.h"
#include "account/loopback_redirect.h"
#include "core/instances.h"
#include "core/preferences.h"
#include "core/media_record.h"
#include "core/toast.h"
#include "pages/library_page_state.h"
#include "pages/list_editor_state.h"
#include "support/account_test_base.h"
#include "support/model_rows.h"
#include "support/raw_server.h"
#include "support/test_main.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>

namespace {
// The token travels in the URL fragment, not the query: a Location of
// "...#access_token=abc&state=x" gives "abc".
QString tokenOf(const QByteArray &location)
{
    return QUrlQuery(QUrl(QString::fromUtf8(location)).fragment()).queryItemValue(QStringLiteral("access_token"));
}

// "mediaId:progress" of each row shown, top to bottom.
QStringList shown(const ListEntryModel *rows)
{
    QStringList out;
    for (const QVariantMap &row : rowsOf(rows))
        out.append(row[u"mediaId"_qs].toString() + u':' + row[u"progress"_qs].toString());
    return out;
}

QJsonObject bodyOf(const QJsonObject &logged)
{
    // Each logged request holds its body as JSON text under "body". Parsing it gives the GraphQL
    // query and variables, and text that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(logged[u"body"].toString().toUtf8()).object();
}

// Every file under the app's own directories that holds `needle`.
QStringList filesHolding(const QByteArray &needle)
{
    QStringList found;
    for (const auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
                                QStandardPaths::GenericCacheLocation}) {
        // Walks each location recursively, hidden files included, and reads every file whole. A
        // file that cannot be opened is skipped.
        QDirIterator it(QStandardPaths::writableLocation(location), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
                found.append(file.fileName());
        }
    }
    return found;
}
}

// Each test starts from settings() and a twelve-entry demo list, and ends with the account
// forgotten, so no sign-in, token or stored list carries into the next test.
class TestAccountApp : public QObject, protected AccountTestBase
{
    Q_OBJECT

    int m_a = 0;  // two titles of the demo catalogue
    int m_b = 0;

private slots:
    void initTestCase()
    {
        // The services answer large lists: they keep the fast unwinder this test runs without.
        qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS").replace(":fast_unwind_on_malloc=0", ""));
        QVERIFY(setUp());
        // Redirects are not followed, so the tests read the Location header of the authorize
        // answer themselves.
        m_http->setFollowRedirects(false);
        // The two lowest media ids, sorted by ID, become m_a and m_b.
        const QJsonArray media = m_http->query(QStringLiteral("{ Page(perPage: 2) { media(sort: ID) { id } } }"), {})
                                     .object()[u"data"][u"Page"][u"media"].toArray();
        QCOMPARE(media.size(), 2);
        m_a = media[0][u"id"].toInt();
        m_b = media[1][u"id"].toInt();
    }

    void init()
    {
        settings();
        // Resets the demo account to twelve list entries. Tests that need another size send their
        // own count after this.
        m_http->send(QStringLiteral("/test/anilist/list?count=12"));
        // The log is cleared, so each test counts only the requests it causes.
        m_services->clearLog();
    }

    void cleanup()
    {
        // Blocks until forgetting has finished, so the next test begins signed out.
        QCoro::waitFor(m_account->forget());
    }

    void signsInThroughTheBrowserAndTheLoopbackRedirect()
    {
        m_account->signIn();
        QVERIFY(m_account->signingIn());
        LoopbackRedirect *redirect = m_account->redirect();
        QVERIFY(redirect && redirect->isListening());
        const QString callback = QStringLiteral("http://127.0.0.1:%1/callback").arg(redirect->port());
        // Registers the test client with this listener's callback as its redirect, so the service
        // sends the browser back there.
        m_http->send(QStringLiteral("/test/anilist/client?id=ketra-test&redirect=") + QUrl::toPercentEncoding(callback));
        QCOMPARE(QUrlQuery(m_browserAt).queryItemValue("client_id"), QStringLiteral("ketra-test"));
        QCOMPARE(QUrlQuery(m_browserAt).queryItemValue("response_type"), QStringLiteral("token"));
        const QString state = QUrlQuery(m_browserAt).queryItemValue("state");
        QCOMPARE(state, redirect->state());
        // The state must match the listener's and be at least 32 characters long. It is checked
        // against the fragment again below.
        QVERIFY(state.size() >= 32);

        // The browser: the form, its "Authorize", the redirect with the token in the fragment.
        QVERIFY(m_http->send(m_browserAt.toString()).body.contains("Authorize"));
        // Posting the form stands for pressing Authorize. The answer is a redirect whose Location
        // is read, not followed.
        const QByteArray location = m_http->send(m_browserAt.toString(), "POST").header("Location");
        QVERIFY2(location.startsWith(callback.toUtf8() + '#'), location.constData());
        const HttpAnswer page = m_http->send(callback);
        // The callback page holds no token. Its script reads location.hash, because the fragment
        // never reaches the server.
        QVERIFY(page.body.contains("location.hash"));
        const QByteArray fragment = QUrl(QString::fromUtf8(location)).fragment().toUtf8();

        // Another page cannot post a token of its own; nor may a post lack its origin.
        for (const QByteArray &origin : {QByteArray("https://evil.example"), QByteArray()}) {
            QList<std::pair<QByteArray, QByteArray>> headers{{"Content-Type", "application/x-www-form-urlencoded"}};
            if (!origin.isEmpty())
                headers.append({"Origin", origin});
            QCOMPARE(m_http->send(callback, "POST", "access_token=forged", headers).status, 403);
        }
        QVERIFY(!m_account->signedIn());

        // The callback page's own origin is not enough: the post must bring back this sign-in's state.
        const QByteArray origin = QStringLiteral("http://127.0.0.1:%1").arg(redirect->port()).toUtf8();
        QVERIFY(QUrlQuery(QString::fromUtf8(fragment)).queryItemValue("state") == state);
        QString nearly = state;
        // nearly differs from the real state only in its last character, which becomes '1' if it
        // was '0' and '0' otherwise, so matching anything short of the full state would let it
        // through.
        nearly.back() = nearly.back() == u'0' ? u'1' : u'0';
        // Three bodies with the right Origin: no state, an empty state and the near miss. Each
        // must be refused, and the listener must keep waiting for the real post.
        for (const QByteArray &body : {QByteArray("access_token=forged"), QByteArray("access_token=forged&state="),
                                       QByteArray("access_token=forged&state=") + nearly.toUtf8()})
            QCOMPARE(m_http->send(callback, "POST", body, {{"Origin", origin}}).status, 403);
        QVERIFY(redirect->isListening());
        QVERIFY(!m_account->signedIn());

        // The callback page's script posts the fragment back.
        QCOMPARE(m_http->send(callback, "POST", fragment, {{"Origin", origin}}).status, 200);
        QVERIFY(TestEnv::waitFor([this] { return m_account->signedIn(); }));
        QCOMPARE(m_account->name(), QStringLiteral("Demo Viewer"));
        QCOMPARE(m_account->scoreFormat(), QStringLiteral("POINT_10"));
        QVERIFY(!m_account->signingIn());
        QVERIFY(!m_account->sessionOnly());
        // The keyring holds exactly the token from the redirect's fragment.
        QCOMPARE(keyringToken(), tokenOf(location));
        // One sign-in, one request: the listener is gone.
        QVERIFY(TestEnv::waitFor([this] { return !m_account->redirect() || !m_account->redirect()->isListening(); }));
        // The callback port now yields status 0 instead of any HTTP status.
        QCOMPARE(m_http->send(callback).status, 0);
    }

    void signsInWithAPastedToken()
    {
        // The dialog's button opens the authorize page that redirects to the pin page.
        m_http->send(QStringLiteral("/test/anilist/client?id=ketra-test&redirect=") + QUrl::toPercentEncoding(QStringLiteral("http://127.0.0.1:9/elsewhere")));
        m_account->openPinPage();
        QCOMPARE(QUrlQuery(m_browserAt).queryItemValue("client_id"), QStringLiteral("ketra-test"));
        QCOMPARE(QUrlQuery(m_browserAt).queryItemValue("response_type"), QStringLiteral("token"));
        QCOMPARE(QUrlQuery(m_browserAt).queryItemValue("redirect_uri", QUrl::FullyDecoded), AnilistAccount::pinUrl().toString());
        const QByteArray location = m_http->send(m_browserAt.toString(), "POST").header("Location");
        // The service sends the browser to the pin page with the token in the fragment, where a
        // user would copy it from.
        QVERIFY2(location.startsWith(AnilistAccount::pinUrl().toString().toUtf8() + "#access_token="), location.constData());

        // A refused token's reason stays until the next try.
        m_account->signInWithToken(QStringLiteral("not-a-token"));
        QVERIFY(TestEnv::waitFor([this] { return !m_account->signInError().isEmpty(); }));
        QCOMPARE(m_account->signInError(), QStringLiteral("AniList refused this token"));
        // The pasted token is wrapped in spaces and a newline, yet sign-in succeeds and the
        // earlier error clears.
        m_account->signInWithToken(QStringLiteral("  ") + tokenOf(location) + QStringLiteral("\n"));
        QVERIFY(TestEnv::waitFor([this] { return m_account->signedIn(); }));
        QCOMPARE(m_account->userId(), 5001);
        QCOMPARE(m_account->signInError(), QString());
        QCOMPARE(keyringToken(), tokenOf(location));
    }

    void withoutAClientIdSignInOnlySaysWhichSettingIsMissing()
    {
        // With an empty anilistClientId, both entry points must open no browser and start no
        // listener, and each must raise the same toast, two in all.
        settings({{"anilistClientId", ""}});
        m_browserAt.clear();
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        m_account->signIn();
        m_account->openPinPage();
        QCOMPARE(m_browserAt, QUrl());
        QVERIFY(!m_account->signingIn());
        QVERIFY(!m_account->redirect() || !m_account->redirect()->isListening());
        QCOMPARE(toasts.size(), 2);
        for (const QList<QVariant> &toast : toasts)
            QCOMPARE(toast.at(0).toString(), QStringLiteral("Sign-in is not set up: fill the setting \"anilistClientId\""));
    }

    void tokenIsInTheKeyringAndNowhereElse()
    {
        const QByteArray token = issueToken();
        QVERIFY(signInWith(token));
        QVERIFY(TestEnv::run(m_account->loadLists()).index() == 0);
        TestEnv::run(m_account->applyChange({m_a, std::nullopt, false, QStringLiteral("CURRENT"), 2, std::nullopt, std::nullopt}));
        // Instances::sp() is flushed, so anything it would write is on disk before the search.
        Instances::sp()->flush();
        QCOMPARE(keyringToken(), QString::fromUtf8(token));
        QCOMPARE(filesHolding(token), QStringList());
        const QList<QJsonObject> logged = m_services->requestsTo(QStringLiteral("/graphql"));
        // Sign-in, the lists and the change give at least three logged calls. Each shows the
        // authorization header as "redacted" and the token nowhere.
        QVERIFY(logged.size() >= 3);
        for (const QJsonObject &line : logged) {
            QCOMPARE(line[u"headers"][u"authorization"].toString(), QStringLiteral("redacted"));
            QVERIFY(!QJsonDocument(line).toJson().contains(token));
        }
    }

    void tokenGoesOnlyToTheEndpointOverHttpsOrLoopback_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("sent");
        // %1 takes the services' port. Only the numeric loopback address may get the token over
        // plain http, and "localhost" by name is refused just like another host.
        QTest::newRow("loopback http") << QStringLiteral("http://127.0.0.1:%1/graphql") << true;
        QTest::newRow("plain http elsewhere") << QStringLiteral("http://ketra.invalid:%1/graphql") << false;
        QTest::newRow("localhost by name") << QStringLiteral("http://localhost:%1/graphql") << false;
    }

    void tokenGoesOnlyToTheEndpointOverHttpsOrLoopback()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, sent);
        QVERIFY(signInWith(issueToken()));
        m_services->clearLog();
        // The endpoint changes after sign-in, so the request count shows whether the token-bearing
        // call went out.
        settings({{"anilistGraphqlUrl", endpoint.arg(QUrl(m_services->baseUrl()).port())}});
        TestEnv::run(m_account->listEntry(m_a));
        QCOMPARE(m_services->requestsTo(QStringLiteral("/graphql")).size(), sent ? 1 : 0);
        // A withheld request does not sign the account out.
        QVERIFY(m_account->signedIn());
    }

    void signOutForgetsTokenAndLists()
    {
        QVERIFY(signInWith(issueToken()));
        QVERIFY(TestEnv::run(m_account->loadLists()).index() == 0);
        // The account's list store in the app data location, which sign-out must delete.
        const QString store = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/anilist-account.sqlite";
        QVERIFY(QFile::exists(store));
        QSignalSpy signedOut(m_account, &AnilistAccount::signedOut);
        m_account->signOut();
        // Waits for both the signal and an empty keyring, since they need not arrive together.
        QVERIFY(TestEnv::waitFor([&] { return !signedOut.isEmpty() && keyringToken().isEmpty(); }));
        QVERIFY(!m_account->signedIn());
        QVERIFY(!QFile::exists(store));
        QVERIFY(!Instances::sp()->contains(QStringLiteral("anilistUserId")));
        m_services->clearLog();
        const auto lists = TestEnv::run(m_account->loadLists());
        // Signed out, loadLists answers an empty optional and sends no request at all.
        QVERIFY(std::get<std::optional<QJsonArray>>(lists) == std::nullopt);
        QCOMPARE(m_services->requests().size(), 0);
    }

    // Signing out while the Library tab reads the lists ends that read at once; the next
    // sign-in reads them again.
    void signOutDuringALoadThenSignInShowsTheLists()
    {
        QVERIFY(signInWith(issueToken()));
        LibraryPageState library;
        RawServer stalling;
        // Answers 200 but stalls the body, which holds the library's read open.
        stalling.on(QStringLiteral("/graphql"), {RawServer::Answer(200, "application/json", {}, RawServer::Body::Stall)});
        settings({{"anilistGraphqlUrl", stalling.url(QStringLiteral("/graphql"))}});
        library.loadData();
        // Waits for the request to reach the stalling server, so the sign-out below meets a read
        // in flight.
        QVERIFY(TestEnv::waitFor([&] { return stalling.hits(QStringLiteral("/graphql")) == 1; }));
        QVERIFY(library.loading());

        QSignalSpy signedOut(m_account, &AnilistAccount::signedOut);
        m_account->signOut();
        QVERIFY(TestEnv::waitFor([&] { return !signedOut.isEmpty(); }));
        // The pending read ends at sign-out, and the library shows no rows rather than waiting.
        QVERIFY(!library.loading());
        QCOMPARE(library.entries()->rowCount(), 0);

        // settings() restores the real endpoint. The second sign-in reads from the services, and
        // the stalling server still counts one request.
        settings();
        QVERIFY(signInWith(issueToken()));
        QVERIFY(TestEnv::waitFor([&] { return !library.loading() && library.entries()->rowCount() == 2; }));
        QVERIFY(library.error().isEmpty());
        QCOMPARE(stalling.hits(QStringLiteral("/graphql")), 1);
    }

    void refusedTokenSignsOutOnceWithAToast()
    {
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        // A refused token costs exactly one GraphQL request and leaves nothing in the keyring.
        QVERIFY(!signInWith("not-a-token"));
        QVERIFY(!m_account->signedIn());
        QCOMPARE(m_services->requestsTo(QStringLiteral("/graphql")).size(), 1);
        QVERIFY(keyringToken().isEmpty());

        QVERIFY(signInWith(issueToken()));
        // Revokes the token on the service side, so the next calls are refused.
        m_http->send(QStringLiteral("/test/anilist/revoke"));
        m_services->clearLog();
        toasts.clear();
        TestEnv::run(m_account->loadLists());
        TestEnv::run(m_account->listEntry(m_a));
        QVERIFY(!m_account->signedIn());
        QVERIFY(keyringToken().isEmpty());
        // Signed out after the first refusal; nothing more was sent with the dead token.
        QCOMPARE(m_services->requestsTo(QStringLiteral("/graphql")).size(), 1);
        // Two calls after the revocation raise one toast, not one for each refused call.
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("AniList signed you out: your sign-in expired"));
    }

    void listsAreReadInChunksOf500()
    {
        // 1203 entries need three chunks of 500: 500, 500 and 203.
        m_http->send(QStringLiteral("/test/anilist/list?count=1203"));
        QVERIFY(signInWith(issueToken()));
        m_services->clearLog();
        const auto lists = std::get<std::optional<QJsonArray>>(TestEnv::run(m_account->loadLists()));
        QVERIFY(lists);
        QCOMPARE(lists->size(), 1203);
        QList<int> chunks;
        for (const QJsonObject &line : m_services->requestsTo(QStringLiteral("/graphql"))) {
            const QJsonObject variables = bodyOf(line)[u"variables"].toObject();
            QCOMPARE(variables[u"perChunk"].toInt(), 500);
            QCOMPARE(variables[u"userId"].toInt(), 5001);
            chunks.append(variables[u"chunk"].toInt());
        }
        // Chunks are numbered from 1, one request each, with the user id and chunk size in every
        // request.
        QCOMPARE(chunks, (QList<int>{1, 2, 3}));
        const QJsonObject first = lists->first().toObject();
        QVERIFY(first[u"media"][u"title"].isObject());
        QVERIFY(first.contains(u"updatedAt"));

        // Unreachable: the stored lists of this account answer.
        settings({{"anilistGraphqlUrl", "http://127.0.0.1:9/graphql"}});
        // Unreachable, loadLists answers with the lists stored for this account, still 1203
        // entries.
        const auto offline = std::get<std::optional<QJsonArray>>(TestEnv::run(m_account->loadLists()));
        QVERIFY(offline);
        QCOMPARE(offline->size(), 1203);
    }

    void customListsAreListsOfTheirOwn()
    {
        // 700 entries over two chunks; the first 600 also in a custom list that spans both.
        m_http->send(QStringLiteral("/test/anilist/list?count=700&custom=Favourites&customCount=600"));
        QVERIFY(signInWith(issueToken()));
        const auto groups = std::get<std::optional<QJsonArray>>(TestEnv::run(m_account->loadListGroups()));
        QVERIFY(groups);
        QStringList names;
        int statusEntries = 0;
        for (const QJsonValue &group : *groups) {
            names.append(group[u"name"].toString());
            if (!group[u"isCustomList"].toBool())
                statusEntries += int(group[u"entries"].toArray().size());
        }
        // The six status groups come in this order, and the custom list comes last, under its own
        // name.
        QCOMPARE(names, (QStringList{"Watching", "Planning", "Completed", "Paused", "Dropped", "Rewatching", "Favourites"}));
        QCOMPARE(groups->last()[u"entries"].toArray().size(), 600);
        // The status groups alone add up to 700, so the custom list's 600 are the same entries
        // listed again.
        QCOMPARE(statusEntries, 700);
        const auto entries = std::get<std::optional<QJsonArray>>(TestEnv::run(m_account->loadLists()));
        QVERIFY(entries);
        // loadLists counts each entry once, whatever custom list also holds it.
        QCOMPARE(entries->size(), 700);

        // The library shows each status once, and the custom list after them under its name.
        LibraryPageState library;
        TestEnv::awaited(library.load());
        const QVariantList lists = library.lists();
        QCOMPARE(lists.size(), 7);
        int counted = 0;
        // The first six lists are the statuses, and their counts sum to all 700 entries.
        for (qsizetype i = 0; i < 6; ++i) {
            QVERIFY(!lists.at(i).toMap()[u"custom"_qs].toBool());
            counted += lists.at(i).toMap()[u"count"_qs].toInt();
        }
        QCOMPARE(counted, 700);
        const QVariantMap custom = lists.last().toMap();
        QCOMPARE(custom[u"name"_qs].toString(), QStringLiteral("Favourites"));
        QCOMPARE(custom[u"count"_qs].toInt(), 600);
        QVERIFY(custom[u"custom"_qs].toBool());
        library.setStatus(QStringLiteral("COMPLETED"));
        // Index 2 is Completed, following the order checked above.
        QCOMPARE(library.entries()->rowCount(), lists.at(2).toMap()[u"count"_qs].toInt());
        // The custom list is chosen by the status value its own map gives.
        library.setStatus(custom[u"status"_qs].toString());
        QCOMPARE(library.entries()->rowCount(), 600);
    }

    void editorOffersEveryStatusAndShowsRewatching()
    {
        // REPEATING is offered as a status of its own and named "Rewatching".
        QCOMPARE(ListEditorState::statuses(), (QStringList{"CURRENT", "PLANNING", "COMPLETED", "REPEATING", "PAUSED", "DROPPED"}));
        QStringList names;
        for (const QString &status : ListEditorState::statuses())
            names.append(ListEditorState::statusName(status));
        QCOMPARE(names, (QStringList{"Watching", "Plan to watch", "Completed", "Rewatching", "Paused", "Dropped"}));

        QVERIFY(signInWith(issueToken()));
        // A REPEATING entry with progress 3, on a media of 12 episodes, gives the button
        // "REWATCHING 3/12".
        TestEnv::run(m_account->applyChange({m_a, std::nullopt, false, QStringLiteral("REPEATING"), 3, std::nullopt, std::nullopt}));
        const MediaRecordPtr record = MediaRecord::create({{"id", m_a}, {"episodes", 12}});
        ListEditorState editor;
        editor.setRecord(record.data());
        QVERIFY(TestEnv::waitFor([&] { return editor.listed(); }));
        QCOMPARE(editor.status(), QStringLiteral("REPEATING"));
        QCOMPARE(editor.buttonText(), QStringLiteral("REWATCHING 3/12"));
    }

    void mutationsSendExactlyTheChange_data()
    {
        QTest::addColumn<QJsonObject>("first");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("add with status, progress and score")
            << QJsonObject() << QJsonObject{{"mediaId", m_a}, {"status", "CURRENT"}, {"progress", 7}, {"score", 8.5}};
        QTest::newRow("progress only") << QJsonObject() << QJsonObject{{"mediaId", m_a}, {"progress", 4}};
    }

    void mutationsSendExactlyTheChange()
    {
        QFETCH(QJsonObject, expected);
        QVERIFY(signInWith(issueToken()));
        m_services->clearLog();
        // Starts from a change of m_a with every optional empty, then sets only the fields present
        // in expected.
        ListChange change{m_a, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        if (expected.contains("status"))
            change.status = expected["status"].toString();
        if (expected.contains("progress"))
            change.progress = expected["progress"].toInt();
        if (expected.contains("score"))
            change.score = expected["score"].toDouble();
        const auto saved = std::get<std::optional<QJsonObject>>(TestEnv::run(m_account->applyChange(change)));
        QVERIFY(saved && saved->contains(u"id"));
        const QList<QJsonObject> sent = m_services->requestsTo(QStringLiteral("/graphql"));
        QCOMPARE(sent.size(), 1);
        // The variables equal expected exactly, so no unset field is sent, not even as null.
        QCOMPARE(bodyOf(sent.first())[u"variables"].toObject(), expected);
        QVERIFY(bodyOf(sent.first())[u"query"].toString().startsWith("mutation SaveMediaListEntry"));

        // The mutation's answer is in the cache: read offline, the entry shows it.
        settings({{"anilistGraphqlUrl", "http://127.0.0.1:9/graphql"}});
        TestEnv::run(m_account->listEntry(m_a));  // no entry stored for the media yet: nothing
        settings();
        // Back online, listEntry gives the mutation's progress, or 0 when expected has none.
        const auto entry = std::get<std::optional<QJsonObject>>(TestEnv::run(m_account->listEntry(m_a)));
        QCOMPARE(entry->value(u"progress").toInt(), expected["progress"].toInt());

        m_services->clearLog();
        const int id = saved->value(u"id").toInt();
        // A removal passes the saved id with true, and only {id} goes into the variables.
        TestEnv::run(m_account->applyChange({m_a, id, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
        const QList<QJsonObject> removed = m_services->requestsTo(QStringLiteral("/graphql"));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(bodyOf(removed.first())[u"variables"].toObject(), (QJsonObject{{"id", id}}));
        // After removal the entry reads back as an empty object.
        QVERIFY(std::get<std::optional<QJsonObject>>(TestEnv::run(m_account->listEntry(m_a)))->isEmpty());
    }

    void unsentChangesWaitAndGoInOrder()
    {
        QVERIFY(signInWith(issueToken()));
        settings({{"anilistGraphqlUrl", "http://127.0.0.1:9/graphql"}});
        TestEnv::run(m_account->applyChange({m_a, std::nullopt, false, QStringLiteral("CURRENT"), 5, std::nullopt, std::nullopt}));
        TestEnv::run(m_account->applyChange({m_b, std::nullopt, false, QStringLiteral("PLANNING"), std::nullopt, std::nullopt, std::nullopt}));
        TestEnv::run(m_account->applyChange({m_a, std::nullopt, false, std::nullopt, 3, 9.0, std::nullopt}));
        // Three changes made while unreachable leave two pending, because the second change to m_a
        // joins the first.
        QCOMPARE(m_account->pendingChanges(), 2);

        settings();
        m_services->clearLog();
        QCoro::waitFor(m_account->flush());
        QCOMPARE(m_account->pendingChanges(), 0);
        QList<QJsonObject> sent;
        for (const QJsonObject &line : m_services->requestsTo(QStringLiteral("/graphql")))
            sent.append(bodyOf(line)[u"variables"].toObject());
        // The joined change keeps status CURRENT and progress 5, takes score 9 from the later
        // change, and does not take its progress 3. The changes go in the order they were first
        // queued: m_a, then m_b.
        QCOMPARE(sent, (QList<QJsonObject>{{{"mediaId", m_a}, {"status", "CURRENT"}, {"progress", 5}, {"score", 9}},
                                           {{"mediaId", m_b}, {"status", "PLANNING"}}}));
    }

    // The Library tab reads the lists again after each change from the editor, and after queued
    // changes went out; the rows shown stay until the new answer replaces them, and only the rows
    // that changed move, appear or go.
    void libraryFollowsEditsWithoutEmptying()
    {
        QVERIFY(signInWith(issueToken()));
        LibraryPageState library;
        TestEnv::awaited(library.load());
        ListEntryModel *rows = library.entries();
        QCOMPARE(rows->rowCount(), 2);  // twelve entries over six lists
        const QStringList before = shown(rows);
        int fewest = rows->rowCount();
        int resets = 0;
        // fewest records the lowest row count after any removal, and resets counts model resets.
        // Together they show whether the list ever emptied in between.
        connect(rows, &QAbstractItemModel::rowsRemoved, this, [&] { fewest = std::min(fewest, rows->rowCount()); });
        connect(rows, &QAbstractItemModel::modelReset, this, [&] { ++resets; });

        // The older entry, one episode further: it moves to the top with its new progress.
        const int older = rowsOf(rows).last()[u"mediaId"_qs].toInt();
        // Progress is shown as "N / M", and the part before " / " is the watched count.
        const int progress = rowsOf(rows).last()[u"progress"_qs].toString().section(u" / "_qs, 0, 0).toInt();
        const MediaRecordPtr record = MediaRecord::create({{"id", older}});
        ListEditorState editor;
        editor.setRecord(record.data());
        QVERIFY(TestEnv::waitFor([&] { return editor.listed(); }));
        // One episode more moves the older entry to the top, and the row that was first becomes
        // last.
        editor.save(QStringLiteral("CURRENT"), progress + 1, 0);
        QVERIFY(TestEnv::waitFor([&] { return shown(rows).first().startsWith(QString::number(older) + u':'); }));
        QCOMPARE(rowsOf(rows).first()[u"progress"_qs].toString().section(u" / "_qs, 0, 0).toInt(), progress + 1);
        QCOMPARE(shown(rows).last(), before.first());

        // Removed: its row goes, the other stays, and the list's count follows.
        editor.remove();
        QVERIFY(TestEnv::waitFor([&] { return rows->rowCount() == 1; }));
        QCOMPARE(shown(rows), QStringList{before.first()});
        // The first list's count follows the removal.
        QCOMPARE(library.lists().first().toMap()[u"count"_qs].toInt(), 1);

        // Unreachable: the change waits and the list shows what AniList has; once sent, the list
        // shows the change.
        const int remaining = rowsOf(rows).first()[u"mediaId"_qs].toInt();
        const MediaRecordPtr other = MediaRecord::create({{"id", remaining}});
        editor.setRecord(other.data());
        QVERIFY(TestEnv::waitFor([&] { return editor.listed(); }));
        settings({{"anilistGraphqlUrl", "http://127.0.0.1:9/graphql"}});
        // The endpoint is unreachable, so this save is queued instead of sent.
        editor.save(QStringLiteral("CURRENT"), editor.progress() + 1, 0);
        QVERIFY(TestEnv::waitFor([&] { return m_account->pendingChanges() == 1 && !library.loading(); }));
        QVERIFY(TestEnv::waitFor([&] { return !library.reloadPending() && !library.loading(); }));  // the reload after the queued change
        // After the reload that follows the queued change, the row still shows the progress the
        // service has.
        QCOMPARE(shown(rows), QStringList{before.first()});
        settings();
        // flush sends the queued change, after which the library reloads and shows the editor's
        // progress.
        QCoro::waitFor(m_account->flush());
        QVERIFY(TestEnv::waitFor([&] { return shown(rows) != QStringList{before.first()}; }));
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(rowsOf(rows).first()[u"progress"_qs].toString().section(u" / "_qs, 0, 0).toInt(), editor.progress());

        // Across all three edits the rows dropped to 1 only at the removal, and the model was
        // never reset.
        QCOMPARE(fewest, 1);
        QCOMPARE(resets, 0);
    }

    void watchedEpisodesMoveProgress()
    {
        // An empty list, so m_a starts unlisted.
        m_http->send(QStringLiteral("/test/anilist/list?count=0"));
        QVERIFY(signInWith(issueToken()));
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        // Five reports of an episode and the fraction watched, for a media of 12 episodes. Only
        // three of them raise toasts, for 1, 3 and 12. The report for episode 2, after episode 3,
        // does not move progress back.
        for (const auto &[episode, fraction] : {std::pair{1, 0.5}, {1, 0.9}, {3, 0.86}, {2, 0.99}, {12, 0.9}})
            TestEnv::run(m_account->trackEpisode(m_a, episode, 12, fraction));
        const auto entry = std::get<std::optional<QJsonObject>>(TestEnv::run(m_account->listEntry(m_a)));
        QCOMPARE(entry->value(u"progress").toInt(), 12);
        // Reaching episode 12 of 12 also marks the entry COMPLETED.
        QCOMPARE(entry->value(u"status").toString(), QStringLiteral("COMPLETED"));
        QStringList told;
        for (const QList<QVariant> &toast : toasts)
            told.append(toast.first().toString());
        QCOMPARE(told, (QStringList{"AniList: 1 / 12", "AniList: 3 / 12", "AniList: 12 / 12"}));
    }
};

KETRA_TEST_MAIN(TestAccountApp, .keyring = true)

#include "test_account_app.moc"
