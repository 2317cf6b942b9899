/*
 * Drives the player screen through real input and checks what it shows. initTestCase starts the
 * PlayerServices environment once and takes two title records from its recent releases; every test
 * reads them, so it must run first. Each test builds a Screen around a record, waits for an
 * episode to play, then sends mouse, wheel and key events to the window and checks items it finds
 * by objectName. Each view is also passed to Screenshots::saveBothThemes, which must succeed for
 * the test to pass.
 */
#include "api/episode_api.h"
#include "core/app_config.h"
#include "core/instances.h"
#include "core/history_service.h"
#include "core/preferences.h"
#include "playback/player_keys.h"
#include "playback/position_store.h"
#include "support/player_services.h"
#include "support/player_screen.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <dlfcn.h>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

// The player screen's controls and overlays against ketra-services: episode buttons, the volume
// slider and wheel, the seek bar's hover time, the key overlay, the count-down to the next
// episode, the audio selector, "Continue watching" and the mini player. Under Xvfb it runs on
// OpenGL (the mini player takes the GL video over); with KETRA_SCREENSHOT_DIR set it saves each
// view, light and dark:
// xvfb-run -a -s "-screen 0 1280x800x24" build-test/bin/test_player_overlays

namespace {
// Scans every top-level window for a visible one named miniPlayerWindow and returns the first
// match, or nullptr if there is none. The mini player test relies on the nullptr result both while
// waiting for the window to open and to confirm it has closed.
QQuickWindow *miniWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QLatin1String("miniPlayerWindow") && window->isVisible())
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

// Sends one vertical wheel event with the given angle delta to the window at a scene point; the
// global position comes from mapToGlobal. By Qt's convention 120 is one notch, so 120 is one step
// up and -240 is two steps down. sendEvent delivers it synchronously, so the event has been
// handled when this returns.
void wheel(QQuickWindow *window, QPointF at, int delta)
{
    QWheelEvent event(at, window->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &event);
}
}

class TestPlayerOverlays : public QObject
{
    Q_OBJECT

    PlayerServices m_env;
    // Record of the first recent release, built in initTestCase; most tests play its episodes.
    QJsonObject m_record;
    QJsonObject m_dualAudio;  // a title whose third episode plays the stream with two audio tracks

    // Reshapes a catalogue anime object into a record: id from anilistId, the title as it is, and
    // the cover image nested under "large". A key missing from the anime object gives an undefined
    // value, not an error.
    static QJsonObject recordOf(const QJsonObject &anime)
    {
        return {{QStringLiteral("id"), anime[u"anilistId"]},
                {QStringLiteral("title"), anime[u"title"]},
                {QStringLiteral("coverImage"), QJsonObject{{QStringLiteral("large"), anime[u"coverImage"]}}}};
    }

private slots:
    void initTestCase()
    {
        // The services must be up before recent is read below.
        QVERIFY(m_env.start());
        // At least three releases are needed, because the "Continue watching" test reads entries 0
        // to 2.
        QVERIFY(m_env.recent.size() >= 3);
        m_record = recordOf(m_env.recent.at(0)[u"anime"].toObject());
        for (const QJsonValue &release : std::as_const(m_env.recent)) {
            // Picks the first release whose anilistId is a multiple of three; the isEmpty check
            // keeps that first match against later ones. For example, with ids 10, 12 and 15, the
            // title with id 12 is chosen.
            if (release[u"anime"][u"anilistId"].toInt() % 3 == 0 && m_dualAudio.isEmpty())
                m_dualAudio = recordOf(release[u"anime"].toObject());
        }
        // With no such release, the two selector tests would have no title to play.
        QVERIFY(!m_dualAudio.isEmpty());
    }

    void cleanupTestCase() { Instances::setPreferences(nullptr); }

    void controlsOfferEpisodesVolumeAndTheTimeUnderThePointer()
    {
        Screen screen(m_record, 0, QSize(1280, 800));
        QVERIFY2(screen.page, qPrintable(screen.errors));
        QVERIFY(screen.playingEpisode(1));
        QVERIFY(screen.activate());
        QVERIFY(screen.showControls());
        // Episode 1 is playing, so there is no earlier episode and the previous button must be
        // disabled.
        QVERIFY(!screen.find(QStringLiteral("previousEpisode"))->isEnabled());
        QVERIFY(screen.find(QStringLiteral("nextEpisode"))->isEnabled());
        MpvPlayer *player = screen.state()->player();

        // The slider beside the mute button: a click at a quarter of it sets about 25.
        QQuickItem *slider = screen.find(QStringLiteral("volumeSlider"));
        QVERIFY(slider && slider->isVisible());
        // Grab at 60% of the slider's width and drag to 25%, both at its vertical middle.
        const QPoint from = slider->mapToScene(QPointF(slider->width() * 0.6, slider->height() / 2)).toPoint();
        const QPoint to = slider->mapToScene(QPointF(slider->width() * 0.25, slider->height() / 2)).toPoint();
        QTest::mousePress(&screen.window, Qt::LeftButton, {}, from);
        // The move passes through a midpoint first, so the slider sees a drag rather than a jump
        // from press to release.
        QTest::mouseMove(&screen.window, (from + to) / 2);
        QTest::mouseMove(&screen.window, to);
        QTest::mouseRelease(&screen.window, Qt::LeftButton, {}, to);
        // The volume follows the handle (the exact point depends on the style's padding).
        QVERIFY2(TestEnv::waitFor([&] { return player->volume() < 95 && std::abs(slider->property("value").toDouble() - player->volume()) < 0.5; }),
                 qPrintable(QStringLiteral("volume %1, slider at %2").arg(player->volume()).arg(slider->property("value").toDouble())));
        // The volume reached by the drag is the base for the wheel checks. For example, from 25
        // one notch up gives 30, and two notches down then give 20, which is set - 5.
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
        // The middle of the seek bar, which should map to half the duration.
        const QPoint middle = seek->mapToScene(QPointF(seek->width() / 2, seek->height() / 2)).toPoint();
        // Starting 10 pixels to the left ensures a real move reaches the bar, so the hover time
        // appears.
        QTest::mouseMove(&screen.window, middle - QPoint(10, 0));
        QTest::mouseMove(&screen.window, middle);
        QQuickItem *hover = screen.find(QStringLiteral("hoverTime"));
        QVERIFY(TestEnv::waitFor([&] { return hover->isVisible(); }));
        // The hover time must be within one second of half the duration.
        QVERIFY(std::abs(hover->property("seconds").toDouble() - player->duration() / 2) < 1);
        // The expected text uses the same formatter the controls use, so only the value shown is
        // tested, not its format.
        const QString expected = PlayerControlsState::formatTime(hover->property("seconds").toDouble());
        QCOMPARE(screen.find(QStringLiteral("hoverTimeText"))->property("text").toString(), expected);
        QVERIFY(Screenshots::saveBothThemes(&screen.window, QStringLiteral("player-controls")));
    }

    void keyOverlayListsEveryKey()
    {
        Screen screen(m_record, 0, QSize(1280, 800));
        QVERIFY(screen.playingEpisode(1));
        QVERIFY(screen.activate());
        // Shift with the question-mark key opens the key list.
        QTest::keyClick(&screen.window, Qt::Key_Question, Qt::ShiftModifier);
        QVERIFY(screen.controls()->keysShown());
        QVERIFY(TestEnv::waitFor([&] { return screen.sheet("keysOverlay")->property("opened").toBool(); }));
        // There must be one keyRow item for each entry in PlayerKeys::table.
        QVERIFY(TestEnv::waitFor([&] { return QuickItems::findAll(screen.window.contentItem(), QStringLiteral("keyRow")).size() == PlayerKeys::table().size(); }));
        // Two columns, 720 wide, centred in the window.
        const QRectF box(screen.sheet("keysOverlay")->property("x").toReal(), screen.sheet("keysOverlay")->property("y").toReal(),
                         screen.sheet("keysOverlay")->property("width").toReal(), screen.sheet("keysOverlay")->property("height").toReal());
        QCOMPARE(box.width(), 720.0);
        QCOMPARE(QuickItems::findItem(screen.window.contentItem(), QStringLiteral("keysGrid"))->property("columns").toInt(), 2);
        // The centre of the 1280 by 800 window is at 640, 400.
        QVERIFY2(std::abs(box.center().x() - 640) < 1 && std::abs(box.center().y() - 400) < 1,
                 qPrintable(QStringLiteral("the list of keys sits at %1, %2").arg(box.center().x()).arg(box.center().y())));
        QVERIFY(Screenshots::saveBothThemes(&screen.window, QStringLiteral("player-keys")));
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
        QVERIFY(screen.playingEpisode(1));
        QQuickItem *overlay = screen.find(QStringLiteral("nextEpisodeOverlay"));
        QVERIFY(!overlay->isVisible());
        // The loop runs twice. Each time the episode is played to its end and the countdown
        // appears; the first pass cancels it and the second plays now.
        for (const char *button : {"cancelNextButton", "playNowButton"}) {
            QVERIFY(HeadlessPlayer::playToEnd(*screen.state()));
            QVERIFY(TestEnv::waitFor([&] { return overlay->isVisible(); }));
            // The countdown starts from five seconds.
            QCOMPARE(screen.find(QStringLiteral("countdownText"))->property("text").toString(), QStringLiteral("Next episode in 5 s"));
            if (QByteArray(button) == "cancelNextButton")
                QVERIFY(Screenshots::saveBothThemes(&screen.window, QStringLiteral("player-countdown")));
            screen.click(screen.find(QLatin1String(button)));
            QVERIFY(TestEnv::waitFor([&] { return !overlay->isVisible(); }));
        }
        // Only episode 2 is playing after both passes, so just one of the two clicks moved
        // playback on.
        QVERIFY(screen.playingEpisode(2));
    }

    void lastEpisodeShowsFinishedOnTheCover()
    {
        Screen screen(m_record, 0, QSize(1280, 800));
        QVERIFY(screen.playingEpisode(1));
        // The episode count; its last row index is last - 1.
        const int last = int(screen.state()->chooser()->episodes()->size());
        const QPointer<MpvPlayer> first = screen.state()->player();
        screen.state()->selectors()->choose(EpisodeChooser::Episodes, last - 1);
        // A QPointer becomes null when its object is destroyed. Switching episodes here waits
        // until the first player is gone.
        QVERIFY(TestEnv::waitFor([&] { return !first; }, 20000));
        // The check compares against the last entry's episode number, not its row, because the two
        // need not match.
        QVERIFY(screen.playingEpisode(screen.state()->chooser()->episodes()->last().number));
        MpvPlayer *player = screen.state()->player();
        QVERIFY(HeadlessPlayer::playToEnd(*screen.state()));
        QQuickItem *cover = screen.find(QStringLiteral("videoCover"));
        // On failure, the message reports the current episode, the count, the ended and finished
        // flags and the cover's state.
        QVERIFY2(TestEnv::waitFor([&] { return cover->isVisible() && cover->property("text").toString() == QStringLiteral("Finished"); }, 20000),
                 qPrintable(QStringLiteral("%1 of %2, ended %3, finished %4, cover %5 \"%6\"")
                                .arg(screen.state()->chooser()->currentEpisodeNumber())
                                .arg(last)
                                .arg(player->ended())
                                .arg(screen.state()->follower()->finished())
                                .arg(cover->isVisible())
                                .arg(cover->property("text").toString())));
        QVERIFY(Screenshots::saveBothThemes(&screen.window, QStringLiteral("player-finished")));
    }

    void episodeSelectorHasATitleAndMarksTheEpisodePlaying()
    {
        // Opens the dual-audio title at its third episode, the one with two audio tracks.
        Screen screen(m_dualAudio, 3, QSize(1280, 800));
        QVERIFY(screen.playingEpisode(3));
        screen.click(screen.find(QStringLiteral("segment_episodes")));
        QVERIFY(TestEnv::waitFor([&] { return screen.sheet("listSelector") && screen.sheet("listSelector")->property("opened").toBool(); }));
        QCOMPARE(screen.find(QStringLiteral("selectorTitle"))->property("text").toString(), QStringLiteral("Episodes"));
        QQuickItem *grid = screen.find(QStringLiteral("selectorGrid"));
        // The row the episode list marks as current must exist.
        const int row = screen.state()->selectors()->items(EpisodeChooser::Episodes)->currentRow();
        QVERIFY(row >= 0);
        QVERIFY(TestEnv::waitFor([&] {
            QQuickItem *cell = nullptr;
            // itemAtIndex is called by name on the QML grid. It gives null for a cell that has not
            // been created yet, so the wait repeats until that cell exists, is visible and is
            // marked current.
            QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, row));
            return cell && cell->property("current").toBool() && cell->isVisible();
        }));
        // The sheet is as tall as its cells, not a fixed share of the window.
        QVERIFY(screen.sheet("listSelector")->property("height").toReal() < 430 + 48 + 1);
        QVERIFY(Screenshots::saveBothThemes(&screen.window, QStringLiteral("player-episode-selector")));
        QMetaObject::invokeMethod(screen.sheet("listSelector"), "close");
        QVERIFY(TestEnv::waitFor([&] { return !screen.sheet("listSelector")->property("visible").toBool(); }));
    }

    void audioSelectorListsTheTracksByLanguage()
    {
        Screen screen(m_dualAudio, 3, QSize(1280, 800));
        QVERIFY(screen.playingEpisode(3));
        // The audio segment only becomes visible some time after playback starts, so this waits up
        // to 20 seconds.
        QVERIFY(TestEnv::waitFor([&] { return screen.find(QStringLiteral("segment_audio")) && screen.find(QStringLiteral("segment_audio"))->isVisible(); }, 20000));
        screen.click(screen.find(QStringLiteral("segment_audio")));
        QVERIFY(TestEnv::waitFor([&] { return screen.sheet("listSelector") && screen.sheet("listSelector")->property("opened").toBool(); }));
        QQuickItem *grid = screen.find(QStringLiteral("selectorGrid"));
        // The two cells are the stream's two audio tracks.
        QVERIFY(TestEnv::waitFor([&] { return grid->isVisible() && grid->property("count").toInt() == 2; }));
        // The open sheet must be the audio selector, not the episode one.
        QCOMPARE(screen.sheet("listSelector")->property("selector").toInt(), int(EpisodeChooser::Audio));
        QVERIFY(Screenshots::saveBothThemes(&screen.window, QStringLiteral("player-audio-selector")));
        QMetaObject::invokeMethod(screen.sheet("listSelector"), "close");
        QVERIFY(TestEnv::waitFor([&] { return !screen.sheet("listSelector")->property("visible").toBool(); }));
    }

    void continueWatchingRowListsTheUnfinishedTitles()
    {
        // Three titles of the demo catalogue stopped part way, the latest first.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < 3; ++i) {
            const QJsonObject record = recordOf(m_env.recent.at(i)[u"anime"].toObject());
            TestEnv::awaited(HistoryService::addHistory(record));
            // Gives the positions 200, 700 and 1200 seconds out of 1440, for episodes 2, 3 and 4.
            // The timestamps now, now - 1 and now - 2 make the first title the latest.
            const double position = 200.0 + 500 * i;
            PositionStore::instance()->save({{HistoryService::idText(record[u"id"]), QStringLiteral("gogo"), i + 2}, position, 1440,
                                             isWatched(position, 1440), now - i});
        }
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // A small inline component: the row on a page-coloured background, 16 pixels from the top.
        component.setData("import QtQuick\nimport Ketra\nRectangle { color: Theme.pageBackground\n"
                          "ContinueWatchingRow { objectName: \"row\"; y: 16; width: parent.width } }",
                          QUrl(QStringLiteral("qrc:/test/Row.qml")));
        // component.create() gives an object with no parent, so the unique_ptr owns the root.
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(900, 140);
        // The root item is placed in the window's scene and sized to fill it.
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(900, 140));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickItem *row = QuickItems::findItem(window.contentItem(), QStringLiteral("row"));
        const QObject *model = row->property("model").value<QObject *>();
        // The check uses at least three rather than exactly three, so entries already in the
        // history do not fail it.
        QVERIFY2(TestEnv::waitFor([&] { return row->isVisible() && model->property("count").toInt() >= 3; }),
                 qPrintable(QStringLiteral("%1 titles to continue").arg(model->property("count").toInt())));
        QVERIFY(Screenshots::saveBothThemes(&window, QStringLiteral("continue-watching")));
    }

    void miniPlayerTakesTheVideoAndGivesItBack()
    {
        Screen screen(m_record, 0, QSize(1280, 800));
        QVERIFY(screen.playingEpisode(1));
        // A QPointer, so the waits below can test that the player still exists before reading from
        // it.
        const QPointer<MpvPlayer> player = screen.state()->player();
        QVERIFY(screen.activate());
        // Ctrl+M opens the mini player.
        QTest::keyClick(&screen.window, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(screen.controls()->miniPlayer());
        QQuickWindow *mini = nullptr;
        // The lambda assigns mini as it checks, so mini holds the window once the wait succeeds.
        QVERIFY(TestEnv::waitFor([&] { return (mini = miniWindow()) != nullptr; }));
        QVERIFY(mini->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(mini->width() < 500);
        QVERIFY(QTest::qWaitForWindowExposed(mini));
        // The video goes on in the small window: frames keep coming, drawn there.
        QQuickItem *miniVideo = QuickItems::findItem(mini->contentItem(), QStringLiteral("miniVideo"));
        // The mini window's video item must be bound to the same player object.
        QVERIFY(miniVideo && miniVideo->property("player").value<MpvPlayer *>() == player.data());
        int frames = player->renderedFrames();
        QVERIFY(TestEnv::waitFor([&] { return player && player->renderedFrames() > frames + 10; }, 20000));
        // The main window covers its own video area while the mini player draws.
        QCOMPARE(screen.find(QStringLiteral("videoCover"))->property("text").toString(), QStringLiteral("Playing in the mini player"));
        QVERIFY(QuickItems::findItem(mini->contentItem(), QStringLiteral("miniVideo"))->property("player").value<MpvPlayer *>() == player.data());
        const QImage picture = mini->grabWindow();
        int lit = 0;
        // Samples every eighth pixel in both directions and counts those brighter than gray 40.
        // For example, a 320 by 180 picture gives 40 × 23 = 920 samples, of which more than 20
        // must be lit.
        for (int y = 0; y < picture.height(); y += 8) {
            for (int x = 0; x < picture.width(); x += 8)
                lit += qGray(picture.pixel(x, y)) > 40;
        }
        QVERIFY2(lit > 20, "the mini player shows no picture");
        QVERIFY(Screenshots::saveBothThemes(&screen.window, QStringLiteral("player-behind-mini")));
        // Play and pause there (paused, its buttons stay in sight), then back to the full window.
        QuickItems::clickAt(mini, QuickItems::findItem(mini->contentItem(), QStringLiteral("miniPlayPause")));
        // The play/pause button paused playback, which was playing.
        QVERIFY(TestEnv::waitFor([&] { return player && player->paused(); }));
        QVERIFY(Screenshots::saveBothThemes(mini, QStringLiteral("mini-player")));
        QuickItems::clickAt(mini, QuickItems::findItem(mini->contentItem(), QStringLiteral("miniBack")));
        // The back button must both clear the controls' mini flag and close the window.
        QVERIFY(TestEnv::waitFor([&] { return !screen.controls()->miniPlayer() && !miniWindow(); }));
        // The mini player left playback paused, so it is resumed before counting new frames.
        player->setPaused(false);
        frames = player->renderedFrames();
        QVERIFY(TestEnv::waitFor([&] { return player && player->renderedFrames() > frames + 10; }, 20000));
        // Back in the full window, the cover over the video is hidden again.
        QVERIFY(!screen.find(QStringLiteral("videoCover"))->isVisible());
    }
};

// Runs the suite with display graphics on; the afterApp callback sets the style and keeps the Mesa
// driver loaded.
KETRA_TEST_MAIN(TestPlayerOverlays, .displayGraphics = true, .afterApp = [] {
    QQuickStyle::setStyle(QStringLiteral("Basic"));  // as the application sets it
    // Mesa unloads its software driver when the last GL context goes; its few blocks then show
    // in the leak report at exit without a library name to suppress them by.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
})

#include "test_player_overlays.moc"
