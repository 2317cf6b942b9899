#include "core/instances.h"
#include "support/player_services.h"
#include "support/player_screen.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>
#include <dlfcn.h>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

// The skip button, the tinted seek-bar segments and the note of a skip with "Undo", on the player
// screen against ketra-services (whose skip times for the title fit the demo stream). With
// KETRA_SCREENSHOT_DIR set it saves them, light and dark:
// xvfb-run -a -s "-screen 0 1280x800x24" build-test/bin/test_player_skip_views

class TestPlayerSkipViews : public QObject
{
    Q_OBJECT

    PlayerServices m_env;
    QJsonObject m_record;

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.start());
        // A title whose skip times were measured on an episode as long as the demo stream.
        for (const QJsonValue &release : std::as_const(m_env.recent)) {
            const QJsonObject anime = release[u"anime"].toObject();
            if (anime[u"malId"].isDouble() && anime[u"malId"].toInt() % 4 == 0 && m_record.isEmpty())
                m_record = {{"id", anime[u"anilistId"]}, {"idMal", anime[u"malId"]}, {"title", anime[u"title"]},
                            {"coverImage", QJsonObject{{"large", anime[u"coverImage"]}}}};
        }
        QVERIFY(!m_record.isEmpty());
    }

    void cleanupTestCase() { Instances::setPreferences(nullptr); }

    void buttonSegmentsAndUndo()
    {
        Screen screen(m_record, 0, QSize(1280, 800));
        QVERIFY2(screen.page, qPrintable(screen.errors));
        QVERIFY(screen.playingEpisode(1));
        EpisodeSkips *skips = screen.state()->skips();
        QVERIFY(TestEnv::waitFor([&] { return skips->segments()->rowCount() == 2; }));
        MpvPlayer *player = screen.state()->player();
        player->setPaused(true);
        player->seekTo(4);
        QQuickItem *button = screen.find(QStringLiteral("skipButton"));
        QVERIFY(TestEnv::waitFor([&] { return button->isVisible(); }, 20000));
        QCOMPARE(button->property("text").toString(), QStringLiteral("Skip opening"));
        QVERIFY(screen.showControls());
        QCOMPARE(QuickItems::findAll(screen.window.contentItem(), QStringLiteral("skipSegment")).size(), 2);
        QVERIFY(Screenshots::saveBothThemes(&screen.window, QStringLiteral("player-skip-button")));

        screen.click(button);
        QQuickItem *toast = screen.find(QStringLiteral("skipToast"));
        QVERIFY(TestEnv::waitFor([&] { return toast->isVisible() && player->position() >= 9.9; }, 20000));
        QCOMPARE(screen.find(QStringLiteral("skipToastText"))->property("text").toString(), QStringLiteral("Skipped opening"));
        QVERIFY(!button->isVisible());
        QVERIFY(screen.showControls());
        QVERIFY(Screenshots::saveBothThemes(&screen.window, QStringLiteral("player-skip-toast")));

        screen.click(screen.find(QStringLiteral("undoSkipButton")));
        QVERIFY(TestEnv::waitFor([&] { return !toast->isVisible() && player->position() < 5; }, 20000));
    }
};

KETRA_TEST_MAIN(TestPlayerSkipViews, .displayGraphics = true, .afterApp = [] {
    QQuickStyle::setStyle(QStringLiteral("Basic"));  // as the application sets it
    // Mesa unloads its software driver when the last GL context goes (see test_player_overlays).
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
})

#include "test_player_skip_views.moc"
