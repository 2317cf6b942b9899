/*
 * End-to-end tests of the playback controller against a local services process, with real libmpv
 * playing the streams. PlayerServices starts the process and loads a list of recent releases. Each
 * test picks a release by its AniList id modulo 3 and starts a PlayerPageState through
 * HeadlessPlayer::start from a record. It then waits until the player has opened the stream and
 * the position advances. The tests check the record built from the release, the provider, source
 * and subtitle chosen, and the requests the server saw. They also switch providers, sources, audio
 * and subtitle tracks through the selectors and track keys, reading mpv's own properties to
 * confirm the core followed.
 */
#include "api/episode_api.h"
#include "core/app_config.h"
#include "core/history_service.h"
#include "core/instances.h"
#include "core/media_record.h"
#include "core/preferences.h"
#include "playback/player_page_state.h"
#include "support/headless_player.h"
#include "support/player_services.h"
#include "support/player_values.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <mpv/client.h>

// The playback controller against ketra-services, the stand-in of every outside service, for a
// record of each shape; real libmpv plays the demo streams with video to nowhere.

namespace {
// Reads a property directly from the mpv core as a string, not through the player's accessors. The
// text is copied into a QString before mpv_free releases mpv's allocation.
QString coreValue(const MpvPlayer &player, const char *name)
{
    char *value = mpv_get_property_string(player.handle()->get(), name);
    const QString text = QString::fromUtf8(value);
    mpv_free(value);
    return text;
}

// Row texts in model order, so the tests can compare them with an expected list as a whole.
QStringList textsOf(const SelectorModel *model)
{
    QStringList out;
    for (const SelectorRow &row : model->rows())
        out.append(row.text);
    return out;
}

/// "title|current choice" of the selector row `name`; empty while there is none.
QString segment(const PlayerPageState &state, const QString &name)
{
    // Scans the segment rows by name. For the audio row this yields text such as "Audio
    // (2)|Japanese", where the detail after the bar is the current choice.
    for (const SelectorRow &row : state.selectors()->segments()->rows()) {
        if (row.name == name)
            return row.text + u'|' + row.detail;
    }
    return {};
}
}

class TestPlayerServices : public QObject
{
    Q_OBJECT

    PlayerServices m_env;

    static bool playing(PlayerPageState &state)
    {
        // Ready means the page has a player, the stream is opened and the page no longer reports
        // loading. The long timeout allows for network streams.
        return TestEnv::waitFor([&] { return state.player() && state.player()->opened() && !state.videoLoading(); }, 30000);
    }

    static bool advancing(MpvPlayer &player)
    {
        const double start = player.position();
        // Proves playback by the position moving more than half a second past where it was at the
        // call.
        return TestEnv::waitFor([&] { return player.position() > start + 0.5; }, 30000);
    }

    /// A recent release whose anime has an AniList id divisible by 3 with `remainder`.
    QJsonObject recentWithIdRemainder(int remainder) const
    {
        // Returns the first match in list order, or an empty object that callers check with
        // isEmpty.
        for (const QJsonValue &record : m_env.recent) {
            if (record[u"anime"][u"anilistId"].toInt() % 3 == remainder)
                return record.toObject();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        // The services must be up and the recent list loaded before any test can pick a release.
        QVERIFY(m_env.start());
        QVERIFY(m_env.recent.size() > 3);
    }

    void cleanupTestCase()
    {
        Instances::setPreferences(nullptr);
    }

    void enimeReleasePlaysItsFirstProvider_data()
    {
        QTest::addColumn<int>("remainder");
        // The service lists the gogoanime source first for ids with remainder 1, zoro first otherwise.
        QTest::newRow("zoro listed first") << 0;
        QTest::newRow("gogoanime listed first") << 1;
    }

    void enimeReleasePlaysItsFirstProvider()
    {
        QFETCH(int, remainder);
        const QJsonObject release = recentWithIdRemainder(remainder);
        QVERIFY(!release.isEmpty());
        const QJsonObject anime = release[u"anime"].toObject();
        const auto state = HeadlessPlayer::start(release);
        QVERIFY(playing(*state));
        QVERIFY(!state->player()->hasError());
        QVERIFY(advancing(*state->player()));

        // The record is derived from the release: id from anilistId, episodes from duration,
        // seasonYear from year, title as given, fbi from isAdult and position 1.
        const QJsonObject record = state->record()->json();
        QCOMPARE(record[u"id"], anime[u"anilistId"]);
        QCOMPARE(record[u"episodes"], anime[u"duration"]);
        QCOMPARE(record[u"seasonYear"], anime[u"year"]);
        QCOMPARE(record[u"title"], anime[u"title"]);
        // siteUrl points at the local services' anime path followed by the id in HistoryService's
        // text form.
        QCOMPARE(record[u"siteUrl"].toString(),
                 m_env.services->baseUrl() + QStringLiteral("/anilist/anime/") + HistoryService::idText(anime[u"anilistId"]));
        QCOMPARE(record[u"fbi"], QJsonValue(anime[u"isAdult"].toBool()));
        QCOMPARE(record[u"position"], QJsonValue(1));

        const QString first = remainder == 1 ? QStringLiteral("gogoanime") : QStringLiteral("zoro");
        QCOMPARE(field(state->chooser()->currentProvider(), &Provider::name), first);
        // Exactly two providers are offered for this release.
        QCOMPARE(fields(state->chooser()->providers(), &Provider::name).size(), 2);
        // The source is picked by the first provider's rank: zoro's rank 1 is the first source; when
        // gogoanime is listed first its rank 2 is the second source, which is zoro's.
        const auto sources = m_env.services->requestsTo(QStringLiteral("/enime/source/"));
        // Only one source request reaches the server per start. This relies on the clearLog at the
        // end of each data row, so a row sees only its own requests.
        QCOMPARE(sources.size(), 1);
        QVERIFY(sources.first()[u"path"].toString().endsWith(QStringLiteral("-zoro")));
        // The zoro source carries the English subtitle, drawn by the application.
        QCOMPARE(field(state->chooser()->currentSubtitle(), &Subtitle::language), QStringLiteral("English"));
        state->player()->setPaused(true);
        state->player()->seekTo(1);
        // Paused at 1 s, the wait passes once the application's own subtitle text for that moment
        // is set.
        QVERIFY(TestEnv::waitFor([&] { return !state->player()->subtitleText().isEmpty(); }, 30000));
        // Clears the request log so the next data row counts only its own source requests.
        m_env.services->clearLog();
    }

    void anilistRecordPlaysTheGogoProvider()
    {
        const QJsonObject release = recentWithIdRemainder(0);
        const QJsonValue id = release[u"anime"][u"anilistId"];
        // Starting from only an id and a title makes the player look the anime up itself, unlike
        // the release-shaped record above.
        const auto state = HeadlessPlayer::start({{QStringLiteral("id"), id}, {QStringLiteral("title"), release[u"anime"][u"title"]}});
        QVERIFY(playing(*state));
        QVERIFY(advancing(*state->player()));
        // Rows without episodes are not offered; "gogo" is chosen though it is not first.
        const QStringList offered = fields(state->chooser()->providers(), &Provider::name);
        QVERIFY(!offered.contains(QStringLiteral("9anime")));
        QCOMPARE(offered.first(), QStringLiteral("zoro"));
        QCOMPARE(field(state->chooser()->currentProvider(), &Provider::name), QStringLiteral("gogo"));
        QCOMPARE(state->chooser()->currentEpisodeNumber(), 1);
        QCOMPARE(field(state->chooser()->currentSource(), &Stream::type), QStringLiteral("hls"));
        QCOMPARE(state->stream()->formatHint(), QStringLiteral("hls"));
        QVERIFY(TestEnv::waitFor([&] { return field(state->chooser()->currentSubtitle(), &Subtitle::language) == QStringLiteral("English"); }));
        // Starting playback stores episode 1 as the history position for this id.
        QCOMPARE(HistoryService::getHistoryPositionById(HistoryService::idText(id)), 1);

        // haho's DASH stream opens without a hint, and English is chosen again.
        const int haho = int(offered.indexOf(QStringLiteral("haho")));
        QVERIFY(haho >= 0);
        state->selectors()->choose(EpisodeChooser::Providers, haho);
        QCOMPARE(field(state->chooser()->currentEpisode(), &Episode::provider), QStringLiteral("haho"));
        // Choosing a provider reloads its sources, so the test waits until loading ends before
        // choosing among them.
        QVERIFY(TestEnv::waitFor([&] { return !state->chooser()->sourcesLoading(); }));
        QVERIFY(playing(*state));
        // The DASH source is picked by its index in the sources list, matched by stream type.
        state->selectors()->choose(EpisodeChooser::Sources, int(fields(state->chooser()->sources(), &Stream::type).indexOf(QStringLiteral("dash"))));
        QVERIFY(TestEnv::waitFor([&] { return state->stream() && state->stream()->url().endsWith(QStringLiteral(".mpd")); }));
        QVERIFY(playing(*state));
        // Unlike the HLS source above, a DASH stream is opened with an empty format hint.
        QCOMPARE(state->stream()->formatHint(), QString());
        QVERIFY(!state->player()->hasError());
        QVERIFY(advancing(*state->player()));
        QVERIFY(TestEnv::waitFor([&] { return field(state->chooser()->currentSubtitle(), &Subtitle::language) == QStringLiteral("English"); }));
    }

    void demoEpisodeWithTracksOffersAudioAndEmbeddedSubtitles()
    {
        const QJsonObject release = recentWithIdRemainder(0);
        const auto state = HeadlessPlayer::start({{QStringLiteral("id"), release[u"anime"][u"anilistId"]},
                                                  {QStringLiteral("title"), release[u"anime"][u"title"]}},
                                                 3);
        QVERIFY(playing(*state));
        QCOMPARE(state->chooser()->currentEpisodeNumber(), 3);
        QVERIFY(state->player()->url().endsWith(QStringLiteral("/media/dual/index.m3u8")));

        // Two audio renditions: the "Audio" selector, a choice, and "#" going round.
        QVERIFY(TestEnv::waitFor([&] { return segment(*state, QStringLiteral("audio")) == QStringLiteral("Audio (2)|Japanese"); }, 20000));
        QCOMPARE(textsOf(state->selectors()->items(EpisodeChooser::Audio)), (QStringList{QStringLiteral("Japanese"), QStringLiteral("English")}));
        state->selectors()->choose(EpisodeChooser::Audio, 1);
        QVERIFY(TestEnv::waitFor([&] { return segment(*state, QStringLiteral("audio")) == QStringLiteral("Audio (2)|English"); }, 20000));
        // Choosing row 1, English, sets mpv's audio track id to 2.
        QCOMPARE(coreValue(*state->player(), "aid"), QStringLiteral("2"));
        // Shift+'#' cycles the audio; from English, the last of two, it wraps back to Japanese.
        QVERIFY(state->tracks()->handleKey(Qt::Key_NumberSign, Qt::ShiftModifier));
        QVERIFY(TestEnv::waitFor([&] { return segment(*state, QStringLiteral("audio")) == QStringLiteral("Audio (2)|Japanese"); }, 20000));

        // The MKV of the episode: its subtitle tracks are listed after the services' ones.
        state->selectors()->choose(EpisodeChooser::Sources, int(fields(state->chooser()->sources(), &Stream::type).indexOf(QStringLiteral("mkv"))));
        QVERIFY(TestEnv::waitFor([&] { return state->stream() && state->stream()->url().endsWith(QStringLiteral("/media/tracks.mkv")); }));
        QVERIFY(playing(*state));
        // The services' two subtitles come first, followed by the file's ASS and SRT tracks.
        const QStringList subtitles{QStringLiteral("English"), QStringLiteral("Spanish"), QStringLiteral("English · Signs & Songs (ASS)"),
                                    QStringLiteral("Spanish (SRT)")};
        QVERIFY(TestEnv::waitFor([&] { return textsOf(state->selectors()->items(EpisodeChooser::Subtitles)) == subtitles; }, 20000));
        QVERIFY(TestEnv::waitFor([&] { return segment(*state, QStringLiteral("subtitles")) == QStringLiteral("Subtitles (4)|English"); }));
        // fileSubtitle is 0 while a services subtitle is chosen. Choosing row 2, the ASS track,
        // makes it 1, and the SRT track makes it 2.
        QCOMPARE(state->tracks()->fileSubtitle(), 0);
        QVERIFY(TestEnv::waitFor([&] { return segment(*state, QStringLiteral("audio")) == QStringLiteral("Audio (2)|Japanese · Original"); }));
        MpvPlayer *player = state->player();
        player->setPaused(true);
        player->seekTo(1);
        QVERIFY(TestEnv::waitFor([&] { return player->subtitleText() == QStringLiteral("The lanterns are lit along the river."); }, 20000));

        // The ASS track: drawn by mpv, the application's own text gone.
        state->selectors()->choose(EpisodeChooser::Subtitles, 2);
        QVERIFY(TestEnv::waitFor([&] { return state->tracks()->fileSubtitle() == 1; }, 20000));
        QCOMPARE(segment(*state, QStringLiteral("subtitles")), QStringLiteral("Subtitles (4)|English · Signs & Songs"));
        // With a file track chosen, mpv draws the subtitle, so the application's own subtitle text
        // is empty while mpv's sub-text carries the line.
        QCOMPARE(player->subtitleText(), QString());
        QVERIFY(TestEnv::waitFor([&] { return coreValue(*player, "sub-text").contains(QStringLiteral("RIVER STATION")); }, 20000));

        // "j" goes on to the SRT track, then round to the first of the services.
        QVERIFY(state->tracks()->handleKey(Qt::Key_J, Qt::NoModifier));
        QVERIFY(TestEnv::waitFor([&] { return state->tracks()->fileSubtitle() == 2; }, 20000));
        // From the SRT track, the last row, 'j' wraps to the first services subtitle. mpv's sid
        // becomes "no" and the application draws English again.
        QVERIFY(state->tracks()->handleKey(Qt::Key_J, Qt::NoModifier));
        QVERIFY(TestEnv::waitFor([&] { return state->tracks()->fileSubtitle() == 0 && !player->subtitleText().isEmpty(); }, 20000));
        QCOMPARE(coreValue(*player, "sid"), QStringLiteral("no"));
        QCOMPARE(field(state->chooser()->currentSubtitle(), &Subtitle::language), QStringLiteral("English"));

        // "v" hides and shows; "z" and "x" move by 100 ms.
        QVERIFY(state->tracks()->handleKey(Qt::Key_V, Qt::NoModifier));
        QVERIFY(TestEnv::waitFor([&] { return !player->subtitlesVisible() && player->subtitleText().isEmpty(); }));
        QVERIFY(state->tracks()->handleKey(Qt::Key_V, Qt::NoModifier));
        QVERIFY(TestEnv::waitFor([&] { return player->subtitlesVisible() && !player->subtitleText().isEmpty(); }));
        // Three presses of 'x' add 300 ms and one 'z' takes 100 ms off, leaving a delay of 0.2 s.
        for (const Qt::Key key : {Qt::Key_X, Qt::Key_X, Qt::Key_X, Qt::Key_Z})
            QVERIFY(state->tracks()->handleKey(key, Qt::NoModifier));
        QVERIFY(TestEnv::waitFor([&] { return qAbs(player->subtitleDelay() - 0.2) < 1e-6; }));

        // Shift+X and Shift+Z step the size within its three steps, for mpv and in the preferences.
        QCOMPARE(state->tracks()->subtitleSize(), 1);
        QVERIFY(state->tracks()->handleKey(Qt::Key_X, Qt::ShiftModifier));
        QVERIFY(state->tracks()->handleKey(Qt::Key_X, Qt::ShiftModifier));
        QCOMPARE(state->tracks()->subtitleSize(), 2);
        // mpv's sub-scale must equal the scale the tracks derive from the size step, compared
        // exactly.
        QVERIFY(TestEnv::waitFor([&] { return coreValue(*player, "sub-scale").toDouble() == state->tracks()->subtitleScale(); }));
        for (int i = 0; i < 3; ++i)
            QVERIFY(state->tracks()->handleKey(Qt::Key_Z, Qt::ShiftModifier));
        QCOMPARE(state->tracks()->subtitleSize(), 0);
        QVERIFY(state->tracks()->subtitleScale() < 1);
        QVERIFY(TestEnv::waitFor([&] { return coreValue(*player, "sub-scale").toDouble() == state->tracks()->subtitleScale(); }));
        QCOMPARE(m_env.prefs->value(QStringLiteral("subtitleSize")), QJsonValue(0));
        // The next page starts at the kept size.
        PlayerPageState next;
        QCOMPARE(next.tracks()->subtitleSize(), 0);
        // Puts the stored size back to 1 in the shared preferences after the test.
        state->tracks()->setSubtitleSize(1);
    }
};

KETRA_TEST_MAIN(TestPlayerServices)

#include "test_player_services.moc"
