// Resuming episodes over real libmpv playing the streams of ketra-services: the saved place and
// its toast, a watched episode starting again, saving on seek and on a change of episode, a kill -9
// while playing, "Continue watching" following it, and the report of a watched episode reaching
// a signed-in AniList account (real Secret Service on a private bus).
#include "account/anilist_account.h"
#include "api/episode_api.h"
#include "app/startup_steps.h"
#include "core/app_config.h"
#include "core/instances.h"
#include "core/preferences.h"
#include "core/toast.h"
#include "pages/continue_watching_model.h"
#include "playback/episode_follower.h"
#include "playback/player_page_state.h"
#include "playback/position_store.h"
#include "playback/position_tracker.h"
#include "support/services_http.h"
#include "support/headless_player.h"
#include "support/local_server.h"
#include "support/player_values.h"
#include "support/secret_service.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>

namespace {
// Name of the variable that carries the services base URL into the child process; it is also given
// to KETRA_TEST_MAIN as the child variable together with playUntilKilled.
const char *const kChildEnv = "KETRA_RESUME_CHILD";

bool playing(PlayerPageState &state)
{
    // Playing means a player exists, it has opened, the page is no longer loading video and a
    // duration is known; all must hold within 30 s.
    return TestEnv::waitFor([&] { return state.player() && state.player()->opened() && !state.videoLoading()
                                         && state.player()->duration() > 0; }, 30000);
}

bool reaches(PlayerPageState &state, double seconds)
{
    // Checks player() on every poll, since the page can be between players while it changes
    // episode.
    return TestEnv::waitFor([&] { return state.player() && state.player()->position() >= seconds; }, 30000);
}

QStringList primaryToasts(const QSignalSpy &spy)
{
    // First argument of each primaryRequested emission, i.e. the toast texts in the order they
    // were asked for.
    QStringList out;
    for (const QList<QVariant> &toast : spy)
        out.append(toast.first().toString());
    return out;
}

QJsonObject bodyOf(const QJsonObject &logged)
{
    // The logged request keeps its body as a string; a body that is not a JSON object gives an
    // empty object.
    return QJsonDocument::fromJson(logged[u"body"].toString().toUtf8()).object();
}

// The child of the kill -9 case: plays the title `KETRA_RESUME_ID` and prints each position
// until it is killed.
int playUntilKilled(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The child reads the base URL from the same variable that marks it as a child.
    AppConfig::set(TestEnv::settingsFor(qEnvironmentVariable(kChildEnv)));
    Preferences prefs(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/prefs.json"));
    Instances::setPreferences(&prefs);
    // Printed before playback, so the parent learns where this process keeps its positions and can
    // open that store after the kill.
    std::printf("store %s\n", qPrintable(PositionStore::defaultPath()));
    // Each line is flushed at once, since stdout to a pipe is buffered and a SIGKILL would throw
    // away what is still in the buffer.
    std::fflush(stdout);
    const auto state = HeadlessPlayer::start({{QStringLiteral("id"), qEnvironmentVariableIntValue("KETRA_RESUME_ID")}});
    QPointer<MpvPlayer> followed;
    // Runs on every state change; the QPointer makes sure each player gets its position connection
    // only once, and a new player after a change gets its own.
    QObject::connect(state.get(), &PlayerPageState::stateChanged, &app, [&state, &followed] {
        MpvPlayer *player = state->player();
        if (!player || player == followed)
            return;
        followed = player;
        // Using the player as context drops the connection when that player is destroyed.
        QObject::connect(player, &MpvPlayer::positionChanged, player, [player] {
            std::printf("position %f\n", player->position());
            std::fflush(stdout);
        });
    });
    return app.exec();
}
}

class TestResumeApp : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServicesProcess> m_services;
    std::unique_ptr<ServicesHttp> m_http;
    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    QList<QJsonObject> m_titles;  // titles with aired episodes, AniList shape: id, title, episodes

    QJsonObject title(int index) const { return m_titles.at(index); }

    // Media id, provider name and episode number: the same three values the position store is
    // looked up by in these cases.
    static PositionKey keyOf(const PlayerPageState &state)
    {
        return {QString::number(state.record()->value(QStringLiteral("id")).toInt()), field(state.chooser()->currentProvider(), &Provider::name),
                state.chooser()->currentEpisodeNumber()};
    }

    void settings()
    {
        // Built from the services base URL, plus an AniList client id for the sign-in case.
        QJsonObject all = TestEnv::settingsFor(m_services->baseUrl());
        all.insert("anilistClientId", "ketra-test");
        AppConfig::set(all);
    }

private slots:
    void initTestCase()
    {
        // The AniList case keeps its token through the Secret Service, so the whole run stops here
        // if the private bus and keyring are missing.
        QVERIFY2(PrivateSecretService::current() && PrivateSecretService::current()->isRunning(), "no private Secret Service (dbus-daemon, gnome-keyring-daemon)");
        m_services = std::make_unique<ServicesProcess>();
        QVERIFY(m_services->isRunning());
        m_http = std::make_unique<ServicesHttp>(m_services->baseUrl());
        settings();
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        Instances::setPreferences(m_prefs.get());
        // Distinct titles from the first page of recent releases; each is given 12 episodes, which
        // the "1 / 12" toast and report later rely on.
        const QJsonArray recent = TestEnv::awaited(EpisodeApi::getRecent(1))[u"data"].toArray();
        for (const QJsonValue &release : recent) {
            const QJsonObject anime = release[u"anime"].toObject();
            const int id = anime[u"anilistId"].toInt();
            if (std::none_of(m_titles.begin(), m_titles.end(), [id](const QJsonObject &t) { return t[u"id"].toInt() == id; }))
                m_titles.append({{"id", id}, {"title", anime[u"title"]}, {"episodes", 12}, {"coverImage", anime[u"coverImage"]}});
        }
        // Four titles are needed because cases use indexes 0 to 3, each a title of its own so
        // saved positions do not mix.
        QVERIFY(m_titles.size() >= 4);
    }

    void cleanupTestCase()
    {
        Instances::setPreferences(nullptr);
    }

    void reopeningContinuesFromTheSavedPlace()
    {
        PositionStore *store = PositionStore::instance();
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        auto state = HeadlessPlayer::start(title(0));
        QVERIFY(playing(*state));
        QVERIFY(reaches(*state, 3));
        // Paused so the saved position stops moving and can be compared with the resume toast.
        state->player()->setPaused(true);
        QVERIFY(TestEnv::waitFor([&] { return store->find(keyOf(*state)) && store->find(keyOf(*state))->position >= 3; }));
        const PositionKey key = keyOf(*state);
        const double saved = store->find(key)->position;
        QVERIFY(!store->find(key)->watched);
        // A first viewing has nothing to resume, so no "Resumed" toast.
        QVERIFY(!primaryToasts(toasts).join(u'\n').contains(u"Resumed"));
        state.reset();  // the page closes

        ContinueWatchingModel model;
        // Exactly one unfinished episode is expected at this point, the one just left at 3 s or
        // more.
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.at(0).mediaId, key.mediaId);
        QCOMPARE(model.at(0).episodeText, QStringLiteral("EP 1"));
        QVERIFY(model.at(0).timeLeft.endsWith(u" left"));

        state = HeadlessPlayer::start(title(0));
        QVERIFY(playing(*state));
        // The toast shows the saved place as clock text, e.g. "Resumed at " followed by
        // clockText(saved).
        QVERIFY(TestEnv::waitFor([&] { return primaryToasts(toasts).contains(QStringLiteral("Resumed at ") + clockText(saved)); }));
        QVERIFY(reaches(*state, saved - 0.5));
        // Resumed within about half a second before, and at most 5 s after, the saved place.
        QVERIFY(state->player()->position() < saved + 5);
        state.reset();
        // Once the title's positions are removed, the model empties as well.
        store->removeTitle(key.mediaId);
        QVERIFY(TestEnv::waitFor([&] { return model.count() == 0; }));
    }

    void watchedEpisodeStartsAgainFromTheStart()
    {
        PositionStore *store = PositionStore::instance();
        auto state = HeadlessPlayer::start(title(1));
        QVERIFY(playing(*state));
        const double duration = state->player()->duration();
        // Very close to the end, so the run past 96% of the duration marks the episode watched
        // when the page closes.
        state->player()->seekTo(duration - 0.6);
        QVERIFY(reaches(*state, duration * 0.96));
        const PositionKey key = keyOf(*state);
        state.reset();
        QVERIFY(store->find(key) && store->find(key)->watched);
        ContinueWatchingModel model;
        // A watched episode is not offered in "Continue watching".
        QCOMPARE(model.count(), 0);

        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        state = HeadlessPlayer::start(title(1));
        QVERIFY(playing(*state));
        QVERIFY(reaches(*state, 1));
        // Below 5 s after reaching 1 s: it started from the start rather than near the end.
        QVERIFY(state->player()->position() < 5);
        QVERIFY(!primaryToasts(toasts).join(u'\n').contains(u"Resumed"));
    }

    void seekAndChangeOfEpisodeSaveThePlace()
    {
        PositionStore *store = PositionStore::instance();
        auto state = HeadlessPlayer::start(title(2));
        QVERIFY(playing(*state));
        const PositionKey first = keyOf(*state);
        state->player()->seekTo(12);
        // Saved at the seek itself, long before the next 5 s save.
        QVERIFY(TestEnv::waitFor([&] { return store->find(first) && store->find(first)->position >= 11.5; }, 3000));
        QVERIFY(reaches(*state, 13));
        // Index of episode "2" in the chooser's list, which is not assumed to be its position
        // number.
        const int second = int(fields(state->chooser()->episodes(), &Episode::number).indexOf(QStringLiteral("2")));
        QVERIFY(second >= 0);
        // Kept to tell when the page has replaced its player for the new episode.
        const QPointer<MpvPlayer> old = state->player();
        state->selectors()->choose(EpisodeChooser::Episodes, second);
        QCOMPARE(state->chooser()->currentEpisodeNumber(), 2);
        // Checked straight after choose() with no wait, so changing episode saves the old one's
        // place before returning.
        QVERIFY(store->find(first)->position >= 13);
        QVERIFY(TestEnv::waitFor([&] { return state->player() && state->player() != old; }, 30000));
        QVERIFY(playing(*state));
        QVERIFY(reaches(*state, 0.5));
        const PositionKey next = keyOf(*state);
        state.reset();
        QVERIFY(store->find(next));  // saved as the page closed
        ContinueWatchingModel model;
        // The model's first row now shows episode 2 for this title.
        QCOMPARE(model.at(0).episodeText, QStringLiteral("EP 2"));
    }

    void killWhilePlayingLosesAtMostFiveSeconds()
    {
        // The child's config, data and cache folders all live in this temporary home, so its
        // position store is separate from this process's.
        QTemporaryDir home;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(name), home.filePath(QLatin1String(name)));
        env.insert(QLatin1String(kChildEnv), m_services->baseUrl());
        env.insert(QStringLiteral("KETRA_RESUME_ID"), QString::number(title(3)[u"id"].toInt()));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The same test executable runs again; the child variable in its environment tells it to
        // play instead of running the tests.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QString storePath;
        double last = 0;
        // Killed between two saves: somewhere past 12 s, the saves were due at about 5 s intervals.
        QVERIFY(TestEnv::waitFor([&] {
            // Reads every complete line available; "store " gives the path, "position " the last
            // position the child reported.
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                if (line.startsWith(u"store "))
                    storePath = line.mid(6);
                else if (line.startsWith(u"position "))
                    last = line.mid(9).toDouble();
            }
            // Past 12.5 s at least two regular saves were due, so the kill lands between saves.
            return last >= 12.5;
        }, 60000));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // Opens the child's own store, found through the path it printed.
        PositionStore store(storePath);
        const QList<SavedPosition> saved = store.unfinished();
        QCOMPARE(saved.size(), 1);
        qInfo().noquote() << QStringLiteral("killed at %1 s, saved %2 s").arg(last).arg(saved.first().position);
        // The saved place may trail the last printed one by at most one save interval
        // (milliseconds made seconds) and half a second, e.g. 15.0 printed and a 5000 ms interval
        // allow down to 9.5.
        QVERIFY2(saved.first().position >= last - PositionTracker::kSaveIntervalMs / 1000.0 - 0.5,
                 qPrintable(QStringLiteral("saved %1, played %2").arg(saved.first().position).arg(last)));
        // Up to 2 s later is allowed, since the child may have played on after the last line read
        // here.
        QVERIFY(saved.first().position <= last + 2);
    }

    void watchedEpisodeMovesTheAccountsProgress()
    {
        QCoro::waitFor(initInstances());
        AnilistAccount *account = AnilistAccount::instance();
        m_http->send(QStringLiteral("/test/anilist/list?count=0"));
        // A token from the services' test endpoint, adopted as if the user had signed in.
        const QByteArray token = m_http->send(QStringLiteral("/test/anilist/token")).body;
        const auto signedIn = TestEnv::run(account->adoptToken(QString::fromUtf8(token)));
        // The sign-in must finish with a bool, and that bool must be true.
        QVERIFY(std::holds_alternative<bool>(signedIn) && std::get<bool>(signedIn));
        const int mediaId = title(3)[u"id"].toInt();
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        // Clears the request log so only the requests made by this case are searched below.
        m_services->clearLog();

        auto state = HeadlessPlayer::start(title(3));
        QSignalSpy reports(state->follower(), &EpisodeFollower::episodeWatched);
        // As the player page wires its follower to the account.
        connect(state->follower(), &EpisodeFollower::episodeWatched, account, &AnilistAccount::episodeWatched);
        QVERIFY(playing(*state));
        const double duration = state->player()->duration();
        state->player()->seekTo(duration * 0.9);
        // 12 is the episode count set for each title in initTestCase.
        QVERIFY(TestEnv::waitFor([&] { return primaryToasts(toasts).contains(QStringLiteral("AniList: 1 / 12")); }, 30000));
        // Once a viewing: going back and past the threshold again reports nothing more.
        state->player()->seekTo(1);
        QVERIFY(TestEnv::waitFor([&] { return state->player()->position() < 3; }));
        state->player()->seekTo(duration * 0.92);
        // The tracker reads each position as the player reports it, so it has seen this one.
        QVERIFY(reaches(*state, duration * 0.92));
        // One report only, despite crossing the threshold twice.
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().at(0).toInt(), mediaId);
        QCOMPARE(reports.first().at(1).toInt(), 1);
        QCOMPARE(reports.first().at(2).toInt(), 12);
        // Arguments: media id, episode 1, total 12, and a fraction of at least 0.85 of the episode
        // played.
        QVERIFY(reports.first().at(3).toDouble() >= 0.85);

        QJsonObject saved;
        // Every matching mutation overwrites saved, so the variables of the last
        // SaveMediaListEntry are compared.
        for (const QJsonObject &line : m_services->requestsTo(QStringLiteral("/graphql"))) {
            if (bodyOf(line)[u"query"].toString().startsWith(u"mutation SaveMediaListEntry"))
                saved = bodyOf(line)[u"variables"].toObject();
        }
        QCOMPARE(saved, (QJsonObject{{"mediaId", mediaId}, {"status", "CURRENT"}, {"progress", 1}}));
        state.reset();
        // Signs the account out again before the case ends.
        QCoro::waitFor(account->forget());
    }
};

KETRA_TEST_MAIN(TestResumeApp, .keyring = true, .childVariable = kChildEnv, .child = playUntilKilled)

#include "test_resume_app.moc"
