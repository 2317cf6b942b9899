// The casting dialog's view over a fake renderer on 127.0.0.1: it lists the device, casts on a
// click, marks the row and stops searching when closed; the remote control bar of the cast.
// With KETRA_SCREENSHOT_DIR set it saves what it shows there (dlna-dialog.png, cast-bar-*.png).
#include "cast/dlna_fragment_state.h"
#include "cast/dlna_manager.h"
#include "core/app_config.h"
#include "core/instances.h"
#include "support/fake_renderer.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

// Qt Quick 6.4 keeps the textures of tinted icons past exit; full stacks let the suppressions
// name the Qt library that holds them instead of hiding whole stacks of ours.
extern "C" const char *__lsan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

namespace {
// Esc shortcut on the window counts in `backs`, so a case can tell whether Esc reached the page
// behind the sheet rather than the sheet.
const QByteArray kWindow =
    "import QtQuick\n"
    "import QtQuick.Controls\n"
    "import Ketra\n"
    "\n"
    "ApplicationWindow {\n"
    "    width: 1100\n"
    "    height: 720\n"
    "    visible: true\n"
    "    color: Theme.pageBackground\n"
    "    property alias sheet: sheet\n"
    "    property int backs: 0\n"
    "    Shortcut { sequences: [\"Esc\"]; onActivated: backs++ }\n"
    "    Text { x: 24; y: 24; text: \"Player\"; font.pixelSize: 28; color: Theme.text }\n"
    "    DlnaFragment {\n"
    "        id: sheet\n"
    "        videoUrl: \"http://127.0.0.1:8947/hls/ep1/master.m3u8\"\n"
    "        title: \"Episode 1\"\n"
    "    }\n"
    "}\n";

// A player page's corner: the local player stand-in, the remote bar at the bottom, the dialog.
const QByteArray kBarWindow =
    "import QtQuick\n"
    "import QtQuick.Controls\n"
    "import Ketra\n"
    "\n"
    "ApplicationWindow {\n"
    "    width: 480\n"
    "    height: 360\n"
    "    visible: true\n"
    "    color: Theme.pageBackground\n"
    "    property alias sheet: sheet\n"
    "    property alias bar: bar\n"
    "    property alias player: player\n"
    "    QtObject {\n"
    "        id: player\n"
    "        property bool muted: false\n"
    "        property bool paused: false\n"
    "        property real position: 7\n"
    "        function seekTo(seconds) { position = seconds }\n"
    "    }\n"
    "    Text { x: 24; y: 24; text: \"Player\"; font.pixelSize: 28; color: Theme.text }\n"
    "    CastRemoteBar {\n"
    "        id: bar\n"
    "        anchors.bottom: parent.bottom\n"
    "        width: parent.width\n"
    "        player: player\n"
    "    }\n"
    "    DlnaFragment {\n"
    "        id: sheet\n"
    "        videoUrl: \"http://127.0.0.1:8947/media/hls/index.m3u8\"\n"
    "        videoType: \"hls\"\n"
    "        candidates: [{url: \"http://127.0.0.1:8947/media/dash/manifest.mpd\", type: \"dash\"},\n"
    "                     {url: \"http://127.0.0.1:8947/media/demo.mp4\", type: \"mp4\"}]\n"
    "        remote: bar.remote\n"
    "        title: \"Episode 1\"\n"
    "    }\n"
    "}\n";

// Visible items named `name` in the window's item tree (list delegates have no QObject parent).
void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
{
    // A hidden item ends the walk, so nothing below it is collected.
    if (!item->isVisible())
        return;
    if (item->objectName() == name)
        out.append(item);
    // Walks childItems() rather than QObject children, which would miss list delegates.
    for (QQuickItem *child : item->childItems())
        collect(child, name, out);
}

QList<QQuickItem *> visibleNamed(QQuickWindow *window, const QString &name)
{
    QList<QQuickItem *> out;
    collect(window->contentItem(), name, out);
    return out;
}

// True once the rows named `name` are laid out one below the other (layout runs before a frame).
bool laidOut(QQuickWindow *window, const QString &name)
{
    // All rows at one position means layout has not run. Two rows both at y 0 give one distinct
    // top and false; tops at 0 and 56 give true. No rows gives true.
    const QList<QQuickItem *> rows = visibleNamed(window, name);
    QSet<qreal> tops;
    for (const QQuickItem *row : rows)
        tops.insert(row->mapToScene(QPointF(0, 0)).y());
    return tops.size() == rows.size();
}

void click(QQuickWindow *window, QQuickItem *item)
{
    // Clicks the item's centre, mapped to window coordinates.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}
}

class TestDlnaDialog : public QObject
{
    Q_OBJECT

private slots:
    void sheetListsCastsAndStops()
    {
        // Two fake devices answer on loopback, one of them with a gateway device type. The dialog
        // is expected to list both rows.
        FakeRenderer::Options options;
        options.friendlyName = QStringLiteral("Living Room TV");
        FakeRenderer renderer(options);
        FakeRenderer::Options serverOptions;
        serverOptions.friendlyName = QStringLiteral("Router");
        serverOptions.deviceType = QStringLiteral("urn:schemas-upnp-org:device:InternetGatewayDevice:1");
        FakeRenderer router(serverOptions);
        QJsonObject settings = TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:1"));
        // The search asks only for the two fakes' search targets.
        settings.insert(QStringLiteral("dlnaSearchTargets"),
                        QJsonArray{renderer.searchTarget(), router.searchTarget()});
        AppConfig::set(settings);

        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.loadData(kWindow);
        QVERIFY(!engine.rootObjects().isEmpty());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The fragment's C++ state is reached through the QML alias and its fragmentState
        // property.
        auto *sheet = window->property("sheet").value<QObject *>();
        auto *state = sheet->property("fragmentState").value<DlnaFragmentState *>();
        QVERIFY(state);

        // Opening the sheet starts the device search.
        QMetaObject::invokeMethod(sheet, "open");
        QVERIFY(TestEnv::waitFor([&] { return visibleNamed(window, QStringLiteral("dlnaDeviceRow")).size() == 2; }));
        QVERIFY(TestEnv::waitFor([&] { return sheet->property("opened").toBool(); }));
        // The sheet's bottom is polled together with the row layout, because the sheet slides into
        // place after it opens.
        QVERIFY(TestEnv::waitFor([&] {
            return laidOut(window, QStringLiteral("dlnaDeviceRow"))
                   && sheet->property("y").toReal() + sheet->property("height").toReal() == 720.0;
        }));
        // Once the search has listed the devices, the ring is hidden and the refresh button shows.
        QVERIFY(visibleNamed(window, QStringLiteral("dlnaSearchRing")).isEmpty());
        QCOMPARE(visibleNamed(window, QStringLiteral("dlnaRefreshButton")).size(), 1);

        // A bottom sheet at most 640 wide, centred, on the bottom edge.
        QCOMPARE(sheet->property("width").toReal(), 640.0);
        // (1100 − 640) / 2 = 230.
        QCOMPARE(sheet->property("x").toReal(), (1100.0 - 640.0) / 2);
        QCOMPARE(sheet->property("y").toReal() + sheet->property("height").toReal(), 720.0);

        // The row is picked by its title, because the two rows' order is not fixed.
        QQuickItem *row = nullptr;
        for (QQuickItem *item : visibleNamed(window, QStringLiteral("dlnaDeviceRow"))) {
            if (item->property("title").toString() == QLatin1String("Living Room TV"))
                row = item;
        }
        QVERIFY(row);
        click(window, row);
        // Exactly one Play request: the click casts once.
        QVERIFY(TestEnv::waitFor([&] { return renderer.requestsOf(QStringLiteral("Play")).size() == 1; }));
        // Choosing a device closes the dialog (the remote bar below takes over), with the row marked.
        QVERIFY(TestEnv::waitFor([&] { return !sheet->property("visible").toBool(); }));
        // Scans the model for a row whose SelectedRole is true.
        const auto marked = [&] {
            for (int r = 0; r < state->devices()->rowCount(); ++r) {
                if (state->devices()->data(state->devices()->index(r), DlnaDeviceListModel::SelectedRole).toBool())
                    return true;
            }
            return false;
        };
        QVERIFY(TestEnv::waitFor(marked));
        // Reopens the sheet so that the marked row is on screen for the screenshot.
        QMetaObject::invokeMethod(sheet, "open");
        QVERIFY(TestEnv::waitFor([&] { return sheet->property("opened").toBool(); }));
        QVERIFY(TestEnv::waitFor([&] { return visibleNamed(window, QStringLiteral("dlnaDeviceRow")).size() == 2; }));

        QVERIFY(Screenshots::saveWindow(window, QStringLiteral("dlna-dialog")));

        // The refresh button gives way to the ring until the refresh has listed the devices.
        click(window, visibleNamed(window, QStringLiteral("dlnaRefreshButton")).first());
        // Checked straight after the click, before events run: the search starts during the click
        // itself.
        QVERIFY2(state->searching(), "the refresh click did not reach the button");
        QCOMPARE(visibleNamed(window, QStringLiteral("dlnaSearchRing")).size(), 1);
        QVERIFY(visibleNamed(window, QStringLiteral("dlnaRefreshButton")).isEmpty());
        // Grabbed at once, while the ring still shows.
        QVERIFY(Screenshots::save(window->grabWindow(), QStringLiteral("dlna-dialog-refresh")));  // at once: the ring turns
        QVERIFY(TestEnv::waitFor([&] { return visibleNamed(window, QStringLiteral("dlnaRefreshButton")).size() == 1; }));
        QCOMPARE(visibleNamed(window, QStringLiteral("dlnaDeviceRow")).size(), 2);

        // A narrow window gives the sheet its whole width.
        window->setWidth(500);
        // The window's 500 is less than the sheet's 640 limit.
        QVERIFY(TestEnv::waitFor([&] { return sheet->property("width").toReal() == 500.0; }));
        QCOMPARE(sheet->property("x").toReal(), 0.0);

        click(window, visibleNamed(window, QStringLiteral("dlnaBackButton")).first());
        QVERIFY(TestEnv::waitFor([&] { return !sheet->property("visible").toBool(); }));
        // Closing with the back button stops the device search.
        QVERIFY(!state->manager()->isRunning());

        // Esc, the desktop's back, closes the sheet rather than the page below it.
        QMetaObject::invokeMethod(sheet, "open");
        QVERIFY(TestEnv::waitFor([&] { return sheet->property("opened").toBool(); }));
        // Each open starts the search again.
        QVERIFY(state->manager()->isRunning());
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(TestEnv::waitFor([&] { return !sheet->property("visible").toBool(); }));
        // The window's own Esc shortcut did not fire.
        QCOMPARE(window->property("backs").toInt(), 0);
        QVERIFY(!state->manager()->isRunning());
        // The window goes before the engine leaves scope. Posted deferred deletions are then
        // delivered, so its objects are gone before the next case.
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    void remoteBarControlsTheCast()
    {
        // Clears the list kept from the earlier case, which the check on exactly one row below
        // depends on.
        DlnaFragmentState::cacheDeviceList() = DeviceMap{};  // only this case's device
        FakeRenderer::Options options;
        options.friendlyName = QStringLiteral("Living Room TV");
        options.advancing = false;  // it takes the MP4 and stands still
        FakeRenderer renderer(options);
        QJsonObject settings = TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:1"));
        // Only this renderer is searched for.
        settings.insert(QStringLiteral("dlnaSearchTargets"), QJsonArray{renderer.searchTarget()});
        AppConfig::set(settings);

        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.loadData(kBarWindow);
        QVERIFY(!engine.rootObjects().isEmpty());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *sheet = window->property("sheet").value<QObject *>();
        auto *state = sheet->property("fragmentState").value<DlnaFragmentState *>();
        auto *bar = window->property("bar").value<QQuickItem *>();
        auto *player = window->property("player").value<QObject *>();
        auto *remote = bar->property("remote").value<CastRemoteState *>();
        QVERIFY(state && bar && player && remote);
        remote->setTimes(std::chrono::milliseconds(100), std::chrono::milliseconds(600));
        // The bar stays hidden until a cast starts.
        QVERIFY(!bar->isVisible());

        state->init();
        QVERIFY(TestEnv::waitFor([&] { return state->devices()->rowCount() == 1; }));
        // Taps the only row, as the click did in the first case.
        state->tapDevice(0);
        QVERIFY(TestEnv::waitFor([&] { return bar->isVisible(); }));
        state->close();
        // Progressive before manifests: the MP4 goes first, as it is.
        QCOMPARE(renderer.currentUri(), QStringLiteral("http://127.0.0.1:8947/media/demo.mp4"));
        QCOMPARE(visibleNamed(window, QStringLiteral("castDeviceName")).first()->property("text").toString(),
                 QStringLiteral("Living Room TV"));
        // Casting mutes and pauses the local player.
        QVERIFY(player->property("muted").toBool());
        QVERIFY(player->property("paused").toBool());  // one place of playback

        // Standing still while PLAYING: the notice and the offer of another stream.
        QVERIFY(TestEnv::waitFor([&] { return visibleNamed(window, QStringLiteral("castNotice")).size() == 1; }));
        QCOMPARE(visibleNamed(window, QStringLiteral("castNotice")).first()->property("text").toString(),
                 QStringLiteral("The device accepted the video but is not playing it"));
        QVERIFY(Screenshots::saveWindow(window, QStringLiteral("cast-bar-stalled-light")));
        QVERIFY(Screenshots::saveBothThemes(window, QStringLiteral("cast-bar-notice")));
        // From here the renderer advances, so the next stream plays and the notice goes.
        renderer.setAdvancing(true);
        click(window, visibleNamed(window, QStringLiteral("castAnother")).first());
        // Next in the plan: the HLS stream remuxed to MPEG-TS by the relay.
        QVERIFY(TestEnv::waitFor([&] { return renderer.currentUri().endsWith(QLatin1String("/media.ts")); }));
        // The relay serves on loopback.
        QVERIFY(renderer.currentUri().startsWith(QLatin1String("http://127.0.0.1:")));
        QVERIFY(TestEnv::waitFor([&] { return visibleNamed(window, QStringLiteral("castNotice")).isEmpty(); }));
        // The remote position follows the renderer's playing.
        QVERIFY(TestEnv::waitFor([&] { return remote->position() >= 3; }));
        QVERIFY(Screenshots::saveBothThemes(window, QStringLiteral("cast-bar-playing")));

        // Play/pause on the bar reaches the renderer as a pause.
        click(window, visibleNamed(window, QStringLiteral("castPlayPause")).first());
        QVERIFY(TestEnv::waitFor([&] { return renderer.transportState() == QLatin1String("PAUSED_PLAYBACK"); }));
        // Stop hides the bar and stops the renderer.
        click(window, visibleNamed(window, QStringLiteral("castStop")).first());
        QVERIFY(TestEnv::waitFor([&] { return !bar->isVisible(); }));
        QCOMPARE(renderer.transportState(), QStringLiteral("STOPPED"));
        QVERIFY(!player->property("muted").toBool());  // the local player speaks again
        // ... and goes on from where the device was.
        QVERIFY(TestEnv::waitFor([&] { return !player->property("paused").toBool(); }));
        // The local player takes the position the device reached, which is past 3 seconds.
        QVERIFY(player->property("position").toDouble() >= 3);
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // A library file goes to the renderer through the relay, as it is; the bar follows it.
    void remoteBarCastsALocalFile()
    {
        // Clears the devices kept from the earlier cases.
        DlnaFragmentState::cacheDeviceList() = DeviceMap{};
        FakeRenderer::Options options;
        options.friendlyName = QStringLiteral("Living Room TV");
        options.strict = true;  // it fetches what it is sent and plays only types it lists
        FakeRenderer renderer(options);
        QJsonObject settings = TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:1"));
        settings.insert(QStringLiteral("dlnaSearchTargets"), QJsonArray{renderer.searchTarget()});
        AppConfig::set(settings);
        // A file from the demo library, under the build's KETRA_DEMO_MEDIA_DIR.
        const QString file = QStringLiteral(KETRA_DEMO_MEDIA_DIR "/library/Majo no Neko wa Nemuranai (2018)/01.mkv");
        QVERIFY(QFileInfo::exists(file));

        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Edits the bar window to cast a local file. The video URL becomes the file path, the type
        // becomes empty, and the candidate list becomes empty. The old list is kept as an unused
        // property, so the text stays valid QML.
        engine.loadData(QByteArray(kBarWindow).replace("http://127.0.0.1:8947/media/hls/index.m3u8", file.toUtf8())
                            .replace("videoType: \"hls\"", "videoType: \"\"")
                            .replace("candidates: [", "candidates: []\n        property var unused: ["));
        QVERIFY(!engine.rootObjects().isEmpty());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *sheet = window->property("sheet").value<QObject *>();
        auto *state = sheet->property("fragmentState").value<DlnaFragmentState *>();
        auto *bar = window->property("bar").value<QQuickItem *>();
        auto *player = window->property("player").value<QObject *>();
        auto *remote = bar->property("remote").value<CastRemoteState *>();
        QVERIFY(state && bar && player && remote);
        remote->setTimes(std::chrono::milliseconds(100), std::chrono::milliseconds(10000));

        state->init();
        QVERIFY(TestEnv::waitFor([&] { return state->devices()->rowCount() == 1; }));
        state->tapDevice(0);
        // Waits for playback past 2 seconds before the sheet is closed.
        QVERIFY(TestEnv::waitFor([&] { return remote->playing() && remote->position() >= 2; }));
        state->close();
        // The file is sent through the relay's file route rather than by its path.
        QCOMPARE(remote->sending().via, CastSending::Via::RelayFile);
        // value(0) gives a default fetch if the renderer fetched nothing, and the status check
        // then fails.
        const FakeRenderer::MediaFetch fetch = renderer.mediaFetches().value(0);
        QCOMPARE(fetch.status, 200);
        // The relay serves the .mkv with the Matroska content type, which the strict renderer must
        // list in order to play it.
        QCOMPARE(fetch.contentType, QByteArray("video/x-matroska"));
        QVERIFY(fetch.url.path().endsWith(QLatin1String("/media.mkv")));
        QVERIFY(!fetch.url.toString().contains(QLatin1String("Majo")));  // the path stays here
        // The local player stays paused while the device plays.
        QVERIFY(player->property("paused").toBool());
        QCOMPARE(visibleNamed(window, QStringLiteral("castNotice")).size(), 0);
        QVERIFY(Screenshots::saveBothThemes(window, QStringLiteral("cast-bar-local-file")));

        click(window, visibleNamed(window, QStringLiteral("castStop")).first());
        QVERIFY(TestEnv::waitFor([&] { return !bar->isVisible(); }));
        QVERIFY(TestEnv::waitFor([&] { return !player->property("paused").toBool(); }));
        // As in the earlier case, the local player goes on from the device's position.
        QVERIFY(player->property("position").toDouble() >= 2);
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

// Instances are set up after the application object exists, before any case runs.
KETRA_TEST_MAIN(TestDlnaDialog, .afterApp = [] { Instances::init(); })

#include "test_dlna_dialog.moc"
