// A cast run by hand against a real renderer (in a private network namespace): unicast search of
// one target, the demo's HLS, DASH and MP4 of one episode as candidates, then the remote control
// as the bar drives it: polls, another stream when the device stands still, pause, seek, stop.
// Prints what happens, one line a step.
#include "cast/cast_remote_state.h"
#include "cast/device_manager.h"
#include "cast/dlna_manager.h"
#include "core/app_config.h"
#include "support/test_env.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QTimer>
#include <cstdio>

namespace {
// Flushes after each line so progress shows at once even when stdout is piped.
void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The condition never holds, so the wait always lasts the full ms while events keep being
// processed.
void waitMs(int ms)
{
    TestEnv::waitFor([] { return false; }, ms);
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("target"), QStringLiteral("Renderer's SSDP address:port."), QStringLiteral("a:p")});
    parser.addOption({QStringLiteral("media"), QStringLiteral("Base of the demo media."), QStringLiteral("url")});
    parser.process(app);

    QJsonObject settings = TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:1"));
    // The only search target is the --target value and multicast is off, so discovery asks just
    // that address.
    settings.insert(QStringLiteral("dlnaSearchTargets"), QJsonArray{parser.value(QStringLiteral("target"))});
    settings.insert(QStringLiteral("dlnaMulticast"), false);
    AppConfig::set(settings);

    DlnaManager manager;
    TestEnv::run(manager.start());
    // Gives up after 8 s with exit code 1 when no device has been listed.
    if (!TestEnv::waitFor([&] { return !manager.deviceManager()->deviceList().isEmpty(); }, 8000)) {
        say(QStringLiteral("no device answered"));
        return 1;
    }
    const DeviceMap devices = manager.deviceManager()->deviceList();
    // When several devices answered, the one with the first key is taken; discovery is stopped
    // once it is chosen.
    const DlnaDevicePtr device = devices.value(devices.keys().first());
    manager.stop();
    say(QStringLiteral("found %1 at %2").arg(device->friendlyName(), device->baseAddress()));

    const QString media = parser.value(QStringLiteral("media"));
    // Three candidates from the --media base, listed HLS, DASH and MP4, each with its type label;
    // castStream yields either a CastResult or an error string.
    const QList<CastCandidate> candidates{{media + QStringLiteral("/media/hls/index.m3u8"), QStringLiteral("hls")},
                                          {media + QStringLiteral("/media/dash/manifest.mpd"), QStringLiteral("dash")},
                                          {media + QStringLiteral("/media/demo.mp4"), QStringLiteral("mp4")}};
    const auto sent = TestEnv::run(castStream(device, candidates, QStringLiteral("Episode 1")));
    if (const auto *error = std::get_if<QString>(&sent)) {
        say(QStringLiteral("cast failed: ") + *error);
        return 1;
    }
    CastRemoteState remote;
    remote.begin(device, candidates, std::get<CastResult>(sent), QStringLiteral("Episode 1"));
    QObject::connect(&remote, &CastRemoteState::statusChanged, [&] {
        say(QStringLiteral("  %1 %2/%3 s %4").arg(remote.transportState()).arg(remote.position()).arg(remote.duration())
                .arg(remote.notice()));
    });
    say(QStringLiteral("sent ") + remote.sentType());
    // Waits up to 14 s for the remote to stall or end; only a stall leads to castAnother.
    if (TestEnv::waitFor([&] { return remote.stalled() || !remote.active(); }, 14000) && remote.stalled()) {
        say(QStringLiteral("stalled: casting another stream"));
        remote.castAnother();
        // Waits up to 5 s for the sent type to move off DASH, and prints the type whatever the
        // outcome.
        TestEnv::waitFor([&] { return remote.sentType() != QLatin1String("application/dash+xml"); }, 5000);
        say(QStringLiteral("sent ") + remote.sentType());
    }
    waitMs(5000);
    say(QStringLiteral("pause"));
    // The first togglePlay pauses; after the seek to 20 s the second one resumes.
    remote.togglePlay();
    waitMs(2500);
    say(QStringLiteral("seek to 20 s, play"));
    remote.seek(20);
    waitMs(500);
    remote.togglePlay();
    waitMs(3000);
    say(QStringLiteral("stop"));
    remote.stop();
    // The exit code is 0 even if the remote stays active; the last line tells which happened.
    TestEnv::waitFor([&] { return !remote.active(); }, 5000);
    say(remote.active() ? QStringLiteral("still active") : QStringLiteral("ended"));
    return 0;
}
