/*
 * End-to-end tests of episode navigation and player keys against a real libmpv player.
 * initTestCase starts a media services process and a LocalServer that serves a list of three
 * episodes whose streams point at that process. init gives each test fresh preferences in a
 * temporary directory. Each test opens a PlayerPageState at an episode position and waits until
 * that episode plays. It then drives the follower, the chooser, the count-down or a
 * PlayerControlsState, and uses TestEnv::waitFor until the player reports the change.
 * cleanupTestCase clears the preferences registered in Instances.
 */
#include "core/instances.h"
#include "core/preferences.h"
#include "playback/player_controls_state.h"
#include "playback/player_page_state.h"
#include "support/headless_player.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Moving through episodes and the player's keys, with real libmpv playing the HLS stream of
// ketra-services (video to nowhere) for every episode of a Kaguya provider served in the test.

namespace {
// True only when the file opens and its first eight bytes equal the PNG signature. A file that is
// still shorter than eight bytes reads short and fails, so callers poll this rather than check it
// once.
bool isPng(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8);
}
}

class TestPlayerNavigation : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServicesProcess> m_media;
    // Lives for the whole case, so that every test's page reaches the same episode list.
    std::unique_ptr<LocalServer> m_api;
    // Holds prefs.json. It outlives every test, so each init writes a new preferences file inside
    // it.
    QTemporaryDir m_dir;
    // Replaced in each init. Tests read it to check what the player persisted, such as the volume.
    std::unique_ptr<Preferences> m_prefs;

    static std::unique_ptr<PlayerPageState> open(int pos) { return HeadlessPlayer::open(pos); }
    static bool playingEpisode(PlayerPageState &state, int number) { return HeadlessPlayer::playingEpisode(state, number); }

    static bool playToEnd(PlayerPageState &state) { return HeadlessPlayer::playToEnd(state); }
    /// A count-down second when the test runs through a whole count-down.
    static constexpr std::chrono::milliseconds kShortSecond{20};
    /// Waits until the stream of `state` has played on to `seconds`: real time (far longer than a
    /// count-down of short seconds) in which a stray count-down would have ended.
    static bool playsOnTo(PlayerPageState &state, double seconds)
    {
        // Position is in stream seconds. The wait gives up with false on TestEnv's default
        // timeout.
        return TestEnv::waitFor([&] { return state.player()->position() >= seconds; });
    }

private slots:
    void initTestCase()
    {
        m_media = std::make_unique<ServicesProcess>();
        QVERIFY(m_media->isRunning());
        m_api = std::make_unique<LocalServer>();
        // The 3 sets the episode count, which the data rows rely on: positions 1, 2 and 3 are the
        // first, middle and last episode.
        HeadlessPlayer::serve(*m_api, m_media->baseUrl(), 3);
    }

    void init()
    {
        // Fresh preferences per test keep values set by one test, such as autoNextEpisode false or
        // a stored volume, out of the next.
        HeadlessPlayer::freshPreferences(m_prefs, m_dir.filePath(QStringLiteral("prefs.json")));
    }

    void cleanupTestCase() { Instances::setPreferences(nullptr); }

    void previousAndNextFollowTheProvidersList_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<bool>("canPrevious");
        QTest::addColumn<bool>("canNext");
        // The first episode has no previous and the last has no next; the middle one has both.
        QTest::newRow("first") << 1 << false << true;
        QTest::newRow("middle") << 2 << true << true;
        QTest::newRow("last") << 3 << true << false;
    }

    void previousAndNextFollowTheProvidersList()
    {
        QFETCH(int, pos);
        QFETCH(bool, canPrevious);
        QFETCH(bool, canNext);
        const auto state = open(pos);
        QVERIFY(playingEpisode(*state, pos));
        QCOMPARE(state->chooser()->canGoPrevious(), canPrevious);
        QCOMPARE(state->chooser()->canGoNext(), canNext);
        // At either end the way out is no step at all.
        state->follower()->playNext();
        // Traced: at position 3, playNext stays on 3 and playPrevious goes to 2. At position 1,
        // next goes to 2 and previous comes back to 1. At position 2, it is 3 and then 2.
        QVERIFY(playingEpisode(*state, canNext ? pos + 1 : pos));
        state->follower()->playPrevious();
        QVERIFY(playingEpisode(*state, canNext ? pos : pos - 1));
    }

    void episodeKeysMoveThroughTheEpisodes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("episode");
        // Every row starts at episode 2, so a step either way lands on an existing episode: 3 for
        // the next keys and 1 for the previous keys. The '>' and '<' rows also carry
        // ShiftModifier.
        QTest::newRow("Shift+N") << int(Qt::Key_N) << int(Qt::ShiftModifier) << 3;
        QTest::newRow(">") << int(Qt::Key_Greater) << int(Qt::ShiftModifier) << 3;
        QTest::newRow("Shift+P") << int(Qt::Key_P) << int(Qt::ShiftModifier) << 1;
        QTest::newRow("<") << int(Qt::Key_Less) << int(Qt::ShiftModifier) << 1;
    }

    void episodeKeysMoveThroughTheEpisodes()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, episode);
        const auto state = open(2);
        PlayerControlsState controls;
        // Episode keys act through the controller set here. The frame, screenshot and wheel tests
        // use controls without one and pass only the player.
        controls.setController(state.get());
        QVERIFY(playingEpisode(*state, 2));
        QVERIFY(controls.handleKey(key, state->player(), modifiers));
        QVERIFY(playingEpisode(*state, episode));
    }

    void endOfAnEpisodeCountsDownToTheNext()
    {
        const auto state = open(1);
        QVERIFY(playingEpisode(*state, 1));
        // Levels set on this episode's stream carry over to the next.
        state->player()->setVolume(40);
        state->player()->setSpeed(1.5);
        // Volume and speed are applied asynchronously. Waiting until the core reports both makes
        // sure the values carried to episode 2 are applied ones.
        QVERIFY(TestEnv::waitFor([&] { return state->player()->volume() == 40 && state->player()->speed() == 1.5; }));
        NextEpisodeCountdown *countdown = state->follower()->countdown();
        // Twenty-millisecond ticks let the count-down from 5 to 0 pass in a fraction of a second
        // instead of whole seconds.
        countdown->setTickInterval(kShortSecond);
        QList<int> shown;
        // Records secondsLeft on each changed signal. Passing countdown as the context object ties
        // the connection's lifetime to the countdown.
        connect(countdown, &NextEpisodeCountdown::changed, countdown, [&] { shown << countdown->secondsLeft(); });
        QVERIFY(playToEnd(*state));
        QVERIFY(playingEpisode(*state, 2));
        QVERIFY(!state->follower()->finished());
        // The 5 is included, so changed fires as the count-down starts and again on each tick down
        // to 0. At 0 the next episode starts.
        QCOMPARE(shown, (QList<int>{5, 4, 3, 2, 1, 0}));  // 0: the end
        QVERIFY(!state->follower()->countdown()->active());
        QCOMPARE(state->player()->volume(), 40.0);
        QCOMPARE(state->player()->speed(), 1.5);
        // The volume reaches the stored preferences too, not only the next stream.
        QCOMPARE(m_prefs->value(QStringLiteral("volume")).toDouble(), 40.0);
    }

    void countdownCanBeCancelledOrCutShort()
    {
        const auto state = open(1);
        QVERIFY(playingEpisode(*state, 1));
        QVERIFY(playToEnd(*state));
        NextEpisodeCountdown *countdown = state->follower()->countdown();
        // The spy is attached before cancel, so any elapsed emitted by a leftover timer would be
        // counted.
        QSignalSpy elapsed(countdown, &NextEpisodeCountdown::elapsed);
        QVERIFY(countdown->active());
        countdown->cancel();
        countdown->setTickInterval(kShortSecond);  // a timer left running would now end at once
        // A seek back plays on for longer than a whole count-down; nothing of the cancelled one follows.
        state->player()->seekTo(1);
        state->player()->setPaused(false);
        // The seek first takes the player out of its ended state; playsOnTo below would be
        // meaningless while still ended.
        QVERIFY(TestEnv::waitFor([&] { return !state->player()->ended(); }));
        // From the seek to 1 s, playing to 1.3 s takes 0.3 s of real time. A leftover count-down
        // of five 20 ms ticks, about 100 ms, would have elapsed and moved to episode 2 by then.
        QVERIFY(playsOnTo(*state, 1.3));
        QCOMPARE(elapsed.count(), 0);
        QCOMPARE(state->chooser()->currentEpisodeNumber(), 1);
        QVERIFY(!state->follower()->finished());
        // A second end counts down again; "Play now" goes at once.
        countdown->setTickInterval(std::chrono::seconds(1));
        QVERIFY(playToEnd(*state));
        QVERIFY(state->follower()->countdown()->active());
        // playNext during a count-down stops it and moves on at once, the "Play now" path.
        state->follower()->playNext();
        QVERIFY(!state->follower()->countdown()->active());
        QVERIFY(playingEpisode(*state, 2));
    }

    void seekingBackFromTheEndStopsTheCountdown()
    {
        const auto state = open(1);
        QVERIFY(playingEpisode(*state, 1));
        QVERIFY(playToEnd(*state));
        QVERIFY(state->follower()->countdown()->active());
        NextEpisodeCountdown *countdown = state->follower()->countdown();
        QSignalSpy elapsed(countdown, &NextEpisodeCountdown::elapsed);
        // Seeking back while the count-down is active must stop it, with no cancel call.
        state->player()->seekTo(2);
        QVERIFY(TestEnv::waitFor([&] { return !countdown->active(); }));
        countdown->setTickInterval(kShortSecond);  // a timer left running would now end at once
        state->player()->setPaused(false);
        // Same margin as before: 0.3 s of playback from 2 s is longer than a short-tick
        // count-down.
        QVERIFY(playsOnTo(*state, 2.3));
        QCOMPARE(elapsed.count(), 0);
        QCOMPARE(state->chooser()->currentEpisodeNumber(), 1);
    }

    void withoutAutoNextTheEpisodeJustEnds()
    {
        // Set on the fresh preferences before the page opens. The next init replaces them, so
        // other tests keep auto-next.
        m_prefs->setValue(QStringLiteral("autoNextEpisode"), false);
        const auto state = open(1);
        QVERIFY(playingEpisode(*state, 1));
        QVERIFY(playToEnd(*state));
        // The follower answers an end as the player reports it (the count-down test sees it at
        // once); anything it queued has run after this.
        QVERIFY(TestEnv::settle());
        QVERIFY(!state->follower()->countdown()->active());
        QVERIFY(!state->follower()->finished());
        QVERIFY(state->showsPlayer());
    }

    void lastEpisodeEndsOnTheCoverWithFinished()
    {
        const auto state = open(3);
        QVERIFY(playingEpisode(*state, 3));
        QVERIFY(playToEnd(*state));
        // On the last episode there is no next to count down to, so the follower reports finished.
        // The page leaves the player for the cover with the "Finished" message.
        QVERIFY(TestEnv::waitFor([&] { return state->follower()->finished(); }));
        QVERIFY(!state->follower()->countdown()->active());
        QVERIFY(!state->showsPlayer());
        QCOMPARE(state->videoMessage(), QStringLiteral("Finished"));
        // Choosing an episode again leaves "Finished".
        state->follower()->playPrevious();
        QVERIFY(playingEpisode(*state, 2));
        QVERIFY(!state->follower()->finished());
        QVERIFY(state->showsPlayer());
    }

    void playerKeysActOnTheStream_data()
    {
        // A flat list of key and modifiers pairs, read two entries at a time by the test.
        QTest::addColumn<QList<int>>("keys");  // key, modifiers pairs
        QTest::addColumn<double>("speed");
        // Traced: one ']' from 1.0 gives 1.25, and four reach 2.0. A fifth stays at 2.0, so 2.0 is
        // the top. Two '[' give 0.5, and Backspace returns to 1.0 whatever the speed.
        QTest::newRow("] once") << QList<int>{Qt::Key_BracketRight, 0} << 1.25;
        QTest::newRow("] four times") << QList<int>{Qt::Key_BracketRight, 0, Qt::Key_BracketRight, 0, Qt::Key_BracketRight, 0, Qt::Key_BracketRight, 0} << 2.0;
        QTest::newRow("] past the fastest") << QList<int>{Qt::Key_BracketRight, 0, Qt::Key_BracketRight, 0, Qt::Key_BracketRight, 0,
                                                           Qt::Key_BracketRight, 0, Qt::Key_BracketRight, 0} << 2.0;
        QTest::newRow("[ twice") << QList<int>{Qt::Key_BracketLeft, 0, Qt::Key_BracketLeft, 0} << 0.5;
        QTest::newRow("[ then Backspace") << QList<int>{Qt::Key_BracketLeft, 0, Qt::Key_Backspace, 0} << 1.0;
    }

    void playerKeysActOnTheStream()
    {
        QFETCH(QList<int>, keys);
        QFETCH(double, speed);
        const auto state = open(1);
        PlayerControlsState controls;
        controls.setController(state.get());
        QVERIFY(playingEpisode(*state, 1));
        MpvPlayer *player = state->player();
        // One key at a time: each step starts from the speed the core reports.
        for (qsizetype i = 0; i < keys.size(); i += 2) {
            const double before = player->speed();
            QVERIFY(controls.handleKey(keys.at(i), player, keys.at(i + 1)));
            // Uses the same steppedSpeed the controls apply, starting from the speed the core
            // reported before the key, with -1 for '[' and +1 for ']'. Backspace expects a reset
            // to 1.0.
            const double expected = keys.at(i) == Qt::Key_Backspace ? 1.0 : PlayerControlsState::steppedSpeed(before, keys.at(i) == Qt::Key_BracketLeft ? -1 : 1);
            QVERIFY(TestEnv::waitFor([&] { return player->speed() == expected; }));
        }
        QCOMPARE(player->speed(), speed);
    }

    void frameKeysStepOnlyWhilePaused()
    {
        const auto state = open(1);
        // No controller is set: frame keys act only on the player passed to handleKey.
        PlayerControlsState controls;
        QVERIFY(playingEpisode(*state, 1));
        MpvPlayer *player = state->player();
        player->setPaused(true);
        player->seekTo(10);
        // Frame steps are judged against a paused position within 0.05 s of 10.
        QVERIFY(TestEnv::waitFor([&] { return player->paused() && std::abs(player->position() - 10) < 0.05; }));
        QVERIFY(controls.handleKey(Qt::Key_Period, player));
        // A step forward is detected as any move past 10.01 s, and the player must stay paused.
        QVERIFY(TestEnv::waitFor([&] { return player->position() > 10.01; }));
        QVERIFY(player->paused());
        const double stepped = player->position();
        QVERIFY(controls.handleKey(Qt::Key_Comma, player));
        QVERIFY(TestEnv::waitFor([&] { return player->position() < stepped - 0.01; }));
        QVERIFY(player->paused());
        // The keypad's "." steps as well.
        const double back = player->position();
        // The keypad '.' arrives with KeypadModifier and must be treated like the main '.'.
        QVERIFY(controls.handleKey(Qt::Key_Period, player, Qt::KeypadModifier));
        QVERIFY(TestEnv::waitFor([&] { return player->position() > back + 0.01; }));
        QVERIFY(player->paused());
        // While playing, "." is taken but does not stop the stream.
        player->setPaused(false);
        QVERIFY(TestEnv::waitFor([&] { return !player->paused(); }));
        QVERIFY(controls.handleKey(Qt::Key_Period, player));
        // Requires 0.3 s of further playback from the current position while still unpaused.
        QVERIFY(playsOnTo(*state, player->position() + 0.3));  // a frame step would have stopped it
        QVERIFY(!player->paused());
    }

    void sKeySavesTheFrameAsPngInPictures()
    {
        const auto state = open(1);
        PlayerControlsState controls;
        QVERIFY(playingEpisode(*state, 1));
        // Screenshots go to a ketra folder under the pictures location, which must resolve inside
        // the test's home.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/ketra");
        QVERIFY(folder.startsWith(QDir::homePath()));  // the test's own home
        const auto saved = [&folder] { return QDir(folder).entryList({QStringLiteral("ketra-*.png")}, QDir::Files); };
        QVERIFY(TestEnv::waitFor([&] { return state->player()->position() > 0.5; }));
        // mpv refuses a screenshot until a frame has been drawn: press again until one lands.
        QVERIFY(TestEnv::waitFor([&] { return !saved().isEmpty() || (controls.handleKey(Qt::Key_S, state->player()) && false); }));
        const QString file = QDir(folder).filePath(saved().first());
        // The file may exist before mpv finishes writing it, so the check polls until the
        // signature is there.
        QVERIFY(TestEnv::waitFor([&] { return isPng(file); }));
    }

    void wheelChangesTheVolume_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<double>("volume");
        // One notch is a delta of 120 and moves the volume by 5, scaled linearly. 50 + 5 = 55;
        // -240 is two notches down, 50 - 10 = 40; 60 is half a notch, 50 + 2.5 = 52.5.
        QTest::newRow("one notch up") << 120 << 55.0;
        QTest::newRow("two notches down") << -240 << 40.0;
        QTest::newRow("half a notch (touchpad)") << 60 << 52.5;
    }

    void wheelChangesTheVolume()
    {
        QFETCH(int, delta);
        QFETCH(double, volume);
        const auto state = open(1);
        PlayerControlsState controls;
        QVERIFY(playingEpisode(*state, 1));
        // A fixed starting volume of 50, confirmed by the core, makes each row's expected value
        // exact.
        state->player()->setVolume(50);
        QVERIFY(TestEnv::waitFor([&] { return state->player()->volume() == 50; }));
        controls.wheelVolume(state->player(), delta);
        QVERIFY(TestEnv::waitFor([&] { return state->player()->volume() == volume; }));
    }
};

KETRA_TEST_MAIN(TestPlayerNavigation)

#include "test_player_navigation.moc"
