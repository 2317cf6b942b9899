/*
 * Drives MpvPlayer against streams served by a local ServicesProcess, using the Null output so no
 * window is needed. Each test opens a player through open(), waits for opened(), then checks
 * either the player's own getters or, through coreValue, the property the mpv core reads back, so
 * both the wrapper's state and what reached the core are compared. Most checks poll with
 * TestEnv::waitFor because the core applies commands asynchronously. The services process is
 * started once in initTestCase and shared by every test through a file-level pointer, so open() is
 * only usable after initTestCase has run.
 */
#include "core/app_config.h"
#include "playback/mpv_player.h"
#include "playback/player_controls_state.h"
#include "playback/webvtt_parser.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QTest>
#include <memory>
#include <mpv/client.h>

namespace {
// Shared by all tests; null until initTestCase and deleted in cleanupTestCase, so helpers that
// read it are only valid between those two.
ServicesProcess *services = nullptr;

// Builds a player for a path on the local services server; the hint is passed through unchanged
// and may be empty.
std::unique_ptr<MpvPlayer> open(const QString &path, const QString &hint)
{
    return std::make_unique<MpvPlayer>(services->baseUrl() + path, hint, MpvPlayer::Output::Null);
}

// opened() also turns true for a stream that fails, which is why tests check hasError() separately
// after this wait of up to 20 s.
bool opened(MpvPlayer &player)
{
    return TestEnv::waitFor([&] { return player.opened(); }, 20000);
}

/// An option or property as the core reads it back.
QString coreValue(const MpvPlayer &player, const char *name)
{
    // The returned string comes from the core's allocator, so it is copied into a QString and then
    // released with mpv_free.
    char *value = mpv_get_property_string(player.handle()->get(), name);
    const QString text = QString::fromUtf8(value);
    mpv_free(value);
    return text;
}

/// "label|format|selected" of each track of `type`.
QStringList trackRows(const MpvPlayer &player, const QString &type)
{
    // Each row joins label and format with '|' and appends "|selected" only for the selected
    // track, so an unselected track with no format reads "English|" and a selected one
    // "Japanese||selected".
    QStringList out;
    for (const MediaTrack &track : tracksOfType(player.tracks(), type))
        out.append(track.label() + u'|' + track.formatName() + (track.selected ? QStringLiteral("|selected") : QString()));
    return out;
}

/// Two seconds of 8 kHz mono silence as a WAV file at `path`; answers the path.
QString writeSilence(const QString &path)
{
    // 16000 samples at 8000 per second is two seconds; each 16-bit mono sample takes 2 bytes, so
    // the data chunk holds 32000 bytes.
    const quint32 samples = 16000;
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    // WAV header fields are stored little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of the fmt chunk, 8
    // of the data chunk header and the 32000 data bytes, giving 36 + 32000.
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    // fmt chunk: size 16, PCM format 1, one channel, 8000 Hz, byte rate 8000 × 2 = 16000, block
    // align 2, 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    // Zero bytes are silence for signed 16-bit PCM.
    wav.append(QByteArray(samples * 2, '\0'));
    QFile file(path);
    // When the file cannot be opened nothing is written, yet the path is still returned; nothing
    // here reports the failure.
    if (file.open(QIODevice::WriteOnly))
        file.write(wav);
    return path;
}

// Cues of the demo English WebVTT file, or an empty list when that file cannot be opened.
QList<WebVttCue> demoCues()
{
    QFile vtt(QStringLiteral(KETRA_DEMO_MEDIA_DIR "/subs/en.vtt"));
    return vtt.open(QIODevice::ReadOnly) ? parseWebVtt(QString::fromUtf8(vtt.readAll())).cues : QList<WebVttCue>();
}
}

class TestMpvPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        services = new ServicesProcess();
        // A server that failed to start stops the whole case here, since every test builds its
        // URLs from baseUrl().
        QVERIFY(services->isRunning());
    }

    void cleanupTestCase() { delete services; }

    // Rows cover HLS and DASH with and without a format hint, a plain MP4, and two HLS URLs that
    // must fail: one whose content is no playlist and one that does not exist.
    void opensTheLocalStreams_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("plays");
        QTest::newRow("HLS with its hint") << QStringLiteral("/media/hls/index.m3u8") << QStringLiteral("hls") << true;
        QTest::newRow("HLS without a hint") << QStringLiteral("/media/hls/index.m3u8") << QString() << true;
        QTest::newRow("DASH with its hint") << QStringLiteral("/media/dash/manifest.mpd") << QStringLiteral("dash") << true;
        QTest::newRow("DASH without a hint") << QStringLiteral("/media/dash/manifest.mpd") << QString() << true;
        QTest::newRow("MP4 without a hint") << QStringLiteral("/media/demo.mp4") << QString() << true;
        QTest::newRow("a playlist that is no playlist") << QStringLiteral("/media/broken.m3u8") << QStringLiteral("hls") << false;
        QTest::newRow("a missing file") << QStringLiteral("/media/none.m3u8") << QStringLiteral("hls") << false;
    }

    void opensTheLocalStreams()
    {
        QFETCH(QString, path);
        QFETCH(QString, hint);
        QFETCH(bool, plays);
        auto player = open(path, hint);
        QVERIFY(opened(*player));
        // opened() is true for both outcomes, so hasError() is what tells a playing stream from a
        // failing one.
        QCOMPARE(player->hasError(), !plays);
        if (!plays) {
            QVERIFY(!player->errorText().isEmpty());
            return;
        }
        // Playing: the position moves on and the stream's length and video are known.
        QVERIFY(TestEnv::waitFor([&] { return player->position() > 0.5; }, 20000));
        // The full length must be known, not only what has been buffered so far.
        QVERIFY(player->duration() > 25);
        QVERIFY(player->hasVideo());
        QVERIFY(player->buffered() > 0);
    }

    // Every setter is followed by a wait because the getters reflect the core only once it has
    // applied the change.
    void controlsChangeTheCore()
    {
        auto player = open(QStringLiteral("/media/hls/index.m3u8"), QStringLiteral("hls"));
        QVERIFY(opened(*player));
        player->setPaused(true);
        QVERIFY(TestEnv::waitFor([&] { return player->paused(); }));
        player->seekTo(12);
        QVERIFY(TestEnv::waitFor([&] { return player->position() >= 11.9; }, 20000));
        // seekBy is relative to the current position: from about 12 s a step of −5 lands near 7 s,
        // hence the check for below 8.
        player->seekBy(-5);
        QVERIFY(TestEnv::waitFor([&] { return player->position() < 8; }, 20000));
        player->setSpeed(1.75);
        player->setMuted(true);
        player->setVolume(140);  // held to 100
        // Speed, mute and the clamped volume are awaited together since each is applied on its
        // own.
        QVERIFY(TestEnv::waitFor([&] { return player->speed() == 1.75 && player->muted() && player->volume() == 100; }));
        player->setVolume(35);
        QVERIFY(TestEnv::waitFor([&] { return player->volume() == 35; }));
        player->togglePause();
        QVERIFY(TestEnv::waitFor([&] { return !player->paused(); }));
    }

    void keysDriveThePlayer()
    {
        auto player = open(QStringLiteral("/media/hls/index.m3u8"), QStringLiteral("hls"));
        QVERIFY(opened(*player));
        PlayerControlsState controls;
        // handleKey answers whether it used the key, so every key pressed through this lambda must
        // be one it handles.
        auto press = [&](Qt::Key key) { QVERIFY(controls.handleKey(key, player.get())); };
        // Space toggles from playing to paused; K then toggles back and forth.
        press(Qt::Key_Space);
        QVERIFY(TestEnv::waitFor([&] { return player->paused(); }));
        QVERIFY(controls.visible());  // a key counts as a use of the controls
        press(Qt::Key_K);
        QVERIFY(TestEnv::waitFor([&] { return !player->paused(); }));
        press(Qt::Key_K);
        QVERIFY(TestEnv::waitFor([&] { return player->paused(); }));
        // A known starting point lets each arrow step be measured: Right from 10 must reach 15 and
        // two Lefts from 15 reach 5, so each arrow moves 5 s.
        player->seekTo(10);
        QVERIFY(TestEnv::waitFor([&] { return qAbs(player->position() - 10) < 0.2; }, 20000));
        press(Qt::Key_Right);
        QVERIFY(TestEnv::waitFor([&] { return qAbs(player->position() - 15) < 0.2; }, 20000));
        press(Qt::Key_Left);
        press(Qt::Key_Left);
        QVERIFY(TestEnv::waitFor([&] { return qAbs(player->position() - 5) < 0.2; }, 20000));
        player->setVolume(50);
        QVERIFY(TestEnv::waitFor([&] { return player->volume() == 50; }));
        // Up from 50 reaching 55 and two Downs reaching 45 mean each arrow step changes the volume
        // by 5.
        press(Qt::Key_Up);
        QVERIFY(TestEnv::waitFor([&] { return player->volume() == 55; }));
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QVERIFY(TestEnv::waitFor([&] { return player->volume() == 45; }));
        press(Qt::Key_M);
        QVERIFY(TestEnv::waitFor([&] { return player->muted(); }));
        // Q is not handled, so handleKey answers false.
        QVERIFY(!controls.handleKey(Qt::Key_Q, player.get()));
    }

    void subtitleTextFollowsThePosition()
    {
        QFile vtt(QStringLiteral(KETRA_DEMO_MEDIA_DIR "/subs/en.vtt"));
        QVERIFY(vtt.open(QIODevice::ReadOnly));
        auto player = open(QStringLiteral("/media/hls/index.m3u8"), QStringLiteral("hls"));
        QVERIFY(opened(*player));
        // Paused so the position stays where each seek lands and the text chosen for it can be
        // read.
        player->setPaused(true);
        player->setSubtitles(parseWebVtt(QString::fromUtf8(vtt.readAll())).cues);
        player->seekTo(5);
        QVERIFY(TestEnv::waitFor([&] { return player->subtitleText() == QStringLiteral("Then we leave at dawn,\nbefore the tide turns."); }, 20000));
        player->seekTo(9.5);
        // 9.5 s lies outside every cue, so the text becomes empty.
        QVERIFY(TestEnv::waitFor([&] { return player->subtitleText().isEmpty(); }, 20000));
        player->setSubtitles({});
        // With the cues cleared, the position is awaited first so the empty-text check comes after
        // the player has caught up with the seek.
        player->seekTo(11);
        QVERIFY(TestEnv::waitFor([&] { return player->position() >= 10.9; }, 20000));
        QCOMPARE(player->subtitleText(), QString());
    }

    void dualAudioStreamSwitchesItsTrack()
    {
        auto player = open(QStringLiteral("/media/dual/index.m3u8"), QStringLiteral("hls"));
        QVERIFY(opened(*player));
        QVERIFY(!player->hasError());
        // The renditions of the playlist: named by language, the default one playing.
        const QStringList audio{QStringLiteral("Japanese||selected"), QStringLiteral("English|")};
        // Tracks arrive after opening, so the rows are polled until both renditions are listed
        // with their language labels, no format, and the default one selected.
        QVERIFY(TestEnv::waitFor([&] { return trackRows(*player, QStringLiteral("audio")) == audio; }, 20000));
        QVERIFY(player->duration() > 25);  // the whole episode, not the last segments only
        // Selecting id 2 must show up both in the player's track list and in the core's aid
        // property.
        player->selectAudioTrack(2);
        QVERIFY(TestEnv::waitFor([&] { return selectedTrackId(player->tracks(), QStringLiteral("audio")) == 2; }, 20000));
        QCOMPARE(coreValue(*player, "aid"), QStringLiteral("2"));
        // Playback must keep advancing after the switch, so the position is sampled and must move
        // half a second past it.
        const double at = player->position();
        QVERIFY(TestEnv::waitFor([&] { return player->position() > at + 0.5; }, 20000));
        QVERIFY(!player->hasError());
    }

    void embeddedSubtitlesAreDrawnByTheCore()
    {
        auto player = open(QStringLiteral("/media/tracks.mkv"), QString());
        QVERIFY(opened(*player));
        // The track list fills in after opening; the subtitle tracks are awaited before their rows
        // are compared.
        QVERIFY(TestEnv::waitFor([&] { return trackRows(*player, QStringLiteral("sub")).size() == 2; }, 20000));
        // Titled audio tracks and both subtitle formats; none shown until chosen.
        const QStringList audio{QStringLiteral("Japanese · Original||selected"), QStringLiteral("English · Dub|")};
        QVERIFY(TestEnv::waitFor([&] { return trackRows(*player, QStringLiteral("audio")) == audio; }, 20000));
        QCOMPARE(trackRows(*player, QStringLiteral("sub")),
                 (QStringList{QStringLiteral("English · Signs & Songs|ASS"), QStringLiteral("Spanish|SRT")}));
        player->setPaused(true);
        // The application's cues are drawn by the player itself, so at 1 s its own text shows the
        // first demo cue.
        player->setSubtitles(demoCues());
        player->seekTo(1);
        QVERIFY(TestEnv::waitFor([&] { return player->subtitleText() == QStringLiteral("The lanterns are lit along the river."); }, 20000));

        // A track of the file replaces the application's cues.
        player->selectSubtitleTrack(1);
        // Choosing file track 1 sets sid to 1 and empties the player's own text, while the core's
        // sub-text shows that track's line instead.
        QVERIFY(TestEnv::waitFor([&] { return selectedTrackId(player->tracks(), QStringLiteral("sub")) == 1; }, 20000));
        QCOMPARE(coreValue(*player, "sid"), QStringLiteral("1"));
        QCOMPARE(player->subtitleText(), QString());
        QVERIFY(TestEnv::waitFor([&] { return coreValue(*player, "sub-text").contains(QStringLiteral("RIVER STATION")); }, 20000));
        player->selectSubtitleTrack(2);
        QVERIFY(TestEnv::waitFor([&] { return selectedTrackId(player->tracks(), QStringLiteral("sub")) == 2; }, 20000));
        // On failure the message shows what the core holds for sub-text and sid.
        QVERIFY2(TestEnv::waitFor([&] { return coreValue(*player, "sub-text") == QStringLiteral("Las linternas brillan junto al río."); }, 20000),
                 qPrintable(coreValue(*player, "sub-text") + u'|' + coreValue(*player, "sid")));

        // Back to the cues: the core draws nothing.
        player->selectSubtitleTrack(0);
        // Id 0 means no file track: sid reads "no" and the application cue at the paused position
        // is back.
        QVERIFY(TestEnv::waitFor([&] { return selectedTrackId(player->tracks(), QStringLiteral("sub")) == 0; }, 20000));
        QCOMPARE(coreValue(*player, "sid"), QStringLiteral("no"));
        QCOMPARE(player->subtitleText(), QStringLiteral("The lanterns are lit along the river."));
    }

    void subtitleDelayAndVisibilityApplyToTheCues()
    {
        auto player = open(QStringLiteral("/media/hls/index.m3u8"), QStringLiteral("hls"));
        QVERIFY(opened(*player));
        player->setPaused(true);
        // Paused between two cues, so only the delay changes which cue applies.
        player->setSubtitles(demoCues());
        // Between the first cue (to 4.0 s) and the second (from 4.5 s).
        player->seekTo(4.2);
        // A tighter tolerance than elsewhere: 4.2 s is only 0.2 s after the first cue ends and 0.3
        // s before the second starts.
        QVERIFY(TestEnv::waitFor([&] { return qAbs(player->position() - 4.2) < 0.05; }, 20000));
        QCOMPARE(player->subtitleText(), QString());
        for (int i = 0; i < 3; ++i)
            player->changeSubtitleDelay(0.1);
        // Compared with a tolerance because repeated 0.1 steps do not sum exactly to 0.3.
        QVERIFY(TestEnv::waitFor([&] { return qAbs(player->subtitleDelay() - 0.3) < 1e-6; }));
        QCOMPARE(player->subtitleText(), QStringLiteral("The lanterns are lit along the river."));
        QCOMPARE(coreValue(*player, "sub-delay").toDouble(), 0.3);
        // −0.6 brings the delay to −0.3: 4.2 + 0.3 = 4.5 s, the start of the second cue, whose
        // two-line text then shows.
        player->changeSubtitleDelay(-0.6);
        QVERIFY(TestEnv::waitFor([&] { return qAbs(player->subtitleDelay() + 0.3) < 1e-6; }));
        QCOMPARE(player->subtitleText(), QStringLiteral("Then we leave at dawn,\nbefore the tide turns."));
        // Hiding empties the player's text and also sets the core's sub-visibility to "no".
        player->setSubtitlesVisible(false);
        QVERIFY(TestEnv::waitFor([&] { return !player->subtitlesVisible(); }));
        QCOMPARE(player->subtitleText(), QString());
        QCOMPARE(coreValue(*player, "sub-visibility"), QStringLiteral("no"));
        player->setSubtitlesVisible(true);
        QVERIFY(TestEnv::waitFor([&] { return !player->subtitleText().isEmpty(); }));
        player->setSubtitleScale(1.4);
        QVERIFY(TestEnv::waitFor([&] { return coreValue(*player, "sub-scale").toDouble() == 1.4; }));
    }

    // A value left out and true both give auto-safe; only false turns hardware decoding off with
    // "no".
    void hardwareDecodingFollowsTheSetting_data()
    {
        QTest::addColumn<QJsonValue>("setting");
        QTest::addColumn<QString>("hwdec");
        QTest::newRow("not set") << QJsonValue() << QStringLiteral("auto-safe");
        QTest::newRow("on") << QJsonValue(true) << QStringLiteral("auto-safe");
        QTest::newRow("off") << QJsonValue(false) << QStringLiteral("no");
    }

    void hardwareDecodingFollowsTheSetting()
    {
        QFETCH(QJsonValue, setting);
        QFETCH(QString, hwdec);
        // hardwareDecoding is inserted into the test settings unless the row's value is undefined.
        QJsonObject settings = TestEnv::settingsFor(services->baseUrl());
        if (!setting.isUndefined())
            settings.insert(QStringLiteral("hardwareDecoding"), setting);
        // The setting is read when the player is built, so it is set just around the constructor
        // and cleared right after to keep later tests on defaults.
        AppConfig::set(settings);
        auto player = open(QStringLiteral("/media/hls/index.m3u8"), QStringLiteral("hls"));
        AppConfig::set({});
        QVERIFY(opened(*player));
        QCOMPARE(coreValue(*player, "hwdec"), hwdec);
        // Plays either way: where no decoder in hardware exists, decoding stays in software.
        QVERIFY(TestEnv::waitFor([&] { return player->position() > 0.5; }, 20000));
        QVERIFY(!player->hasError());
    }

    void releaseEndsTheCore()
    {
        auto player = open(QStringLiteral("/media/hls/index.m3u8"), QStringLiteral("hls"));
        QVERIFY(opened(*player));
        // The weak pointer observes the handle without keeping it alive, so its expiry shows that
        // release dropped every owner.
        const std::weak_ptr<MpvHandle> core = player->handle();
        // release is a coroutine; TestEnv::run drives it to completion and the result holds the
        // bool only when the task finished without throwing.
        const auto result = TestEnv::run([](MpvPlayer *p) -> QCoro::Task<bool> {
            co_await p->release();
            co_return true;
        }(player.get()));
        QVERIFY(std::holds_alternative<bool>(result));
        QVERIFY(core.expired());
        QVERIFY(!player->handle());
    }

    void showingWaitsForAPictureOnlyWhereThereIsOne_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("showing");
        // Without a render item no frame is ever drawn: a stream with video stays not showing.
        QTest::newRow("a stream with video") << QStringLiteral("/media/hls/index.m3u8") << false;
        // A failing stream and an audio-only file have no picture to wait for, so they count as
        // showing.
        QTest::newRow("a stream that fails") << QStringLiteral("/media/broken.m3u8") << true;
        QTest::newRow("a file with sound only") << QStringLiteral("silence.wav") << true;
    }

    void showingWaitsForAPictureOnlyWhereThereIsOne()
    {
        QFETCH(QString, file);
        QFETCH(bool, showing);
        QTemporaryDir dir;
        // Built without a URL and loaded afterwards: paths on the server go through load, the WAV
        // through loadFile from a temporary folder that lives until the test ends.
        auto player = std::make_unique<MpvPlayer>(MpvPlayer::Output::Null);
        if (file.startsWith(u'/'))
            player->load(services->baseUrl() + file, {});
        else
            player->loadFile(writeSilence(dir.filePath(file)));
        QVERIFY(opened(*player));
        // Showing is checked only once the media is known or has failed.
        QVERIFY(TestEnv::waitFor([&] { return !player->tracks().isEmpty() || player->hasError(); }, 20000));
        QVERIFY(TestEnv::waitFor([&] { return player->showing() == showing; }, 5000));
        // For the rows that show, playback or an error must also have got under way.
        QVERIFY(!showing || TestEnv::waitFor([&] { return player->position() > 0.2 || player->hasError(); }, 20000));
        QCOMPARE(player->showing(), showing);
        // With the Null output no row ever renders a frame.
        QCOMPARE(player->renderedFrames(), 0);
    }

    void closingWhileOpeningEndsTheWait()
    {
        // A render-item player never opens without its item; whoever waits learns it was closed.
        auto player = std::make_unique<MpvPlayer>(services->baseUrl() + QStringLiteral("/media/hls/index.m3u8"),
                                                  QStringLiteral("hls"), MpvPlayer::Output::RenderItem);
        // Starts true, so a false answer can only have come from the wait.
        bool answer = true;
        bool done = false;
        // The coroutine runs until its first suspension, so done stays false while waitOpened is
        // pending.
        spawnWait(player.get(), answer, done);
        QVERIFY(!done);
        // Destroying the player ends the pending wait with false, and done is already true right
        // after reset.
        player.reset();
        QVERIFY(done);
        QVERIFY(!answer);
    }

private:
    // Starts the coroutine without keeping its Task; the results are written through pointers to
    // the caller's locals.
    static void spawnWait(MpvPlayer *player, bool &answer, bool &done)
    {
        [](MpvPlayer *p, bool *a, bool *d) -> QCoro::Task<> {
            *a = co_await p->waitOpened();
            *d = true;
        }(player, &answer, &done);
    }
};

KETRA_TEST_MAIN(TestMpvPlayer)

#include "test_mpv_player.moc"
