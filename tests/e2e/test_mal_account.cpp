// The MyAnimeList account against ketra-services and a real Secret Service on a private bus:
// sign-in with PKCE and `state` through the loopback redirect, tokens in the keyring, refresh on
// 401 and a refused refresh, public reads, MyAnimeList-only lists in the Library tab, and a
// replay of random edits over both trackers with failures injected on the way.
#include "account/anilist_account.h"
#include "account/loopback_redirect.h"
#include "account/mal_account.h"
#include "account/mal_catalogue.h"
#include "account/tracker_mapping.h"
#include "account/tracker_sync.h"
#include "core/toast.h"
#include "pages/library_page_state.h"
#include "pages/tracker_compare_state.h"
#include "support/account_test_base.h"
#include "support/model_rows.h"
#include "support/test_main.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <numeric>

namespace {
// A MyAnimeList API address on the loopback interface where the cases expect nothing to answer.
// Putting it in the settings stands for MyAnimeList being down while every other service keeps
// answering.
const QString kClosedApi = QStringLiteral("http://127.0.0.1:9/mal/v2");
}

// Every case shares the one MalAccount singleton. init resets the settings, the injected failures
// and the fake MyAnimeList list, and cleanup forgets both accounts, so each case starts signed out
// of both trackers. m_http, m_services, m_account, settings() and signIn() come from
// AccountTestBase.
class TestMalAccount : public QObject, protected AccountTestBase
{
    Q_OBJECT

    MalAccount *m_mal = nullptr;
    // The last URL the account asked to open in a browser, recorded by the hook set in
    // initTestCase. allowInBrowser posts to it. It keeps the previous sign-in's URL until the next
    // sign-in overwrites it, which is why emptyClientIdNamesTheSetting clears it first.
    QUrl m_malBrowserAt;

    // Reads the stored MyAnimeList token pair straight from the private Secret Service, not
    // through the account. It is empty when no keyring service is current, so a check for "gone"
    // also passes when no keyring runs.
    static QString malKeyring()
    {
        const PrivateSecretService *keyring = PrivateSecretService::current();
        return keyring ? keyring->lookup(QStringLiteral("ketra"), QStringLiteral("mal-tokens")) : QString();
    }

    // Acts as the browser: allows on the authorize page, then the callback page posts its query back.
    void allowInBrowser(const QByteArray &state = {})
    {
        // Posting to the authorize URL stands for pressing allow. Redirects are off (see
        // initTestCase), so the Location header of the answer is kept and read: the loopback
        // callback carrying code and state.
        const QByteArray location = m_http->send(m_malBrowserAt.toString(), "POST").header("Location");
        const QUrl callback(QString::fromUtf8(location));
        // The callback page is loaded first, by a GET without the query, as a browser would load
        // it before its form posts the query back.
        QCOMPARE(m_http->send(callback.toString(QUrl::RemoveQuery)).status, 200);
        QUrlQuery fields(callback);
        // A given state replaces the real one, so the loopback listener receives a callback that
        // does not belong to this sign-in.
        if (!state.isEmpty()) {
            fields.removeAllQueryItems("state");
            fields.addQueryItem("state", QString::fromUtf8(state));
        }
        // The Origin header names the callback's own host and port, as a form served from that
        // page would send it.
        const QByteArray origin = "http://" + callback.host().toUtf8() + ':' + QByteArray::number(callback.port());
        const int status = m_http->send(callback.toString(QUrl::RemoveQuery), "POST", fields.query(QUrl::FullyEncoded).toUtf8(),
                                        {{"Origin", origin}, {"Content-Type", "application/x-www-form-urlencoded"}})
                               .status;
        // The real state must be accepted with 200. A substituted state must be refused with 403.
        QCOMPARE(status, state.isEmpty() ? 200 : 403);
    }

    // A full MyAnimeList sign-in: start it, play the browser's part, then wait until the account
    // reports signed in. [[nodiscard]] keeps a caller from dropping the result of the wait.
    [[nodiscard]] bool signInMal()
    {
        m_mal->signIn();
        allowInBrowser();
        return TestEnv::waitFor([this] { return m_mal->signedIn(); });
    }

    // The fake list as the MyAnimeList side holds it, read from a test endpoint rather than
    // through the account, so checks see what was really stored.
    QJsonArray malEntries() { return m_http->send("/test/mal/entries").array(); }

private slots:
    void initTestCase()
    {
        QVERIFY(setUp());
        // With redirects off, allowInBrowser can read Location from the authorize answer instead
        // of landing on the callback.
        m_http->setFollowRedirects(false);
        m_mal = MalAccount::instance();
        // The hook only records the URL and returns true, so the account goes on as if a browser
        // had opened it.
        m_mal->setBrowser([this](const QUrl &url) {
            m_malBrowserAt = url;
            return true;
        });
    }

    void init()
    {
        // The order matters: default settings, no injected failures (status 0, count 0), a fresh
        // list, and the log cleared last, so each case's request counts start at zero.
        settings();
        m_http->send("/test/mal/fail?status=0&count=0");
        // 12 mapped entries and 2 unmapped ones: refreshesOnceOn401 expects 12 + 2 = 14 entries
        // from loadList.
        m_http->send("/test/mal/list?count=12&unmapped=2");
        m_services->clearLog();
    }

    void cleanup()
    {
        // Both forgets are awaited, so no token, keyring entry or waiting change is left for the
        // next case.
        QCoro::waitFor(m_mal->forget());
        QCoro::waitFor(m_account->forget());
    }

    void signsInWithPkceAndStateThroughTheLoopbackRedirect()
    {
        // signIn starts the listener and hands the authorize URL to the hook before it returns, so
        // both can be checked before any browser step.
        m_mal->signIn();
        QVERIFY(m_mal->signingIn());
        LoopbackRedirect *redirect = m_mal->redirect();
        QVERIFY(redirect && redirect->isListening());
        const QUrlQuery asked(m_malBrowserAt);
        QVERIFY(m_malBrowserAt.toString().startsWith(m_services->baseUrl() + "/mal/v1/oauth2/authorize?"));
        QCOMPARE(asked.queryItemValue("response_type"), QStringLiteral("code"));
        QCOMPARE(asked.queryItemValue("client_id"), QStringLiteral("ketra-test"));
        // With the plain method the challenge is the verifier itself, so its length, 128
        // characters, is the verifier's.
        QCOMPARE(asked.queryItemValue("code_challenge_method"), QStringLiteral("plain"));
        const QString challenge = asked.queryItemValue("code_challenge");
        QCOMPARE(challenge.size(), 128);
        // The state sent to the authorize page must be the one the listener accepts.
        // callbackWithAnotherStateIsRefused shows what happens to any other state.
        QCOMPARE(asked.queryItemValue("state"), redirect->state());
        // The redirect address is decoded before it is compared, so its port must match the
        // listener's.
        QCOMPARE(asked.queryItemValue("redirect_uri", QUrl::FullyDecoded),
                 QStringLiteral("http://127.0.0.1:%1/callback").arg(redirect->port()));

        allowInBrowser();
        QVERIFY(TestEnv::waitFor([this] { return m_mal->signedIn(); }));
        QCOMPARE(m_mal->name(), QStringLiteral("ketra_mal"));
        // After sign-in the listener is gone or closed, so a second callback cannot reach it.
        QVERIFY(!m_mal->redirect() || !m_mal->redirect()->isListening());
        // The pair is in the keyring, never in a file; the verifier went to the token endpoint only.
        const QJsonObject stored = QJsonDocument::fromJson(malKeyring().toUtf8()).object();
        QVERIFY(!stored.value("access").toString().isEmpty());
        QVERIFY(!stored.value("refresh").toString().isEmpty());
        // One token request in this sign-in: the exchange of the code for the pair.
        QCOMPARE(m_services->requestsTo("/mal/v1/oauth2/token").size(), 1);

        // A new verifier every sign-in.
        QCoro::waitFor(m_mal->forget());
        // forget also clears the keyring entry.
        QVERIFY(malKeyring().isEmpty());
        m_mal->signIn();
        // A new sign-in gives a different challenge, so each sign-in makes its own verifier.
        QVERIFY(QUrlQuery(m_malBrowserAt).queryItemValue("code_challenge") != challenge);
        allowInBrowser();
        QVERIFY(TestEnv::waitFor([this] { return m_mal->signedIn(); }));
    }

    // A callback that does not bring back this sign-in's state is refused and signs nobody in.
    void callbackWithAnotherStateIsRefused()
    {
        m_mal->signIn();
        allowInBrowser("forged-state");
        // After the refusal the listener keeps waiting, so the real callback could still complete
        // this sign-in. No code was exchanged.
        QVERIFY(m_mal->redirect()->isListening());
        QVERIFY(!m_mal->signedIn());
        QCOMPARE(m_services->requestsTo("/mal/v1/oauth2/token").size(), 0);
    }

    void emptyClientIdNamesTheSetting()
    {
        // An empty client id must stop sign-in before any browser is opened. The recorded URL is
        // cleared first, so a URL left from an earlier case cannot satisfy the last check.
        settings({{"malClientId", ""}});
        m_malBrowserAt.clear();
        m_mal->signIn();
        // The toast is polled for rather than read at once.
        QVERIFY(TestEnv::waitFor([] {
            return Toasts::instance()->lastMessage() == QLatin1String("MyAnimeList sign-in is not set up: fill the setting \"malClientId\"");
        }));
        QCOMPARE(m_malBrowserAt, QUrl());
    }

    // An access token the API refuses is refreshed once, the new pair kept, and the request answered.
    void refreshesOnceOn401()
    {
        QVERIFY(signInMal());
        const QString before = malKeyring();
        // The test endpoint makes the fake API refuse the current access token. The log is cleared
        // after it, so only loadList's requests are counted below.
        m_http->send("/test/mal/expire");
        m_services->clearLog();
        const auto list = TestEnv::awaited(m_mal->loadList());
        QVERIFY(list.has_value());
        // 14 = the 12 mapped entries plus the 2 unmapped ones set in init.
        QCOMPARE(list->size(), 14);
        const QList<QJsonObject> tokens = m_services->requestsTo("/mal/v1/oauth2/token");
        QCOMPARE(tokens.size(), 1);
        // The single token request is a refresh, not a second code exchange.
        QVERIFY(tokens.first().value("body").toString().contains("grant_type=refresh_token"));
        QCOMPARE(m_services->requestsTo("/mal/v2/users/@me/animelist").size(), 2);  // refused, then answered
        // The keyring now holds the new pair, not the one read before.
        QVERIFY(malKeyring() != before);
        QVERIFY(m_mal->signedIn());
    }

    void refusedRefreshSignsOutWithAToast()
    {
        QVERIFY(signInMal());
        QSignalSpy signedOut(m_mal, &MalAccount::signedOut);
        // After revoke, the fake service refuses the refresh too, so the 401 cannot be recovered.
        m_http->send("/test/mal/revoke");
        // loadList ends without a value when the refresh is refused.
        QVERIFY(!TestEnv::awaited(m_mal->loadList()).has_value());
        QVERIFY(!m_mal->signedIn());
        QCOMPARE(signedOut.size(), 1);
        QVERIFY(TestEnv::waitFor([] { return Toasts::instance()->lastMessage() == QLatin1String("MyAnimeList signed you out: your sign-in expired"); }));
        // The keyring entry's removal is waited for, not checked at once.
        QVERIFY(TestEnv::waitFor([] { return malKeyring().isEmpty(); }));
    }

    void publicReadsCarryTheClientIdOnly()
    {
        // There is no sign-in here. The id is the first entry of the fake list, so the anime
        // exists on the fake API.
        const int id = malEntries().first()[u"node"][u"id"].toInt();
        const MalAccount::Answer answer = TestEnv::awaited(m_mal->publicRead(QStringLiteral("/anime/%1").arg(id)));
        QCOMPARE(answer.status, 200);
        // requestsTo is given the path up to the id, and the logged request is /mal/v2/anime/<id>.
        const QJsonObject headers = m_services->requestsTo("/mal/v2/anime/").first().value("headers").toObject();
        QCOMPARE(headers.value("x-mal-client-id").toString(), QStringLiteral("ketra-test"));
        // No authorization header: the public read carries no user token.
        QVERIFY(!headers.contains("authorization"));
    }

    // Signed in to MyAnimeList only: the Library tab's lists are its, mapped to the catalogue by
    // idMal in batches of 50; entries without a counterpart show their MyAnimeList title.
    void malOnlyListsFillTheLibrary()
    {
        // 60 mapped plus 3 unmapped entries, 63 in all; mapped by idMal 50 at a time, they need
        // two batches.
        m_http->send("/test/mal/list?count=60&unmapped=3");
        // The state is made before sign-in, so it has to follow the sign-in as it happens.
        LibraryPageState state;
        QVERIFY(signInMal());
        QCOMPARE(state.tracker(), QStringLiteral("MyAnimeList"));
        QVERIFY(TestEnv::waitFor([&] {
            int total = 0;
            for (const QVariant &list : state.lists())
                total += list.toMap().value("count").toInt();
            // 63 = 60 + 3. loading must also be over, so the counts are final.
            return total == 63 && !state.loading();
        }));
        const QList<QJsonObject> batches = m_services->requestsTo("/graphql");
        // Only GraphQL requests whose body names MediaByMalIds are mapping batches. Other GraphQL
        // traffic is not counted.
        const auto mapping = std::count_if(batches.begin(), batches.end(),
                                           [](const QJsonObject &line) { return line.value("body").toString().contains("MediaByMalIds"); });
        QCOMPARE(int(mapping), 2);

        // Every MyAnimeList entry is on the list of its status, with its title or the catalogue's.
        const QJsonArray held = malEntries();
        QHash<QString, int> byStatus;
        QStringList unmappedTitles;
        for (const QJsonValue &entry : held) {
            // Each entry's MyAnimeList status, turned into AniList's with rewatching taken as
            // false, keys the count expected under that status.
            ++byStatus[TrackerMapping::anilistStatus(entry["list_status"]["status"].toString(), false)];
            // In the fake list, ids above 90000 are the entries without a catalogue counterpart.
            if (entry["node"]["id"].toInt() > 90000)
                unmappedTitles.append(entry["node"]["title"].toString());
        }
        QVERIFY(unmappedTitles.size() >= 3);
        QStringList shownUnmapped;
        for (auto it = byStatus.cbegin(); it != byStatus.cend(); ++it) {
            // Each status is shown in turn, and its row count must equal the entries counted for
            // it.
            state.setStatus(it.key());
            QCOMPARE(state.entries()->rowCount(), it.value());
            for (const QVariantMap &row : rowsOf(state.entries())) {
                // Mapped rows carry the catalogue's title (some demo titles have an empty one).
                QVERIFY(row.value("mediaId").toInt() != 0);
                // A negative mediaId marks a row without a counterpart. Its title is collected to
                // compare with the unmapped MyAnimeList titles.
                if (row.value("mediaId").toInt() < 0)
                    shownUnmapped.append(row.value("title").toString());
            }
        }
        // Both sides are sorted, since rows come status by status and not in list order.
        shownUnmapped.sort();
        unmappedTitles.sort();
        QCOMPARE(shownUnmapped, unmappedTitles);

        // Signed in to AniList too: AniList's lists are shown.
        QVERIFY(signIn());
        // With both accounts the Library turns to AniList. The switch is waited for because it
        // follows the sign-in.
        QVERIFY(TestEnv::waitFor([&] { return state.tracker() == QLatin1String("AniList"); }));
    }

    // 200 edits over both trackers, most while one or both cannot be reached (429, 5xx, no
    // network): afterwards both hold the last status, progress and score of every entry, and
    // neither was sent an entry's changes out of order.
    void randomEditsReachBothTrackersInOrder()
    {
        // In the POINT_10 format the 0..10 scores drawn below are compared as equal on both
        // trackers in the final checks.
        m_http->send("/test/anilist/format?value=POINT_10");
        QVERIFY(signIn());
        QVERIFY(signInMal());
        // From the first 40 catalogue titles by id, the first 8 that have an idMal. The case needs
        // exactly 8.
        const QJsonArray media = m_http->query(QStringLiteral("{ Page(perPage: 40) { media(sort: ID) { id idMal } } }"), {})
                                     .object()[u"data"][u"Page"][u"media"].toArray();
        QList<std::pair<int, int>> titles;  // AniList id, MyAnimeList id
        for (const QJsonValue &m : media) {
            if (!m[u"idMal"].isNull() && titles.size() < 8)
                titles.append({m[u"id"].toInt(), m[u"idMal"].toInt()});
        }
        QCOMPARE(titles.size(), 8);
        const QStringList statuses{"CURRENT", "REPEATING", "COMPLETED", "PAUSED", "DROPPED", "PLANNING"};
        // The last values written for one title, which both trackers must hold at the end.
        struct Last {
            QString status;
            int progress = 0;
            int score = 0;
        };
        QHash<int, Last> expected;  // by AniList id
        // The titles' idMal are in the catalogue cache, as for any title the user has seen.
        for (const auto &[mediaId, malId] : titles)
            QCOMPARE(TestEnv::awaited(MalCatalogue::malIdOf(mediaId)), std::optional<int>(malId));
        // A fixed seed makes the 200 steps the same on every run, so a failure can be replayed.
        QRandomGenerator random(20261218);
        m_services->clearLog();
        for (int step = 0; step < 200; ++step) {
            // Now and then the way to a tracker breaks or mends.
            if (random.bounded(4) == 0) {
                const int failure = random.bounded(5);
                settings(failure == 3 ? QJsonObject{{"malApiUrl", kClosedApi}}
                         : failure == 4 ? QJsonObject{{"anilistGraphqlUrl", "http://127.0.0.1:9/graphql"}, {"malApiUrl", kClosedApi}}
                                        : QJsonObject());
                const int status = failure == 0 ? 429 : failure == 1 ? 500 : failure == 2 ? 503 : 0;
                // status 0 with count 0 clears the injected answers. Otherwise bounded(1, 12)
                // gives a count from 1 to 11.
                m_http->send(QStringLiteral("/test/mal/fail?status=%1&count=%2").arg(status).arg(status ? random.bounded(1, 12) : 0));
            }
            // The title is drawn uniformly from the eight, and its expectation is updated before
            // the change is built from it.
            const auto [mediaId, malId] = titles.at(random.bounded(int(titles.size())));
            Last &last = expected[mediaId];
            last.status = statuses.at(random.bounded(int(statuses.size())));
            last.progress += random.bounded(3);  // the player's rule never lowers progress
            last.score = random.bounded(11);
            const ListChange change{mediaId, std::nullopt, false, last.status, last.progress, double(last.score), std::nullopt};
            // The change goes to MyAnimeList first, then to AniList. AniList's result is not
            // checked, since the way there may be broken at this step.
            TestEnv::awaited(TrackerSync::toMal(change, QStringLiteral("POINT_10")));
            (void)TestEnv::awaited(m_account->applyChange(change));
        }
        // Everything mended: default settings and no injected failures. Then both queues are
        // flushed until both are empty at the same check, for up to 60 s.
        settings();
        m_http->send("/test/mal/fail?status=0&count=0");
        QVERIFY(TestEnv::waitFor([this] {
            // flush is called only while something waits, and the condition is checked again after
            // it.
            if (m_account->pendingChanges() > 0)
                QCoro::waitFor(m_account->flush());
            if (m_mal->pendingChanges() > 0)
                QCoro::waitFor(m_mal->flush());
            return m_account->pendingChanges() == 0 && m_mal->pendingChanges() == 0;
        }, 60000));

        // The final state on both sides.
        QHash<int, QJsonObject> malHeld;
        for (const QJsonValue &entry : malEntries())
            malHeld.insert(entry["node"]["id"].toInt(), entry["list_status"].toObject());
        for (const auto &[mediaId, malId] : titles) {
            // Titles never drawn have no expectation and are skipped.
            if (!expected.contains(mediaId))
                continue;
            const Last &last = expected.value(mediaId);
            const auto anilist = TestEnv::awaited(m_account->listEntry(mediaId));
            QVERIFY(anilist.has_value());
            QCOMPARE(anilist->value("status").toString(), last.status);
            QCOMPARE(anilist->value("progress").toInt(), last.progress);
            QCOMPARE(anilist->value("score").toDouble(), double(last.score));
            const QJsonObject mal = malHeld.value(malId);
            // The MyAnimeList status is mapped back together with is_rewatching, so the two fields
            // must give the last AniList status.
            QCOMPARE(TrackerMapping::anilistStatus(mal.value("status").toString(), mal.value("is_rewatching").toBool()), last.status);
            QCOMPARE(mal.value("num_episodes_watched").toInt(), last.progress);
            QCOMPARE(mal.value("score").toInt(), last.score);
        }

        // In order: an entry's progress never goes down in what each tracker was sent.
        QHash<int, int> malSent;
        // Only PATCH requests carrying num_watched_episodes count as progress sent to MyAnimeList.
        for (const QJsonObject &line : m_services->requestsTo("/mal/v2/anime/")) {
            const QUrlQuery body(line.value("body").toString());
            if (line.value("method").toString() != "PATCH" || !body.hasQueryItem("num_watched_episodes"))
                continue;
            // Splitting /mal/v2/anime/<id>/… on '/' leaves section 0 empty, so section 4 is the
            // id.
            const int id = line.value("path").toString().section('/', 4, 4).toInt();
            const int progress = body.queryItemValue("num_watched_episodes").toInt();
            QVERIFY2(progress >= malSent.value(id), qPrintable(QStringLiteral("anime %1: %2 after %3").arg(id).arg(progress).arg(malSent.value(id))));
            malSent[id] = progress;
        }
        QHash<int, int> anilistSent;
        // Only SaveMediaListEntry mutations that carry progress count, keyed by their mediaId
        // variable.
        for (const QJsonObject &line : m_services->requestsTo("/graphql")) {
            const QJsonObject body = QJsonDocument::fromJson(line.value("body").toString().toUtf8()).object();
            const QJsonObject variables = body.value("variables").toObject();
            if (!body.value("query").toString().startsWith("mutation SaveMediaListEntry") || !variables.contains("progress"))
                continue;
            const int id = variables.value("mediaId").toInt();
            QVERIFY(variables.value("progress").toInt() >= anilistSent.value(id));
            anilistSent[id] = variables.value("progress").toInt();
        }
        // Each drawn title reached both trackers with progress at least once.
        QVERIFY(malSent.size() == expected.size() && anilistSent.size() == expected.size());
    }

    // Signed in to both: the entries that differ, each side read right, and copies either way
    // after which the lists agree.
    void compareAndCopyBothWays()
    {
        m_http->send("/test/anilist/format?value=POINT_10");
        // AniList holds the first 30 titles; MyAnimeList the first 10 with an idMal, and three past the 30.
        m_http->send("/test/anilist/list?count=30");
        m_http->send("/test/mal/list?count=10&unmapped=2");
        TrackerCompareState state;
        // The compare state is unavailable until both accounts are signed in.
        QVERIFY(!state.available());
        QVERIFY(signIn());
        QVERIFY(signInMal());
        QVERIFY(state.available());
        const QJsonArray media = m_http->query(QStringLiteral("{ Page(perPage: 50) { media(sort: ID) { id idMal } } }"), {})
                                     .object()[u"data"][u"Page"][u"media"].toArray();
        // Up to three titles past the first 30 get added to MyAnimeList only. For m_mal the change
        // takes the MyAnimeList id in mediaId and a MyAnimeList status.
        int added = 0;
        for (qsizetype i = 30; i < media.size() && added < 3; ++i) {
            if (media[i][u"idMal"].isNull())
                continue;
            ListChange change;
            change.mediaId = media[i][u"idMal"].toInt();
            change.status = QStringLiteral("plan_to_watch");
            change.progress = 0;
            QVERIFY(TestEnv::awaited(m_mal->applyChange(change)));
            ++added;
        }
        // Each add went through at once, so none waits in the queue.
        QCOMPARE(m_mal->pendingChanges(), 0);
        TestEnv::awaited(state.load());
        QVERIFY2(state.error().isEmpty(), qPrintable(state.error()));
        const QList<CompareRow> rows = state.rows()->rows();
        QVERIFY(rows.size() > 3);
        QHash<int, QJsonObject> malHeld;
        for (const QJsonValue &entry : malEntries())
            malHeld.insert(entry["node"]["id"].toInt(), entry["list_status"].toObject());
        int onlyAnilist = 0, onlyMal = 0, both = 0;
        for (const CompareRow &row : rows) {
            QVERIFY(row.malId > 0 && row.malId < 90000);  // unmapped entries have nothing to compare with
            QVERIFY(row.anilist || row.mal);
            // A row has a MyAnimeList side exactly when the fake list holds that id.
            QCOMPARE(bool(row.mal), malHeld.contains(row.malId));
            if (row.anilist && row.mal) {
                ++both;
                const QJsonObject mal = malHeld.value(row.malId);
                // A row with both sides is listed only when they differ: in status (mapped back
                // with is_rewatching), progress, or the score in MyAnimeList's form.
                QVERIFY(row.anilist->status != TrackerMapping::anilistStatus(mal["status"].toString(), mal["is_rewatching"].toBool())
                        || row.anilist->progress != mal["num_episodes_watched"].toInt()
                        || TrackerMapping::malScore(row.anilistScore, "POINT_10") != mal["score"].toInt());
            }
            onlyAnilist += row.anilist && !row.mal;
            onlyMal += !row.anilist && row.mal;
        }
        QVERIFY2(onlyAnilist > 0 && onlyMal > 0 && both > 0,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(onlyAnilist).arg(onlyMal).arg(both)));

        // One row to MyAnimeList: it holds AniList's side, and the row leaves the list.
        const auto first = std::find_if(rows.begin(), rows.end(), [](const CompareRow &row) { return row.anilist && row.mal; });
        // Copies the first row with both sides toward MyAnimeList (true), given by its index in
        // the rows read before the copy.
        TestEnv::awaited(state.copy({int(first - rows.begin())}, true));
        QCOMPARE(state.rows()->rowCount(), int(rows.size()) - 1);
        const QJsonArray afterOne = malEntries();
        const auto copied = std::find_if(afterOne.begin(), afterOne.end(),
                                         [&](const QJsonValue &entry) { return entry[u"node"][u"id"].toInt() == first->malId; });
        // first points into the local rows list, which still holds the row after the model drops
        // it. The MyAnimeList entry now has AniList's progress and, mapped back, AniList's status.
        QCOMPARE((*copied)[u"list_status"][u"num_episodes_watched"].toInt(), first->anilist->progress);
        QCOMPARE(TrackerMapping::anilistStatus((*copied)[u"list_status"][u"status"].toString(), (*copied)[u"list_status"][u"is_rewatching"].toBool()),
                 first->anilist->status);

        // Everything else to AniList: afterwards the two lists agree.
        QList<int> all(state.rows()->rowCount());
        // Indices 0 to n-1 of the remaining rows: every row, copied toward AniList (false).
        std::iota(all.begin(), all.end(), 0);
        TestEnv::awaited(state.copy(all, false));
        QCOMPARE(state.rows()->rowCount(), 0);
        // The copies went out at once and left nothing in AniList's queue.
        QCOMPARE(m_account->pendingChanges(), 0);
        // A fresh load finds no differences left.
        TestEnv::awaited(state.load());
        QCOMPARE(state.rows()->rowCount(), 0);
    }

    // One tracker's failure never holds the other's: MyAnimeList down, AniList's change goes at once.
    void oneTrackersFailureDoesNotHoldTheOther()
    {
        QVERIFY(signIn());
        QVERIFY(signInMal());
        const int malId = malEntries().first()[u"node"][u"id"].toInt();
        // MyAnimeList is unreachable before the change is made.
        settings({{"malApiUrl", kClosedApi}});
        ListChange mal;
        mal.mediaId = malId;
        mal.progress = 1;
        // applyChange reports success although the change only waits in the queue, with a retry
        // delay set.
        QVERIFY(TestEnv::awaited(m_mal->applyChange(mal)));
        QCOMPARE(m_mal->pendingChanges(), 1);
        QVERIFY(m_mal->retryDelayMs() > 0);
        const QJsonArray media = m_http->query(QStringLiteral("{ Page(perPage: 1) { media(sort: ID) { id } } }"), {})
                                     .object()[u"data"][u"Page"][u"media"].toArray();
        // AniList's change, on the first catalogue title, is saved at once even while
        // MyAnimeList's change waits.
        const ListChange anilist{media.first()[u"id"].toInt(), std::nullopt, false, QStringLiteral("CURRENT"), 2, std::nullopt, std::nullopt};
        const auto saved = TestEnv::awaited(m_account->applyChange(anilist));
        // The answer is the saved entry, with its id.
        QVERIFY(saved && saved->contains("id"));
        QCOMPARE(m_account->pendingChanges(), 0);
        // Sign-out drops the waiting change.
        QCoro::waitFor(m_mal->forget());
        // After forget, the change waiting for MyAnimeList is gone.
        QCOMPARE(m_mal->pendingChanges(), 0);
    }
};

// The run is asked to have a keyring, which malKeyring needs in order to find one.
KETRA_TEST_MAIN(TestMalAccount, .keyring = true)

#include "test_mal_account.moc"
