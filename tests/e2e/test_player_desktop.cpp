/*
 * End-to-end tests of the player's desktop integration, run against a private dbus-daemon.
 * initTestCase checks that the bus is up, installs a log handler that counts screensaver messages,
 * and starts the media services and a local API server that the headless player reads from. init
 * gives each case fresh preferences. Each case then builds an MprisBridge or a
 * ScreenSaverInhibitor around a player page and drives it from outside the process. It uses
 * playerctl, raw D-Bus calls on a separate client connection, or a FakeScreenSaver registered on
 * the same bus, and polls the player and the recorded calls until the expected state appears.
 */
#include <cstdlib>
#include "core/instances.h"
#include "core/preferences.h"
#include "playback/mpris_bridge.h"
#include "playback/player_page_state.h"
#include "playback/screensaver_inhibitor.h"
#include "support/headless_player.h"
#include "support/local_server.h"
#include "support/session_bus.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The player on the desktop's session bus: MPRIS driven by playerctl and by plain D-Bus calls,
// and the screensaver held off through a ScreenSaver service the test puts on its private bus.

namespace {
// Bus name the bridge must own; its suffix matches the --player=ketra filter given to playerctl.
const QString kMpris = QStringLiteral("org.mpris.MediaPlayer2.ketra");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

/// A connection of its own to the private bus: calls go through dbus-daemon, not a shortcut
/// inside the process.
QDBusConnection client()
{
    // Qt reuses a named connection, so every call after the first gets the same "test-client"
    // connection; cleanupTestCase drops it by that name.
    return QDBusConnection::connectToBus(PrivateSessionBus::current()->address(), QStringLiteral("test-client"));
}

/// Calls `method` on `path` of `service` from the client connection while the event loop runs.
QDBusMessage call(const QString &service, const QString &path, const QString &interface, const QString &method, const QVariantList &args = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    // The call is asynchronous because the bridge answers from this same thread: a blocking call
    // would stop the event loop that has to dispatch the request to the bridge.
    QDBusPendingCall pending = client().asyncCall(message);
    TestEnv::waitFor([&] { return pending.isFinished(); }, 10000);
    return pending.reply();
}

QVariant mprisProperty(const QString &interface, const QString &name)
{
    const QDBusMessage reply = call(kMpris, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    // Properties.Get answers one value wrapped in a QDBusVariant; a reply with no arguments gives
    // an invalid QVariant, which reads as false or 0 in the comparisons below.
    return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first().value<QDBusVariant>().variant();
}

/// Runs playerctl for the ketra player; answers its standard output, trimmed.
QString playerctl(const QStringList &args)
{
    QProcess process;
    // The player filter keeps playerctl off any other MPRIS player that happens to be on the bus.
    process.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=ketra")} + args);
    // If playerctl cannot start, the process is at once NotRunning, so the wait ends and the
    // answer is an empty string.
    TestEnv::waitFor([&] { return process.state() == QProcess::NotRunning; }, 10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A function-local static, so the free-function log handler and the test cases share one counter;
// the test that uses it resets it first.
int &screenSaverLogLines()
{
    static int count = 0;
    return count;
}

QtMessageHandler previousHandler = nullptr;

// The match is case-sensitive, so only messages with lowercase "screensaver" are counted; every
// message is still passed on to the earlier handler.
void countLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("screensaver")))
        ++screenSaverLogLines();
    if (previousHandler)
        previousHandler(type, context, message);
}
}

/// The desktop's screensaver as the test sees it: what was asked of it.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // Each request is recorded as readable text in arrival order, so a test can compare whole
    // sequences.
    QStringList calls;
    // Cookies start at 40 and rise by one per Inhibit, so the test expects 40, 41 and 42 in turn.
    uint next = 40;

public slots:
    // Exported as a D-Bus method through ExportAllSlots; the cookie returned is the one the
    // inhibitor must later hand back to UnInhibit.
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls.append(QStringLiteral("Inhibit %1 %2 -> %3").arg(application, reason).arg(next));
        return next++;
    }
    void UnInhibit(uint cookie) { calls.append(QStringLiteral("UnInhibit %1").arg(cookie)); }
};

// The services and server are built once for the whole run, while preferences are rebuilt before
// every case.
class TestPlayerDesktop : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServicesProcess> m_media;
    std::unique_ptr<LocalServer> m_api;
    // Holds the preferences file; the directory is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_prefs;

    static std::unique_ptr<PlayerPageState> open(int pos) { return HeadlessPlayer::open(pos); }
    static bool playingEpisode(PlayerPageState &state, int number) { return HeadlessPlayer::playingEpisode(state, number, true); }

private slots:
    void initTestCase()
    {
        // Stops at once when no private dbus-daemon is running, because every case talks to it.
        QVERIFY2(PrivateSessionBus::current() && PrivateSessionBus::current()->isRunning(), "no private session bus (dbus-daemon)");
        // Installed before any service starts, so their screensaver messages are counted too.
        previousHandler = qInstallMessageHandler(countLog);
        m_media = std::make_unique<ServicesProcess>();
        QVERIFY(m_media->isRunning());
        m_api = std::make_unique<LocalServer>();
        HeadlessPlayer::serve(*m_api, m_media->baseUrl(), 3);
    }

    // Each case starts without history: every one opens episode 1.
    void init()
    {
        // Replacing the preferences file drops any watch history, so open(1) starts on episode 1
        // in every case.
        HeadlessPlayer::freshPreferences(m_prefs, m_dir.filePath(QStringLiteral("prefs.json")));
    }

    void cleanupTestCase()
    {
        // Clears the preferences held by Instances before the test object and its members are
        // destroyed.
        Instances::setPreferences(nullptr);
        QDBusConnection::disconnectFromBus(QStringLiteral("test-client"));
    }

    void rootInterfaceNamesTheApp()
    {
        MprisBridge bridge;
        QVERIFY(bridge.registered());
        const QDBusMessage reply = call(kMpris, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
                                        {QStringLiteral("org.mpris.MediaPlayer2")});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // GetAll answers a{sv}; qdbus_cast unpacks that into a QVariantMap keyed by property name.
        const QVariantMap root = qdbus_cast<QVariantMap>(reply.arguments().first());
        QCOMPARE(root.value(QStringLiteral("Identity")).toString(), QStringLiteral("ketra"));
        QCOMPARE(root.value(QStringLiteral("DesktopEntry")).toString(), QStringLiteral("ketra"));
        QCOMPARE(root.value(QStringLiteral("CanQuit")).toBool(), true);
        QCOMPARE(root.value(QStringLiteral("CanRaise")).toBool(), true);
        QCOMPARE(root.value(QStringLiteral("HasTrackList")).toBool(), false);
        // The spy is attached before Raise is sent, so a signal emitted while the call is handled
        // is still caught.
        QSignalSpy raised(&bridge, &MprisBridge::raiseRequested);
        QCOMPARE(call(kMpris, kPath, QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(raised.count(), 1);
        // Without a player page nothing plays.
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"));
    }

    void playerctlDrivesThePlayer()
    {
        const auto state = open(1);
        MprisBridge bridge;
        bridge.setController(state.get());
        QVERIFY(playingEpisode(*state, 1));
        // The status reaches the bus after playback starts, so it is polled rather than read once.
        QVERIFY(TestEnv::waitFor([] { return playerctl({QStringLiteral("status")}) == QStringLiteral("Playing"); }));
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}), QStringLiteral("Kaguya demo - Episode 1"));
        // playerctl quotes object paths.
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:trackid")}).remove(u'\''), QStringLiteral("/io/github/ketra/episode/1"));
        // An HLS stream's length is refined as segments arrive: the two reads may differ by a frame.
        const qlonglong length = playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}).toLongLong();
        // mpris:length is in microseconds and duration() in seconds: a 60 s episode gives
        // 60,000,000, and a tolerance of 100,000 is 0.1 s.
        QVERIFY(std::abs(length - qlonglong(state->player()->duration() * 1e6)) < 100000);

        // playerctl returns once the call is sent, and the player applies the change later, so
        // each command is followed by a wait.
        playerctl({QStringLiteral("pause")});
        QVERIFY(TestEnv::waitFor([&] { return state->player()->paused(); }));
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
        // play-pause toggles: from paused it plays, and the next toggle pauses again.
        playerctl({QStringLiteral("play-pause")});
        QVERIFY(TestEnv::waitFor([&] { return !state->player()->paused(); }));
        playerctl({QStringLiteral("play-pause")});
        QVERIFY(TestEnv::waitFor([&] { return state->player()->paused(); }));
        playerctl({QStringLiteral("play")});
        QVERIFY(TestEnv::waitFor([&] { return !state->player()->paused(); }));

        // SetPosition with the current track id, then a relative Seek.
        playerctl({QStringLiteral("position"), QStringLiteral("20")});
        // playerctl sends position 20 as SetPosition to 20 s; the 2 s window allows for playback
        // moving on before the check.
        QVERIFY(TestEnv::waitFor([&] { return state->player()->position() >= 20 && state->player()->position() < 22; }));
        // "10-" is a relative Seek of -10 s: from about 20 s the player lands near 10, with up to
        // 3 s of drift allowed.
        playerctl({QStringLiteral("position"), QStringLiteral("10-")});
        QVERIFY(TestEnv::waitFor([&] { return state->player()->position() >= 10 && state->player()->position() < 13; }));
        QVERIFY(std::abs(playerctl({QStringLiteral("position")}).toDouble() - state->player()->position()) < 1.5);

        playerctl({QStringLiteral("volume"), QStringLiteral("0.3")});
        // MPRIS volume runs from 0 to 1 while the player's runs from 0 to 100, so 0.3 must come
        // out as 30.
        QVERIFY(TestEnv::waitFor([&] { return std::abs(state->player()->volume() - 30) < 0.01; }));
        QCOMPARE(playerctl({QStringLiteral("volume")}).toDouble(), 0.3);

        playerctl({QStringLiteral("next")});
        QVERIFY(playingEpisode(*state, 2));
        QVERIFY(TestEnv::waitFor([] { return playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}) == QStringLiteral("Kaguya demo - Episode 2"); }));
        QCOMPARE(mprisProperty(kPlayer, QStringLiteral("CanGoPrevious")).toBool(), true);
        playerctl({QStringLiteral("previous")});
        QVERIFY(playingEpisode(*state, 1));
        // Back on episode 1 there is no previous episode, while a next one is still offered.
        QCOMPARE(mprisProperty(kPlayer, QStringLiteral("CanGoPrevious")).toBool(), false);
        QCOMPARE(mprisProperty(kPlayer, QStringLiteral("CanGoNext")).toBool(), true);

        playerctl({QStringLiteral("stop")});
        // Stop must leave the player paused and back near the start, not merely paused.
        QVERIFY(TestEnv::waitFor([&] { return state->player()->paused() && state->player()->position() < 0.5; }));
    }

    void plainCallsSetRateAndAreRefusedAnAddress()
    {
        const auto state = open(1);
        MprisBridge bridge;
        bridge.setController(state.get());
        QVERIFY(playingEpisode(*state, 1));
        // Properties.Set takes its value as type v, so the rate is wrapped in a QDBusVariant.
        const QDBusMessage set = call(kMpris, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                                      {kPlayer, QStringLiteral("Rate"), QVariant::fromValue(QDBusVariant(1.5))});
        QCOMPARE(set.type(), QDBusMessage::ReplyMessage);
        QVERIFY(TestEnv::waitFor([&] { return state->player()->speed() == 1.5; }));
        QVERIFY(TestEnv::waitFor([] { return mprisProperty(kPlayer, QStringLiteral("Rate")).toDouble() == 1.5; }));
        // The advertised rate range is 0.25 to 2.0.
        QCOMPARE(mprisProperty(kPlayer, QStringLiteral("MinimumRate")).toDouble(), 0.25);
        QCOMPARE(mprisProperty(kPlayer, QStringLiteral("MaximumRate")).toDouble(), 2.0);
        // Position is in microseconds; dividing by 1e6 gives seconds to compare with the player.
        const qlonglong position = mprisProperty(kPlayer, QStringLiteral("Position")).toLongLong();
        QVERIFY(std::abs(double(position) / 1e6 - state->player()->position()) < 1.5);

        const QDBusMessage refused = call(kMpris, kPath, kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("file:///etc/passwd")});
        QCOMPARE(refused.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
        // Besides the NotSupported error, the player must not have loaded the given address.
        QVERIFY(!state->player()->url().startsWith(QLatin1String("file:")));

        // A position for another track is ignored.
        call(kMpris, kPath, kPlayer, QStringLiteral("SetPosition"),
             {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/io/github/ketra/episode/2"))), qlonglong(25e6)});
        // A refused request gives nothing to poll for, so a fixed wait lets any wrongly applied
        // seek to 25 s show before the check.
        QTest::qWait(300);
        QVERIFY(state->player()->position() < 20);
    }

    void changesAreAnnouncedWithPropertiesChanged()
    {
        const auto state = open(1);
        MprisBridge bridge;
        bridge.setController(state.get());
        QVERIFY(playingEpisode(*state, 1));
        QDBusConnection connection = client();
        QVERIFY(connection.connect(kMpris, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                                   this, SLOT(onPropertiesChanged(QString, QVariantMap, QStringList))));
        // Cleared just before the pause, so only changes caused by the pause can satisfy the
        // check.
        m_changes.clear();
        state->player()->setPaused(true);
        QVERIFY(TestEnv::waitFor([&] {
            for (const QVariantMap &change : std::as_const(m_changes)) {
                if (change.value(QStringLiteral("PlaybackStatus")).toString() == QStringLiteral("Paused"))
                    return true;
            }
            return false;
        }));
        m_changes.clear();
        state->follower()->playNext();
        QVERIFY(playingEpisode(*state, 2));
        QVERIFY(TestEnv::waitFor([&] {
            for (const QVariantMap &change : std::as_const(m_changes)) {
                const QVariantMap metadata = qdbus_cast<QVariantMap>(change.value(QStringLiteral("Metadata")));
                // The title and CanGoPrevious must arrive in the same PropertiesChanged map for
                // the check to pass.
                if (metadata.value(QStringLiteral("xesam:title")).toString() == QStringLiteral("Kaguya demo - Episode 2")
                    && change.value(QStringLiteral("CanGoPrevious")).toBool())
                    return true;
            }
            return false;
        }));
        // Disconnected so that later cases' signals do not feed m_changes through the still-open
        // client connection.
        connection.disconnect(kMpris, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                              this, SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    }

    void screensaverIsHeldOffWhilePlaying()
    {
        FakeScreenSaver saver;
        // A connection of its own, so the inhibitor's calls reach the fake through dbus-daemon
        // like calls to a real screensaver.
        QDBusConnection service = QDBusConnection::connectToBus(PrivateSessionBus::current()->address(), QStringLiteral("screensaver"));
        // The object is exported before the name is claimed, so no call can reach the name before
        // something exists to answer it.
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        {
            // State and inhibitor live in this block; leaving it while playing is what produces
            // the final UnInhibit.
            auto state = open(1);
            ScreenSaverInhibitor inhibitor;
            // Each stateChanged hands the inhibitor the page's current player, which also covers
            // the first one loaded.
            QObject::connect(state.get(), &PlayerPageState::stateChanged, &inhibitor, [&] { inhibitor.setPlayer(state->player()); });
            QVERIFY(playingEpisode(*state, 1));
            QVERIFY(TestEnv::waitFor([&] { return inhibitor.inhibited(); }));
            QCOMPARE(saver.calls, QStringList{QStringLiteral("Inhibit ketra Playing a video -> 40")});
            // Pause and play again: a new cookie.
            state->player()->setPaused(true);
            QVERIFY(TestEnv::waitFor([&] { return saver.calls.size() == 2; }));
            QCOMPARE(saver.calls.last(), QStringLiteral("UnInhibit 40"));
            QVERIFY(!inhibitor.inhibited());
            state->player()->setPaused(false);
            QVERIFY(TestEnv::waitFor([&] { return inhibitor.inhibited(); }));
            QCOMPARE(saver.calls.last(), QStringLiteral("Inhibit ketra Playing a video -> 41"));
            // The end of the stream lets the screensaver come back.
            state->player()->seekTo(state->player()->duration() - 0.5);
            // Seeking to 0.5 s before the end lets the stream finish, which must release cookie
            // 41; reaching the end can take a while, hence 20 s.
            QVERIFY(TestEnv::waitFor([&] { return saver.calls.size() == 4; }, 20000));
            QCOMPARE(saver.calls.last(), QStringLiteral("UnInhibit 41"));
            // Seeking back and unpausing restarts playback, which takes a new cookie, 42.
            state->player()->seekTo(2);
            state->player()->setPaused(false);
            QVERIFY(TestEnv::waitFor([&] { return inhibitor.inhibited(); }));
            QCOMPARE(saver.calls.last(), QStringLiteral("Inhibit ketra Playing a video -> 42"));
        }
        // Closing the page while playing.
        QVERIFY(TestEnv::waitFor([&] { return saver.calls.size() == 6; }));
        QCOMPARE(saver.calls.last(), QStringLiteral("UnInhibit 42"));
        // The name and object are removed so the next case finds no screensaver on the bus.
        service.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        service.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        QDBusConnection::disconnectFromBus(QStringLiteral("screensaver"));
    }

    void withoutAScreensaverOneLogLine()
    {
        // Reset because earlier cases may already have logged screensaver lines.
        screenSaverLogLines() = 0;
        const auto state = open(1);
        ScreenSaverInhibitor inhibitor;
        QObject::connect(state.get(), &PlayerPageState::stateChanged, &inhibitor, [&] { inhibitor.setPlayer(state->player()); });
        QVERIFY(playingEpisode(*state, 1));
        // The first failed Inhibit must log exactly one line.
        QVERIFY(TestEnv::waitFor([&] { return screenSaverLogLines() == 1; }));
        // Four pause changes, each of which could try the absent service again; the count must
        // still be one at the end.
        for (bool paused : {true, false, true, false}) {
            state->player()->setPaused(paused);
            QVERIFY(TestEnv::waitFor([&] { return state->player()->paused() == paused; }));
        }
        // A call of the test's own to the absent screensaver, on the same connection after the
        // inhibitor's last: the bus answers in order, so theirs have all been handled by then.
        QDBusPendingCallWatcher last(QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"))));
        QSignalSpy answered(&last, &QDBusPendingCallWatcher::finished);
        QVERIFY(answered.wait());
        // The call must fail, which shows there is no screensaver behind the name.
        QVERIFY(last.isError());
        QCOMPARE(screenSaverLogLines(), 1);
        QVERIFY(!inhibitor.inhibited());
    }

public slots:
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        // Only Player interface changes are kept; changes to the root interface are dropped.
        if (interface == kPlayer)
            m_changes.append(changed);
    }

private:
    // Filled by onPropertiesChanged and cleared by the test before each change it checks.
    QList<QVariantMap> m_changes;
};

KETRA_TEST_MAIN(TestPlayerDesktop, .sessionBus = true)

#include "test_player_desktop.moc"
