#include "api/episode_api.h"
#include "core/app_config.h"
#include "core/instances.h"
#include "core/preferences.h"
#include "core/theme_manager.h"
#include "core/theme_state.h"
#include "playback/player_keys.h"
#include "support/local_server.h"
#include "support/player_screen.h"
#include "support/test_env.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

// The player screen's controls and overlays against ketra-services: episode buttons, the volume
// slider and wheel, the seek bar's hover time, the key overlay, the count-down to the next
// episode and the mini player. Under Xvfb it runs on OpenGL (the mini player takes the GL
// video over); with KETRA_SCREENSHOT_DIR set it saves each view, light and dark. Run by hand:
// xvfb-run -a -s "-screen 0 1280x800x24" build-test/bin/ketra-player-overlays

namespace {
QJsonValue fetch(QCoro::Task<QJsonValue> task)
{
    const auto result = TestEnv::run(std::move(task));
    return std::holds_alternative<QJsonValue>(result) ? std::get<QJsonValue>(result) : QJsonValue();
}

/// Saves `window` as NAME-light.png and NAME-dark.png when screenshots are asked for.
void shoot(QQuickWindow *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("KETRA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    for (bool dark : {false, true}) {
        ThemeManager::setIsDark(dark);
        ThemeState::instance()->reload();
        QTest::qWait(250);
        window->grabWindow().save(QDir(dir).filePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
    }
    ThemeManager::setIsDark(false);
    ThemeState::instance()->reload();
}

QQuickWindow *miniWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QLatin1String("miniPlayerWindow") && window->isVisible())
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

void wheel(QQuickWindow *window, QPointF at, int delta)
{
    QWheelEvent event(at, window->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &event);
}
}

class TestPlayerOverlays : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServicesProcess> m_services;
    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    QJsonObject m_record;

    static void showControls(Screen &screen)
    {
        QTest::mouseMove(&screen.window, QPoint(300, 300));
        QTest::mouseMove(&screen.window, QPoint(310, 320));
        QVERIFY(TestEnv::waitFor([&] { return screen.find(QStringLiteral("seekBar")) && screen.find(QStringLiteral("seekBar"))->isVisible(); }));
    }

    /// Keys reach a window that has the input focus; a display without a window manager gives
    /// it only on request.
    static void activate(Screen &screen)
    {
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        screen.page->forceActiveFocus();
    }

    static bool playingEpisode(Screen &screen, int number)
    {
        return TestEnv::waitFor([&] { return screen.state()->currentEpisodeNumber() == number && screen.playing(); }, 30000);
    }

private slots:
    void initTestCase()
    {
        m_services = std::make_unique<ServicesProcess>();
        QVERIFY(m_services->isRunning());
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        Instances::setPreferences(m_prefs.get());
        const QJsonObject anime = fetch(EpisodeApi::getRecent(1))[u"data"].toArray().at(0)[u"anime"].toObject();
        m_record = {{QStringLiteral("id"), anime[u"anilistId"]},
                    {QStringLiteral("title"), anime[u"title"]},
                    {QStringLiteral("coverImage"), QJsonObject{{QStringLiteral("large"), anime[u"coverImage"]}}}};
        QVERIFY(!anime.isEmpty());
    }

    void cleanupTestCase() { Instances::setPreferences(nullptr); }

    void controlsOfferEpisodesVolumeAndTheTimeUnderThePointer()
    {
        Screen screen(m_record, 0, QSize(1280, 800));
        QVERIFY2(screen.page, qPrintable(screen.errors));
        QVERIFY(playingEpisode(screen, 1));
        activate(screen);
        showControls(screen);
        QVERIFY(!screen.find(QStringLiteral("previousEpisode"))->isEnabled());
        QVERIFY(screen.find(QStringLiteral("nextEpisode"))->isEnabled());
        MpvPlayer *player = screen.state()->player();

        // The slider beside the mute button: a click at a quarter of it sets about 25.
        QQuickItem *slider = screen.find(QStringLiteral("volumeSlider"));
        QVERIFY(slider && slider->isVisible());
        const QPoint from = slider->mapToScene(QPointF(slider->width() * 0.6, slider->height() / 2)).toPoint();
        const QPoint to = slider->mapToScene(QPointF(slider->width() * 0.25, slider->height() / 2)).toPoint();
        QTest::mousePress(&screen.window, Qt::LeftButton, {}, from);
        QTest::mouseMove(&screen.window, (from + to) / 2);
        QTest::mouseMove(&screen.window, to);
        QTest::mouseRelease(&screen.window, Qt::LeftButton, {}, to);
        // The volume follows the handle (the exact point depends on the style's padding).
        QVERIFY2(TestEnv::waitFor([&] { return player->volume() < 95 && std::abs(slider->property("value").toDouble() - player->volume()) < 0.5; }),
                 qPrintable(QStringLiteral("volume %1, slider at %2").arg(player->volume()).arg(slider->property("value").toDouble())));
        const double set = player->volume();

        // The wheel over the video: 5 a notch.
        const QPointF centre = screen.find(QStringLiteral("videoArea"))->mapToScene(QPointF(400, 300));
        wheel(&screen.window, centre, 120);
        QVERIFY(TestEnv::waitFor([&] { return std::abs(player->volume() - (set + 5)) < 0.01; }));
        wheel(&screen.window, centre, -240);
        QVERIFY(TestEnv::waitFor([&] { return std::abs(player->volume() - (set - 5)) < 0.01; }));

        // Hovering over the middle of the seek bar shows the time there.
        player->setPaused(true);
        QQuickItem *seek = screen.find(QStringLiteral("seekBar"));
        const QPoint middle = seek->mapToScene(QPointF(seek->width() / 2, seek->height() / 2)).toPoint();
        QTest::mouseMove(&screen.window, middle - QPoint(10, 0));
        QTest::mouseMove(&screen.window, middle);
        QQuickItem *hover = screen.find(QStringLiteral("hoverTime"));
        QVERIFY(TestEnv::waitFor([&] { return hover->isVisible(); }));
        QVERIFY(std::abs(hover->property("seconds").toDouble() - player->duration() / 2) < 1);
        const QString expected = PlayerControlsState::formatTime(hover->property("seconds").toDouble());
        QCOMPARE(screen.find(QStringLiteral("hoverTimeText"))->property("text").toString(), expected);
        shoot(&screen.window, QStringLiteral("player-controls"));
    }

    void keyOverlayListsEveryKey()
    {
        Screen screen(m_record, 0, QSize(1280, 800));
        QVERIFY(playingEpisode(screen, 1));
        activate(screen);
        QTest::keyClick(&screen.window, Qt::Key_Question, Qt::ShiftModifier);
        QVERIFY(screen.controls()->keysShown());
        QVERIFY(TestEnv::waitFor([&] { return screen.sheet("keysOverlay")->property("opened").toBool(); }));
        QVERIFY(TestEnv::waitFor([&] { return QuickItems::findAll(screen.window.contentItem(), QStringLiteral("keyRow")).size() == PlayerKeys::table().size(); }));
        shoot(&screen.window, QStringLiteral("player-keys"));
        QTest::keyClick(&screen.window, Qt::Key_Escape);
        QVERIFY(TestEnv::waitFor([&] { return !screen.sheet("keysOverlay")->property("visible").toBool(); }));
        QVERIFY(!screen.controls()->keysShown());
        // The page has its keys back: F1 opens the list again.
        QTest::keyClick(&screen.window, Qt::Key_F1);
        QVERIFY(TestEnv::waitFor([&] { return screen.sheet("keysOverlay")->property("opened").toBool(); }));
        QTest::keyClick(&screen.window, Qt::Key_Escape);
        QVERIFY(TestEnv::waitFor([&] { return !screen.controls()->keysShown(); }));
    }

    void countdownOverlayCancelsOrPlaysNow()
    {
        Screen screen(m_record, 0, QSize(1280, 800));
        QVERIFY(playingEpisode(screen, 1));
        QQuickItem *overlay = screen.find(QStringLiteral("nextEpisodeOverlay"));
        QVERIFY(!overlay->isVisible());
        for (const char *button : {"cancelNextButton", "playNowButton"}) {
            MpvPlayer *player = screen.state()->player();
            player->setPaused(false);  // the end pauses the stream
            player->seekTo(player->duration() - 0.5);
            QVERIFY(TestEnv::waitFor([&] { return overlay->isVisible(); }, 20000));
            QCOMPARE(screen.find(QStringLiteral("countdownText"))->property("text").toString(), QStringLiteral("Next episode in 5 s"));
            if (QByteArray(button) == "cancelNextButton")
                shoot(&screen.window, QStringLiteral("player-countdown"));
            screen.click(screen.find(QLatin1String(button)));
            QVERIFY(TestEnv::waitFor([&] { return !overlay->isVisible(); }));
        }
        QVERIFY(playingEpisode(screen, 2));
    }

    void lastEpisodeShowsFinishedOnTheCover()
    {
        Screen screen(m_record, 0, QSize(1280, 800));
        QVERIFY(playingEpisode(screen, 1));
        const int last = int(screen.state()->episodes()->size());
        const QPointer<MpvPlayer> first = screen.state()->player();
        screen.state()->choose(PlayerPageState::Episodes, last - 1);
        QVERIFY(TestEnv::waitFor([&] { return !first; }, 20000));
        QVERIFY(playingEpisode(screen, screen.state()->episodes()->last().number));
        MpvPlayer *player = screen.state()->player();
        player->setPaused(false);
        player->seekTo(player->duration() - 0.5);
        QQuickItem *cover = screen.find(QStringLiteral("videoCover"));
        QVERIFY2(TestEnv::waitFor([&] { return cover->isVisible() && cover->property("text").toString() == QStringLiteral("Finished"); }, 20000),
                 qPrintable(QStringLiteral("%1 of %2, ended %3, finished %4, cover %5 \"%6\"")
                                .arg(screen.state()->currentEpisodeNumber())
                                .arg(last)
                                .arg(player->ended())
                                .arg(screen.state()->finished())
                                .arg(cover->isVisible())
                                .arg(cover->property("text").toString())));
        shoot(&screen.window, QStringLiteral("player-finished"));
    }

    void miniPlayerTakesTheVideoAndGivesItBack()
    {
        Screen screen(m_record, 0, QSize(1280, 800));
        QVERIFY(playingEpisode(screen, 1));
        const QPointer<MpvPlayer> player = screen.state()->player();
        activate(screen);
        QTest::keyClick(&screen.window, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(screen.controls()->miniPlayer());
        QQuickWindow *mini = nullptr;
        QVERIFY(TestEnv::waitFor([&] { return (mini = miniWindow()) != nullptr; }));
        QVERIFY(mini->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(mini->width() < 500);
        QVERIFY(QTest::qWaitForWindowExposed(mini));
        // The video goes on in the small window: frames keep coming, drawn there.
        QQuickItem *miniVideo = QuickItems::findItem(mini->contentItem(), QStringLiteral("miniVideo"));
        QVERIFY(miniVideo && miniVideo->property("player").value<MpvPlayer *>() == player.data());
        int frames = player->renderedFrames();
        QVERIFY(TestEnv::waitFor([&] { return player && player->renderedFrames() > frames + 10; }, 20000));
        QCOMPARE(screen.find(QStringLiteral("videoCover"))->property("text").toString(), QStringLiteral("Playing in the mini player"));
        QVERIFY(QuickItems::findItem(mini->contentItem(), QStringLiteral("miniVideo"))->property("player").value<MpvPlayer *>() == player.data());
        const QImage picture = mini->grabWindow();
        int lit = 0;
        for (int y = 0; y < picture.height(); y += 8) {
            for (int x = 0; x < picture.width(); x += 8)
                lit += qGray(picture.pixel(x, y)) > 40;
        }
        QVERIFY2(lit > 20, "the mini player shows no picture");
        const QString dir = qEnvironmentVariable("KETRA_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            picture.save(QDir(dir).filePath(QStringLiteral("mini-player.png")));
            shoot(&screen.window, QStringLiteral("player-behind-mini"));
        }
        // Play and pause there, then back to the full window.
        QuickItems::clickAt(mini, QuickItems::findItem(mini->contentItem(), QStringLiteral("miniPlayPause")));
        QVERIFY(TestEnv::waitFor([&] { return player && player->paused(); }));
        QuickItems::clickAt(mini, QuickItems::findItem(mini->contentItem(), QStringLiteral("miniBack")));
        QVERIFY(TestEnv::waitFor([&] { return !screen.controls()->miniPlayer() && !miniWindow(); }));
        player->setPaused(false);
        frames = player->renderedFrames();
        QVERIFY(TestEnv::waitFor([&] { return player && player->renderedFrames() > frames + 10; }, 20000));
        QVERIFY(!screen.find(QStringLiteral("videoCover"))->isVisible());
    }
};

int main(int argc, char **argv)
{
    TestEnv::isolate();
    if (qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    QGuiApplication app(argc, argv);
    TestPlayerOverlays test;
    return QTest::qExec(&test, argc, argv);
}

#include "player_overlays_check.moc"
