/*
 * Checks the player's skip handling end to end. Each case registers a canned skip-times answer for
 * its own MAL id on the local API server and opens a headless player page whose EpisodeSkips asks
 * the shared SkipTimesClient. It waits for the tinted segments, then seeks or presses keys and
 * checks the skip button, the undo note, the seeks sent out, marks and the count-down.
 * initTestCase starts the media services, the API server and the client once, and init gives each
 * case fresh preferences and config before the case sets its own skip or next-episode preferences.
 */
#include "api/skip_times_client.h"
#include "api/skip_times_store.h"
#include "core/app_config.h"
#include "core/instances.h"
#include "core/preferences.h"
#include "playback/player_controls_state.h"
#include "playback/player_page_state.h"
#include "support/headless_player.h"
#include "support/local_server.h"
#include "support/raw_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Skipping openings and endings in the player, over real HTTP (canned episode and skip-times
// answers) and real libmpv playing the streams of ketra-services, video to nowhere.

namespace {
/// A skip-times answer with `entries` ("op 3 10", ...) measured on an episode of `length` seconds.
QByteArray timesAnswer(const QStringList &entries, double length)
{
    // Each entry must have exactly three space-separated parts (kind, start, end), or parts.at()
    // fails; e.g. "op 3 10" with length 30 becomes
    // {"interval":{"startTime":3,"endTime":10},"skipType":"op","skipId":"op 3
    // 10","episodeLength":30}.
    QJsonArray results;
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(u' ');
        results.append(QJsonObject{{"interval", QJsonObject{{"startTime", parts.at(1).toDouble()}, {"endTime", parts.at(2).toDouble()}}},
                                   {"skipType", parts.at(0)},
                                   {"skipId", entry},
                                   {"episodeLength", length}});
    }
    // "found" is false only when no entries were given, so an empty list makes a valid answer that
    // finds nothing.
    return HeadlessPlayer::compact(QJsonObject{{"found", !results.isEmpty()}, {"results", results}});
}

/// "kind start-end" of each tinted segment, `?` marking one that may be off.
QStringList segmentRows(const EpisodeSkips &skips)
{
    // Rows keep the order of intervals() and print one decimal, e.g. "opening 3.0-10.0", or
    // "opening 3.0-10.0?" for an interval that is not trusted.
    QStringList out;
    for (const SkipInterval &i : skips.segments()->intervals())
        out.append(QStringLiteral("%1 %2-%3%4").arg(skipKindName(i.kind)).arg(i.start, 0, 'f', 1).arg(i.end, 0, 'f', 1).arg(i.trusted ? QString() : QStringLiteral("?")));
    return out;
}
}

class TestPlayerSkips : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServicesProcess> m_media;
    // Serves both the episode sources (set up by HeadlessPlayer::serve) and the skip-times answers
    // that serveTimes adds.
    std::unique_ptr<LocalServer> m_api;
    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<SkipTimesStore> m_store;
    // Shared by the client for all requests; it must outlive m_client, and it does because it is
    // declared before it.
    QNetworkAccessManager m_network;
    std::unique_ptr<SkipTimesClient> m_client;
    // Pre-incremented in the data-driven case, so its rows use 101, 102 and so on, below the fixed
    // ids 201 to 205 the other cases use.
    int m_nextMalId = 100;

    /// A started player of the demo title with MAL id `malId` at episode 1, asking its own store.
    std::unique_ptr<PlayerPageState> open(int malId)
    {
        // A new page per call, so each case starts with no skips, marks or player left from
        // another.
        auto state = std::make_unique<PlayerPageState>();
        state->setHeadless(true);
        state->setRecord(MediaRecord::create(QJsonObject{{"id", 21}, {"idMal", malId}, {"title", QJsonObject{{"romaji", "Kaguya demo"}}}}));
        // The client is set before start() so the first fetch of skip times goes through the
        // shared client and store.
        state->skips()->setClient(m_client.get());
        // Episode 1, which matches the "/1" at the end of the paths that serveTimes answers.
        state->setPos(1);
        state->start();
        return state;
    }

    void serveTimes(int malId, const QStringList &entries, double length)
    {
        // Only episode 1 of the given MAL id gets an answer; a path the case did not register gets
        // whatever the local server answers by default.
        m_api->answer(QStringLiteral("/skip-times/%1/1").arg(malId), CannedAnswer{200, "application/json", timesAnswer(entries, length)});
    }

    /// Plays on from `seconds`.
    static void playFrom(PlayerPageState &state, double seconds)
    {
        // Unpaused first so playback runs on from the seek target and crosses into the interval on
        // its own.
        state.player()->setPaused(false);
        state.player()->seekTo(seconds);
    }

    static void setAutoSkip(Preferences &prefs, const QString &mode) { prefs.setValue(QStringLiteral("autoSkip"), mode); }

private slots:
    void initTestCase()
    {
        // Real media services process whose streams libmpv plays; the case stops at once if it
        // failed to start.
        m_media = std::make_unique<ServicesProcess>();
        QVERIFY(m_media->isRunning());
        m_api = std::make_unique<LocalServer>();
        // Registers the canned episode and source answers; chaptersComeFirstAndMarksAreKept
        // overwrites the source and calls this again to restore it.
        HeadlessPlayer::serve(*m_api, m_media->baseUrl(), 2);
        // One store for the run (each case asks for a MAL id of its own): a request a case left
        // waiting may still end in it after the case.
        m_store = std::make_unique<SkipTimesStore>(m_dir.filePath(QStringLiteral("times.sqlite")));
        // The client holds the store by reference, so the store is created first and released
        // after it.
        m_client = std::make_unique<SkipTimesClient>(*m_store, m_network);
    }

    void init()
    {
        // Replaces m_prefs for every case, so autoSkip or autoNextEpisode set by one case never
        // reaches the next.
        HeadlessPlayer::freshPreferences(m_prefs, m_dir.filePath(QStringLiteral("prefs.json")));
        AppConfig::set(TestEnv::settingsFor(m_api->url()));
    }

    void cleanupTestCase()
    {
        // Client first, because it refers to the store.
        m_client.reset();
        m_store.reset();
        // Unregisters the preferences before m_prefs is destroyed with the test object.
        Instances::setPreferences(nullptr);
    }

    void autoSkipFollowsThePreference_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<double>("length");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("ask: the button only") << "ask" << "op 3 10" << 30.0 << "Skip opening" << false;
        QTest::newRow("openings: an opening") << "openings" << "op 3 10" << 30.0 << "Skip opening" << true;
        QTest::newRow("openings: not an ending") << "openings" << "ed 18 25" << 30.0 << "Skip ending" << false;
        QTest::newRow("openings and endings: an ending") << "openingsAndEndings" << "ed 18 25" << 30.0 << "Skip ending" << true;
        QTest::newRow("openings and endings: never a recap") << "openingsAndEndings" << "recap 3 10" << 30.0 << "Skip recap" << false;
        // An episode length of 1420 s is far from the streamed episode's length; the row expects
        // the "(may be off)" label and no automatic skip, even in the widest mode.
        QTest::newRow("never times of another cut") << "openingsAndEndings" << "op 3 10" << 1420.0 << "Skip opening (may be off)" << false;
    }

    void autoSkipFollowsThePreference()
    {
        QFETCH(QString, mode);
        QFETCH(QString, entry);
        QFETCH(double, length);
        QFETCH(QString, label);
        QFETCH(bool, skipped);
        // A new id per data row, so one row's stored or pending answer cannot show up in another
        // row.
        const int malId = ++m_nextMalId;
        serveTimes(malId, {entry}, length);
        setAutoSkip(*m_prefs, mode);
        auto state = open(malId);
        QVERIFY(HeadlessPlayer::playingEpisode(*state, 1));
        EpisodeSkips *skips = state->skips();
        // The wait needs ready() as well as the row, so the whole answer has been applied before
        // seeking.
        QVERIFY(TestEnv::waitFor([&] { return skips->ready() && skips->segments()->rowCount() == 1; }));
        const SkipInterval interval = skips->segments()->intervals().first();
        // One second before the interval, e.g. "op 3 10" seeks to 2, so playback itself crosses
        // the start.
        playFrom(*state, interval.start - 1);
        if (skipped) {
            // The skip may leave the interval before a poll sees the button: the undo note stays.
            const QString note = QStringLiteral("Skipped ") + skipKindName(interval.kind);
            QVERIFY(TestEnv::waitFor([&] { return skips->undoText() == note; }, 20000));
            // The 0.2 s slack allows for the position libmpv reports just after landing on the
            // interval's end.
            QVERIFY(TestEnv::waitFor([&] { return state->player()->position() >= interval.end - 0.2; }, 20000));
        } else {
            QVERIFY(TestEnv::waitFor([&] { return !skips->buttonText().isEmpty(); }, 20000));
            QCOMPARE(skips->buttonText(), label);
            QVERIFY(skips->buttonShown());
            QVERIFY(skips->undoText().isEmpty());
            // Still before the end, so no skip happened while the button was on show.
            QVERIFY(state->player()->position() < interval.end);
        }
    }

    void undoGoesBackAndLeavesTheIntervalToPlay()
    {
        serveTimes(201, {"op 3 10"}, 30.2);
        setAutoSkip(*m_prefs, QStringLiteral("openings"));
        auto state = open(201);
        QVERIFY(HeadlessPlayer::playingEpisode(*state, 1));
        EpisodeSkips *skips = state->skips();
        // Attached before any seek so both seeks of the skip and the undo are counted.
        QSignalSpy sent(skips, &EpisodeSkips::seekSent);
        QVERIFY(TestEnv::waitFor([&] { return skips->segments()->rowCount() == 1; }));
        playFrom(*state, 2);
        // Opening "op 3 10" ends at 10; 9.8 leaves slack for the reported position after the jump.
        QVERIFY(TestEnv::waitFor([&] { return state->player()->position() >= 9.8; }, 20000));
        QCOMPARE(skips->undoText(), QStringLiteral("Skipped opening"));
        skips->undo();
        QVERIFY(skips->undoText().isEmpty());
        // The undo returns to about the interval start, 3 s, so the check is below 4.
        QVERIFY(TestEnv::waitFor([&] { return state->player()->position() < 4; }, 20000));
        // Back inside the opening, which now plays: no second skip by itself.
        QVERIFY(TestEnv::waitFor([&] { return state->player()->position() > 5; }, 20000));
        // Below the opening's end of 10 s, so the replayed opening was not skipped a second time.
        QVERIFY(state->player()->position() < 10);
        QVERIFY(skips->undoText().isEmpty());
        // A cast's remote hears both moves: to the opening's end, and back.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).at(0).toDouble(), 10.0);
        // The skip goes exactly to the end, 10.0; the undo goes back to the start, and the check
        // allows for it landing within a second after 3.
        QVERIFY(sent.at(1).at(0).toDouble() >= 3 && sent.at(1).at(0).toDouble() < 4);
    }

    void enterSkipsWhileTheButtonShows()
    {
        serveTimes(202, {"op 3 10"}, 30);
        auto state = open(202);
        PlayerControlsState controls;
        controls.setController(state.get());
        QVERIFY(HeadlessPlayer::playingEpisode(*state, 1));
        EpisodeSkips *skips = state->skips();
        QVERIFY(TestEnv::waitFor([&] { return skips->segments()->rowCount() == 1; }));
        // Paused at 1 s, before the opening at 3 s, so no button can be on show.
        state->player()->setPaused(true);
        state->player()->seekTo(1);
        QVERIFY(TestEnv::waitFor([&] { return state->player()->position() < 2; }, 20000));
        // Return is not handled (false) while no skip button is shown, so the key stays free for
        // other uses.
        QVERIFY(!controls.handleKey(Qt::Key_Return, state->player(), 0));
        playFrom(*state, 4);
        QVERIFY(TestEnv::waitFor([&] { return skips->buttonShown(); }, 20000));
        // Now the same key is taken (true) and performs the skip.
        QVERIFY(controls.handleKey(Qt::Key_Return, state->player(), 0));
        QVERIFY(TestEnv::waitFor([&] { return state->player()->position() >= 9.8; }, 20000));
        QCOMPARE(skips->undoText(), QStringLiteral("Skipped opening"));
    }

    void anEndingIntoTheEndGoesToTheNextEpisode_data()
    {
        QTest::addColumn<bool>("autoNext");
        QTest::newRow("count-down") << true;
        QTest::newRow("next episode off") << false;
    }

    void anEndingIntoTheEndGoesToTheNextEpisode()
    {
        QFETCH(bool, autoNext);
        m_prefs->setValue(QStringLiteral("autoNextEpisode"), autoNext);
        // The ending runs to 30 s, the episode's length, so skipping it runs into the end of the
        // episode.
        serveTimes(203, {"ed 21 30"}, 30);
        auto state = open(203);
        QVERIFY(HeadlessPlayer::playingEpisode(*state, 1));
        EpisodeSkips *skips = state->skips();
        QVERIFY(TestEnv::waitFor([&] { return skips->segments()->rowCount() == 1; }));
        playFrom(*state, 22);
        QVERIFY(TestEnv::waitFor([&] { return skips->buttonShown(); }, 20000));
        QCOMPARE(skips->buttonText(), QStringLiteral("Skip ending"));
        QVERIFY(skips->skip());
        QVERIFY(TestEnv::waitFor([&] { return state->player()->ended(); }, 20000));
        // The next-episode count-down starts only when autoNextEpisode is on; with it off, the
        // episode still ends but nothing is counted down.
        QCOMPARE(state->follower()->countdown()->active(), autoNext);
    }

    void aStalledOrFailingServiceLeavesPlaybackAlone_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stall");
        QTest::newRow("failing") << 500 << false;
        QTest::newRow("stalled") << 200 << true;
    }

    void aStalledOrFailingServiceLeavesPlaybackAlone()
    {
        QFETCH(int, status);
        QFETCH(bool, stall);
        // A raw server, so the answer can be an error status or a body that never finishes
        // arriving.
        RawServer service;
        service.on(QStringLiteral("/skip-times/204/1"),
                   {RawServer::Answer(status, "application/json", "{}", stall ? RawServer::Body::Stall : RawServer::Body::Whole)});
        QJsonObject settings = TestEnv::settingsFor(m_api->url());
        // Only the skip-times address moves to the raw server; episodes and streams still come
        // from m_api.
        settings.insert(QStringLiteral("skipTimesUrl"), service.url(QString()));
        AppConfig::set(settings);
        auto state = open(204);
        QVERIFY(HeadlessPlayer::playingEpisode(*state, 1, true));
        EpisodeSkips *skips = state->skips();
        // The request has reached the service before the checks below run.
        QVERIFY(TestEnv::waitFor([&] { return service.hits(QStringLiteral("/skip-times/204/1")) == 1; }));
        if (!stall)
            QVERIFY(TestEnv::waitFor([&] { return skips->ready(); }));
        QVERIFY(TestEnv::waitFor([&] { return state->player()->position() > 3; }, 20000));
        // A failed request still ends with ready() true; a stalled one leaves it false while
        // playback carries on past 3 s unpaused and without error.
        QCOMPARE(skips->ready(), !stall);
        QVERIFY(!state->player()->paused());
        QVERIFY(!state->player()->hasError());
        QCOMPARE(skips->segments()->rowCount(), 0);
        QVERIFY(skips->buttonText().isEmpty());
    }

    void chaptersComeFirstAndMarksAreKept()
    {
        // The source answer now points at a file with chapters, for this case only.
        const QJsonObject stream{{"file", m_media->baseUrl() + QStringLiteral("/media/chapters.mkv")}, {"type", "mp4"}};
        m_api->answer(QStringLiteral("/kaguya-server/server/source"),
                      CannedAnswer{200, "application/json", HeadlessPlayer::compact(QJsonObject{{"sources", QJsonArray{stream}}, {"subtitles", QJsonArray()}})});
        serveTimes(205, {"op 4 11", "ed 20 27", "recap 15 16"}, 30);
        auto state = open(205);
        QVERIFY(HeadlessPlayer::playingEpisode(*state, 1));
        EpisodeSkips *skips = state->skips();
        // Five rows from three served entries: the expected rows show chapter bounds winning (op
        // 4-11 shown as 3.0-10.0, ed 20-27 as 21.0-27.0), plus a recap from 0 to 3 and a preview
        // to the end that come from chapters alone.
        QVERIFY(TestEnv::waitFor([&] { return skips->ready() && skips->segments()->rowCount() == 5; }));
        QCOMPARE(segmentRows(*skips), QStringList({"recap 0.0-3.0", "opening 3.0-10.0", "recap 15.0-16.0", "ending 21.0-27.0",
                                                   QStringLiteral("preview 27.0-%1").arg(state->player()->duration(), 0, 'f', 1)}));

        // Two presses of the mark key: the start, then the end.
        state->player()->setPaused(true);
        // Paused so the position stays put for the mark to read it.
        state->player()->seekTo(12.5);
        QVERIFY(TestEnv::waitFor([&] { return qAbs(state->player()->position() - 12.5) < 0.05; }, 20000));
        skips->mark();
        // Only the start of the text is checked, since it may go on after the time.
        QVERIFY(skips->markText().startsWith(QStringLiteral("Start marked at 0:12")));
        state->player()->seekTo(14.5);
        QVERIFY(TestEnv::waitFor([&] { return qAbs(state->player()->position() - 14.5) < 0.05; }, 20000));
        skips->mark();
        QCOMPARE(skips->markText(), QStringLiteral("Marked the opening from 0:12 to 0:14"));
        // Rows are ordered by start, so a mark at 12.5 sits between the opening at 3 and the recap
        // at 15, at index 2.
        QCOMPARE(segmentRows(*skips).at(2), QStringLiteral("opening 12.5-14.5"));
        // Closing the page before reopening the same title, so the second page has to read the
        // mark back.
        state.reset();

        auto again = open(205);
        QVERIFY(HeadlessPlayer::playingEpisode(*again, 1));
        // Six rows: the five from before plus the saved mark, shown again on a new page for the
        // same MAL id.
        QVERIFY(TestEnv::waitFor([&] { return again->skips()->segments()->rowCount() == 6; }));
        QCOMPARE(segmentRows(*again->skips()).at(2), QStringLiteral("opening 12.5-14.5"));
        // Restores the default source answer that this case replaced.
        HeadlessPlayer::serve(*m_api, m_media->baseUrl(), 2);
    }
};

KETRA_TEST_MAIN(TestPlayerSkips)

#include "test_player_skips.moc"
