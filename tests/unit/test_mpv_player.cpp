#include "playback/mpv_player.h"
#include "playback/player_controls_state.h"
#include "playback/webvtt_parser.h"
#include "support/local_server.h"
#include "support/test_env.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <memory>

namespace {
ServicesProcess *services = nullptr;

std::unique_ptr<MpvPlayer> open(const QString &path, const QString &hint)
{
    return std::make_unique<MpvPlayer>(services->baseUrl() + path, hint, MpvPlayer::Output::Null);
}

bool opened(MpvPlayer &player)
{
    return TestEnv::waitFor([&] { return player.opened(); }, 20000);
}
}

class TestMpvPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        services = new ServicesProcess();
        QVERIFY(services->isRunning());
    }

    void cleanupTestCase() { delete services; }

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
        QCOMPARE(player->hasError(), !plays);
        if (!plays) {
            QVERIFY(!player->errorText().isEmpty());
            return;
        }
        // Playing: the position moves on and the stream's length and video are known.
        QVERIFY(TestEnv::waitFor([&] { return player->position() > 0.5; }, 20000));
        QVERIFY(player->duration() > 25);
        QVERIFY(player->hasVideo());
        QVERIFY(player->buffered() > 0);
    }

    void controlsChangeTheCore()
    {
        auto player = open(QStringLiteral("/media/hls/index.m3u8"), QStringLiteral("hls"));
        QVERIFY(opened(*player));
        player->setPaused(true);
        QVERIFY(TestEnv::waitFor([&] { return player->paused(); }));
        player->seekTo(12);
        QVERIFY(TestEnv::waitFor([&] { return player->position() >= 11.9; }, 20000));
        player->seekBy(-5);
        QVERIFY(TestEnv::waitFor([&] { return player->position() < 8; }, 20000));
        player->setSpeed(1.75);
        player->setMuted(true);
        player->setVolume(140);  // held to 100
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
        auto press = [&](Qt::Key key) { QVERIFY(controls.handleKey(key, player.get())); };
        press(Qt::Key_Space);
        QVERIFY(TestEnv::waitFor([&] { return player->paused(); }));
        QVERIFY(controls.visible());  // a key counts as a use of the controls
        press(Qt::Key_K);
        QVERIFY(TestEnv::waitFor([&] { return !player->paused(); }));
        press(Qt::Key_K);
        QVERIFY(TestEnv::waitFor([&] { return player->paused(); }));
        player->seekTo(10);
        QVERIFY(TestEnv::waitFor([&] { return qAbs(player->position() - 10) < 0.2; }, 20000));
        press(Qt::Key_Right);
        QVERIFY(TestEnv::waitFor([&] { return qAbs(player->position() - 15) < 0.2; }, 20000));
        press(Qt::Key_Left);
        press(Qt::Key_Left);
        QVERIFY(TestEnv::waitFor([&] { return qAbs(player->position() - 5) < 0.2; }, 20000));
        player->setVolume(50);
        QVERIFY(TestEnv::waitFor([&] { return player->volume() == 50; }));
        press(Qt::Key_Up);
        QVERIFY(TestEnv::waitFor([&] { return player->volume() == 55; }));
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QVERIFY(TestEnv::waitFor([&] { return player->volume() == 45; }));
        press(Qt::Key_M);
        QVERIFY(TestEnv::waitFor([&] { return player->muted(); }));
        QVERIFY(!controls.handleKey(Qt::Key_Q, player.get()));
    }

    void subtitleTextFollowsThePosition()
    {
        QFile vtt(QStringLiteral(KETRA_DEMO_MEDIA_DIR "/subs/en.vtt"));
        QVERIFY(vtt.open(QIODevice::ReadOnly));
        auto player = open(QStringLiteral("/media/hls/index.m3u8"), QStringLiteral("hls"));
        QVERIFY(opened(*player));
        player->setPaused(true);
        player->setSubtitles(parseWebVtt(QString::fromUtf8(vtt.readAll())).cues);
        player->seekTo(5);
        QVERIFY(TestEnv::waitFor([&] { return player->subtitleText() == QStringLiteral("Then we leave at dawn,\nbefore the tide turns."); }, 20000));
        player->seekTo(9.5);
        QVERIFY(TestEnv::waitFor([&] { return player->subtitleText().isEmpty(); }, 20000));
        player->setSubtitles({});
        player->seekTo(11);
        QVERIFY(TestEnv::waitFor([&] { return player->position() >= 10.9; }, 20000));
        QCOMPARE(player->subtitleText(), QString());
    }

    void releaseEndsTheCore()
    {
        auto player = open(QStringLiteral("/media/hls/index.m3u8"), QStringLiteral("hls"));
        QVERIFY(opened(*player));
        const std::weak_ptr<MpvHandle> core = player->handle();
        const auto result = TestEnv::run([](MpvPlayer *p) -> QCoro::Task<bool> {
            co_await p->release();
            co_return true;
        }(player.get()));
        QVERIFY(std::holds_alternative<bool>(result));
        QVERIFY(core.expired());
        QVERIFY(!player->handle());
    }

    void closingWhileOpeningEndsTheWait()
    {
        // A render-item player never opens without its item; whoever waits learns it was closed.
        auto player = std::make_unique<MpvPlayer>(services->baseUrl() + QStringLiteral("/media/hls/index.m3u8"),
                                                  QStringLiteral("hls"), MpvPlayer::Output::RenderItem);
        bool answer = true;
        bool done = false;
        spawnWait(player.get(), answer, done);
        QVERIFY(!done);
        player.reset();
        QVERIFY(done);
        QVERIFY(!answer);
    }

private:
    static void spawnWait(MpvPlayer *player, bool &answer, bool &done)
    {
        [](MpvPlayer *p, bool *a, bool *d) -> QCoro::Task<> {
            *a = co_await p->waitOpened();
            *d = true;
        }(player, &answer, &done);
    }
};

int main(int argc, char **argv)
{
    TestEnv::isolate();
    QGuiApplication app(argc, argv);
    TestMpvPlayer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_mpv_player.moc"
