/*
 * Drives the player page end to end in an offscreen window on the software scene graph, against
 * the local services that initTestCase starts once for every test. Each test builds a Screen from
 * a record that anilistRecord makes out of the services' recent releases. It then checks what the
 * page shows by looking items up by objectName and by reading the page state, the controls state
 * and the track state behind them. Some tests change globals that outlive a Screen, namely the
 * core reserve and AppConfig. The broken-stream test puts the default settings back, and
 * cleanupTestCase clears the preferences instance.
 */
#include "api/episode_api.h"
#include "core/app_config.h"
#include "core/instances.h"
#include "core/media_record.h"
#include "core/preferences.h"
#include "playback/core_reserve.h"
#include "playback/player_controls_state.h"
#include "playback/player_page_state.h"
#include "support/player_services.h"
#include "support/player_screen.h"
#include "support/quick_items.h"
#include "support/test_env.h"
#include "support/test_main.h"
#include "support/url_catcher.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

// Links the statically built Ketra QML module so that the page's QML can import it.
Q_IMPORT_QML_PLUGIN(KetraPlugin)

// The player screen on the software scene graph, against ketra-services: what it shows at each
// stage, its layouts, keys, sheets, subtitles and the error view of a broken stream.

class TestPlayerPage : public QObject
{
    Q_OBJECT

    PlayerServices m_env;

    // Reshapes one recent release into the field names the page reads (id, title,
    // coverImage.large, averageScore, genre). The description is a fixed HTML string so that
    // detailsSheetShowsTheDescription can compare it literally.
    [[nodiscard]] QJsonObject anilistRecord(int index = 0) const
    {
        // The index must be below the size of the recent list; every test here passes 0.
        const QJsonObject anime = m_env.recent.at(index)[u"anime"].toObject();
        return {{QStringLiteral("id"), anime[u"anilistId"]},
                {QStringLiteral("title"), anime[u"title"]},
                {QStringLiteral("coverImage"), QJsonObject{{QStringLiteral("large"), anime[u"coverImage"]}}},
                {QStringLiteral("averageScore"), anime[u"averageScore"]},
                {QStringLiteral("description"), QStringLiteral("<p>A <b>demo</b> story.</p>")},
                {QStringLiteral("genre"), anime[u"genre"]}};
    }

private slots:
    // Every later test needs the services running and reads recent releases from them, so a
    // failure here stops the run early.
    void initTestCase()
    {
        QVERIFY(m_env.start());
        QVERIFY(m_env.recent.size() > 3);
    }

    // Clears the global preferences instance so it does not outlive the test object.
    void cleanupTestCase() { Instances::setPreferences(nullptr); }

    // The order matters: the reserve is filled and reported ready before the Screen exists,
    // because the page takes the reserved core while it is being built.
    void showsEachStageThenThePlayingStream()
    {
        // As in the application, a core was made ahead; the page takes it as it opens.
        CoreReserve::fill();
        QVERIFY(TestEnv::waitFor(&CoreReserve::ready));
        Screen screen(anilistRecord(), 0, QSize(1280, 800), false);
        QVERIFY2(screen.page, qPrintable(screen.errors));
        // Opening (checked before any answer can arrive): the cover with its line, the provider row busy.
        QCOMPARE(screen.find(QStringLiteral("videoCover"))->property("text").toString(), QStringLiteral("Please select source"));
        QVERIFY(screen.find(QStringLiteral("videoCover"))->isVisible());
        QVERIFY(screen.find(QStringLiteral("rowBusy"))->isVisible());
        // The video item has a core to draw before any address is known; the stream opens in it.
        const QPointer<MpvPlayer> early = screen.state()->surface();
        // The surface already exists but has no address yet, and no stream object exists until one
        // is chosen.
        QVERIFY(early && early->url().isEmpty());
        QVERIFY(!screen.state()->stream());
        // The reserve is empty again because the page took its core.
        QVERIFY(!CoreReserve::ready());
        screen.show();
        QVERIFY(screen.playing());
        // Comparing with the core taken at opening shows that the stream opened in that same core
        // and not in a new one.
        QCOMPARE(screen.state()->player(), early.data());
        QVERIFY(!screen.find(QStringLiteral("videoCover"))->isVisible());
        // Controls are not there at start; the pointer over the video brings them.
        // (They are made in the background once the first frame is up.)
        QVERIFY(TestEnv::waitFor([&] { return screen.find(QStringLiteral("seekBar")); }));
        QVERIFY(!screen.find(QStringLiteral("seekBar"))->isVisible());
        // Two moves to different points give the page a movement over the video, not only a
        // position.
        QTest::mouseMove(&screen.window, QPoint(300, 300));
        QTest::mouseMove(&screen.window, QPoint(310, 320));
        QVERIFY(TestEnv::waitFor([&] { return screen.find(QStringLiteral("seekBar"))->isVisible(); }));
        QCOMPARE(screen.find(QStringLiteral("playedPart"))->property("color").value<QColor>(), QColor(QStringLiteral("#6668AB")));
        // The subtitle is drawn by the application, in white on its band.
        screen.state()->player()->setPaused(true);
        screen.state()->player()->seekTo(1);
        QVERIFY(TestEnv::waitFor([&] {
            return screen.find(QStringLiteral("subtitleText"))->property("text").toString() == QStringLiteral("The lanterns are lit along the river.");
        }, 30000));
        QVERIFY(screen.find(QStringLiteral("subtitleBand"))->isVisible());
        // Qt reads the eight-digit colour as alpha first, so the band is a translucent black.
        QCOMPARE(screen.find(QStringLiteral("subtitleBand"))->property("color").value<QColor>(), QColor(QStringLiteral("#99000000")));
        // 14 px is the windowed size at the default subtitle size; full screen gives 18 px.
        QCOMPARE(screen.find(QStringLiteral("subtitleText"))->property("font").value<QFont>().pixelSize(), 14);
    }

    // Each expected rectangle follows from the window alone: 1280 − 360 = 920 wide; at a height of
    // 450, a 16:9 video is 450 × 16 / 9 = 800 wide; 600 × 9 / 16 = 337.5 high; 960 × 9 / 16 = 540
    // high; and in full screen the whole window.
    void layoutFollowsTheWindowShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QRectF>("video");
        QTest::newRow("landscape: video at the left, a column of 360") << QSize(1280, 800) << false << QRectF(0, 0, 920, 800);
        QTest::newRow("very wide: the column takes what the 16:9 video leaves")
            << QSize(1600, 450) << false << QRectF(0, 0, 800, 450);
        QTest::newRow("portrait: 16:9 across the full width") << QSize(600, 900) << false << QRectF(0, 0, 600, 337.5);
        QTest::newRow("just under 1.2: stacked") << QSize(960, 800) << false << QRectF(0, 0, 960, 540);
        QTest::newRow("full screen: the video alone") << QSize(1280, 800) << true << QRectF(0, 0, 1280, 800);
    }

    void layoutFollowsTheWindowShape()
    {
        QFETCH(QSize, size);
        QFETCH(bool, fullScreen);
        QFETCH(QRectF, video);
        // Unlike the first test, this one never calls show, so the check is of the layout alone.
        Screen screen(anilistRecord(), 0, size);
        QVERIFY2(screen.page, qPrintable(screen.errors));
        screen.controls()->setFullScreen(fullScreen);
        QQuickItem *area = screen.find(QStringLiteral("videoArea"));
        // Checks the geometry in the coordinates of the area's parent, so any origin other than
        // 0,0 fails.
        QCOMPARE(QRectF(area->x(), area->y(), area->width(), area->height()), video);
        // The profile column is shown in every layout except full screen.
        QCOMPARE(screen.find(QStringLiteral("profile"))->isVisible(), !fullScreen);
        screen.controls()->setFullScreen(false);
    }

    void keysDriveThePlayerAndFullScreen()
    {
        Screen screen(anilistRecord(), 0, QSize(1280, 800));
        QVERIFY(screen.playing());
        QTest::keyClick(&screen.window, Qt::Key_Space);
        // A pause from the keyboard only shows after the player reports it, so this waits; the
        // full-screen key below changes the controls state at once, so no wait is needed there.
        QVERIFY(TestEnv::waitFor([&] { return screen.state()->player()->paused(); }));
        QTest::keyClick(&screen.window, Qt::Key_F);
        QVERIFY(screen.controls()->fullScreen());
        QCOMPARE(screen.window.visibility(), QWindow::FullScreen);
        // Full screen enlarges the subtitle from 14 px to 18 px.
        QCOMPARE(screen.find(QStringLiteral("subtitleText"))->property("font").value<QFont>().pixelSize(), 18);
        QTest::keyClick(&screen.window, Qt::Key_Escape);
        QVERIFY(!screen.controls()->fullScreen());
        // Only checks that the window left full screen, whatever visibility it returns to.
        QVERIFY(screen.window.visibility() != QWindow::FullScreen);
        QTest::keyClick(&screen.window, Qt::Key_M);
        QVERIFY(TestEnv::waitFor([&] { return screen.state()->player()->muted(); }));
    }

    void subtitleSizeFromKeysAndTheSubtitleSelector()
    {
        Screen screen(anilistRecord(), 0, QSize(1280, 800));
        QVERIFY(screen.playing());
        // Waits until a subtitle track is chosen before measuring the font size.
        QVERIFY(TestEnv::waitFor([&] { return screen.state()->chooser()->currentSubtitle().has_value(); }));
        const auto fontSize = [&] { return screen.find(QStringLiteral("subtitleText"))->property("font").value<QFont>().pixelSize(); };
        QCOMPARE(fontSize(), 14);
        // Shift with X raises the size to 2; the checks that follow pin sizes 0, 1 and 2 to 11, 14
        // and 20 px.
        QTest::keyClick(&screen.window, Qt::Key_X, Qt::ShiftModifier);
        QCOMPARE(screen.state()->tracks()->subtitleSize(), 2);
        QCOMPARE(fontSize(), 20);
        // The subtitle selector offers the three sizes below its list.
        screen.click(screen.find(QStringLiteral("segment_subtitles")));
        // The sheet can be null before its first opening, so the wait covers both its existence
        // and its opened state.
        QVERIFY(TestEnv::waitFor([&] { return screen.sheet("listSelector") && screen.sheet("listSelector")->property("opened").toBool(); }));
        QVERIFY(screen.find(QStringLiteral("subtitleSizes"))->isVisible());
        screen.click(screen.find(QStringLiteral("subtitleSize_0")));
        QCOMPARE(screen.state()->tracks()->subtitleSize(), 0);
        QCOMPARE(fontSize(), 11);
        screen.state()->tracks()->setSubtitleSize(1);
        QCOMPARE(fontSize(), 14);
        // Closes the sheet through its own method and not through a button.
        QMetaObject::invokeMethod(screen.sheet("listSelector"), "close");
        QVERIFY(TestEnv::waitFor([&] { return !screen.sheet("listSelector")->property("visible").toBool(); }));
        // "v" through the window hides the application's subtitles; "x" delays them.
        QTest::keyClick(&screen.window, Qt::Key_V);
        QVERIFY(TestEnv::waitFor([&] { return !screen.state()->player()->subtitlesVisible(); }));
        QTest::keyClick(&screen.window, Qt::Key_X);
        // Without Shift, X adds 0.1 s of delay; the comparison allows a tolerance because the
        // delay is a double.
        QVERIFY(TestEnv::waitFor([&] { return qAbs(screen.state()->player()->subtitleDelay() - 0.1) < 1e-6; }));
    }

    void aDoubleClickOnTheVideoOnlyTogglesFullScreen()
    {
        Screen screen(anilistRecord(), 0, QSize(1280, 800));
        QVERIFY(screen.playing());
        MpvPlayer *player = screen.state()->player();
        // A point inside the video area, mapped into window coordinates for QTest.
        const QPoint centre = screen.find(QStringLiteral("videoArea"))->mapToScene(QPointF(300, 200)).toPoint();
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QTest::mouseDClick(&screen.window, Qt::LeftButton, {}, centre);
        QVERIFY(TestEnv::waitFor([&] { return screen.controls()->fullScreen(); }));
        QVERIFY(!screen.controls()->clickPending());  // the first click's wait was stopped: it never toggles
        QVERIFY(!player->paused());
        // A single click plays and pauses, once the interval has shown that no second click comes.
        QTest::mouseClick(&screen.window, Qt::LeftButton, {}, centre, interval + 100);
        // Straight after the click nothing has changed, because a single click waits out the
        // interval first.
        QVERIFY(!player->paused());
        QVERIFY(TestEnv::waitFor([&] { return player->paused(); }, interval + 2000));
        // A single click leaves full screen as it was; the test then turns it off itself.
        QVERIFY(screen.controls()->fullScreen());
        screen.controls()->setFullScreen(false);
    }

    // Round 0 clicks cell index 2 and expects episode 3, and round 1 clicks index 1 and expects
    // episode 2, so each round changes the episode.
    void selectorsChooseAndOpenAgain()
    {
        Screen screen(anilistRecord(), 0, QSize(1280, 800));
        QVERIFY(screen.playing());
        QObject *selector = nullptr;
        for (int round = 0; round < 2; ++round) {
            screen.click(screen.find(QStringLiteral("segment_episodes")));
            // Made on the first opening, the same sheet the second time.
            QVERIFY(TestEnv::waitFor([&] {
                QObject *shown = screen.sheet("listSelector");
                // In the second round the wait keeps going until the shown sheet is the very
                // object from the first round, which proves the sheet is reused.
                if (round == 1 && shown != selector)
                    return false;
                selector = shown;
                return selector && selector->property("opened").toBool();
            }));
            // In its place at the bottom, also the second time.
            const qreal y = selector->property("y").toReal(), height = selector->property("height").toReal();
            // The window is 800 high, so the sheet's bottom edge must sit on the window's bottom.
            QCOMPARE(y + height, 800.0);
            auto *grid = screen.find(QStringLiteral("selectorGrid"));
            QVERIFY(grid && grid->isVisible());
            // If the grid stays short of three cells, the message carries the count and the
            // chooser's failure text.
            QTRY_VERIFY2(grid->property("count").toInt() > 2, qPrintable(QString::number(grid->property("count").toInt()) + screen.state()->chooser()->failure()));
            QQuickItem *cell = nullptr;
            // Calls the grid's itemAtIndex by name and reads the returned item pointer.
            QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, 2 - round));
            QVERIFY(cell);
            screen.click(cell);
            QVERIFY(TestEnv::waitFor([&] { return !selector->property("visible").toBool(); }));
            QVERIFY(TestEnv::waitFor([&] { return screen.state()->chooser()->currentEpisodeNumber() == 3 - round; }));
            QVERIFY(screen.playing());
        }
    }

    void detailsSheetShowsTheDescription()
    {
        Screen screen(anilistRecord(), 0, QSize(1280, 800));
        QVERIFY(screen.playing());
        screen.click(screen.find(QStringLiteral("profileTitle")));
        QObject *details = screen.sheet("detailsSheet");
        QVERIFY(details && TestEnv::waitFor([&] { return details->property("opened").toBool(); }));
        // The text is the raw HTML from anilistRecord, compared unchanged.
        QCOMPARE(screen.find(QStringLiteral("description"))->property("text").toString(), QStringLiteral("<p>A <b>demo</b> story.</p>"));
        const qreal height = details->property("height").toReal();
        // The test accepts any sheet height from 300 to 540 inclusive.
        QVERIFY(height >= 300 && height <= 540);
        screen.click(screen.find(QStringLiteral("closeDetails")));
        QVERIFY(TestEnv::waitFor([&] { return !details->property("visible").toBool(); }));
    }

    void brokenStreamShowsTheErrorViewWithTheWebPlayer()
    {
        // The streams of this episode come from a server whose playlist is no playlist.
        LocalServer streams;
        // Only the source answer comes from the local server: the stream file and the subtitle
        // both point back at the main services.
        const QString base = m_env.services->baseUrl();
        streams.answer(QStringLiteral("/server/source"),
                       CannedAnswer{200, "application/json",
                                    QStringLiteral(R"({"sources":[{"file":"%1/media/broken.m3u8","type":"hls"}],)"
                                                   R"("subtitles":[{"language":"English","file":"%1/subs/en.vtt"}]})").arg(base).toUtf8()});
        QJsonObject settings = TestEnv::settingsFor(base);
        // Points the source lookup at the local server so this episode gets the broken playlist.
        settings.insert(QStringLiteral("kaguyaServerUrl"), streams.url());
        AppConfig::set(settings);
        Screen screen(anilistRecord(), 0, QSize(1280, 800));
        // Up to 30 seconds for the page to reach its player and for the player to report the
        // error.
        QVERIFY(TestEnv::waitFor([&] { return screen.state()->showsPlayer() && screen.state()->player()->hasError(); }, 30000));
        QQuickItem *error = screen.find(QStringLiteral("playerErrorView"));
        QVERIFY(error->isVisible());
        QVERIFY(!screen.find(QStringLiteral("playerErrorView"))->property("text").toString().isEmpty());
        // Created before the click so that the web address the error view opens is caught.
        UrlCatcher catcher;
        screen.click(screen.find(QStringLiteral("playingOnWeb")));
        QVERIFY(TestEnv::waitFor([&] { return catcher.last.isValid(); }));
        // The expected address is the services' play.html with src set to the encoded stream
        // address, which begins with the encoded base; only that prefix and the ending are
        // checked.
        QVERIFY(catcher.last.toString(QUrl::FullyEncoded)
                    .startsWith(m_env.services->baseUrl() + QStringLiteral("/play.html?src=") + QString::fromLatin1(QUrl::toPercentEncoding(m_env.services->baseUrl()))));
        // The subtitle address is the one from the canned answer, percent-encoded after subtitle=.
        QVERIFY(catcher.last.toString(QUrl::FullyEncoded).endsWith(QStringLiteral("&subtitle=")
                                                                    + QString::fromLatin1(QUrl::toPercentEncoding(base + QStringLiteral("/subs/en.vtt")))));
        // Puts the settings for the main services back in place of the local server address.
        AppConfig::set(TestEnv::settingsFor(base));
    }
};

// Both settings take effect only if made before the application object and the windows exist, so
// they go in beforeApp.
KETRA_TEST_MAIN(TestPlayerPage, .beforeApp = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
})

#include "test_player_page.moc"
