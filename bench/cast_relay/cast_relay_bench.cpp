// Times the tap on a device in the casting dialog to the relay's first request from the renderer
// (discovery done, as when the user sees the row), then the remux of the demo HLS and DASH
// streams into MPEG-TS as fast as a reader takes it (goal: 20x real time), and the remux's peak
// memory for a 30 s input beside a 20 min one (bounded: about the same).
#include "cast/cast_remote_state.h"
#include "cast/dlna_fragment_state.h"
#include "cast/dlna_device_list_model.h"
#include "cast/remux.h"
#include "core/app_config.h"
#include "support/fake_renderer.h"
#include "support/local_server.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
constexpr double kDemoSeconds = 30.0;
constexpr double kGoalSpeed = 20.0;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

// This process's peak resident memory, in MiB.
double peakRssMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Resets the peak so the next reading is of what follows.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Seconds to remux `input` with a reader that takes everything at once; bytes through.
std::pair<double, qint64> remuxOnce(const QString &input)
{
    QElapsedTimer clock;
    clock.start();
    RemuxJob job({input, RemuxFormat::MpegTs, 0});
    qint64 bytes = 0;
    const auto pipe = job.pipe();
    while (!(pipe->finished() && pipe->buffered() == 0)) {
        const QByteArray chunk = pipe->take(1 << 20);
        bytes += chunk.size();
        if (chunk.isEmpty())
            QThread::usleep(200);
    }
    return {clock.nsecsElapsed() / 1e9, pipe->failed() ? -1 : bytes};
}

double tapToFirstRequestMs(const QString &base)
{
    FakeRenderer::Options options;
    options.strict = true;
    FakeRenderer renderer(options);
    QJsonObject settings = TestEnv::settingsFor(base);
    settings.insert(QStringLiteral("dlnaSearchTargets"), QJsonArray{renderer.searchTarget()});
    settings.insert(QStringLiteral("dlnaMulticast"), false);
    AppConfig::set(settings);
    DlnaDevice::forgetSinkLists();
    CastRemoteState remote;
    DlnaFragmentState dialog;
    dialog.setRemote(&remote);
    dialog.setVideoUrl(base + QStringLiteral("/media/hls/index.m3u8"));
    dialog.setVideoType(QStringLiteral("hls"));
    dialog.setTitle(QStringLiteral("Episode 1"));
    dialog.init();
    if (!TestEnv::waitFor([&] { return dialog.devices()->rowCount() > 0; }, 20000))
        return -1;
    QElapsedTimer clock;
    clock.start();
    dialog.tapDevice(0);
    if (!TestEnv::waitFor([&] { return remote.relay() && remote.relay()->mediaRequests() > 0; }, 20000))
        return -1;
    const double ms = clock.nsecsElapsed() / 1e6;
    dialog.close();
    remote.release();
    return ms;
}
}

int main(int argc, char **argv)
{
    TestEnv::isolate();
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    ServicesProcess services;
    if (!services.isRunning()) {
        std::fprintf(stderr, "ketra-services did not start\n");
        return 1;
    }
    const QString base = services.baseUrl();

    QList<double> taps;
    for (int i = -1; i < runs; ++i) {
        const double ms = tapToFirstRequestMs(base);
        if (ms < 0) {
            std::fprintf(stderr, "the renderer never asked the relay\n");
            return 1;
        }
        if (i >= 0)
            taps << ms;
    }
    std::printf("tap to the renderer's first request: median %.1f ms (%lld runs)\n", median(taps), qlonglong(runs));

    int status = 0;
    for (const QString &path : {QStringLiteral("/media/hls/index.m3u8"), QStringLiteral("/media/dash/manifest.mpd")}) {
        QList<double> seconds;
        qint64 bytes = 0;
        for (int i = -1; i < runs; ++i) {
            const auto [s, b] = remuxOnce(base + path);
            if (b < 0) {
                std::fprintf(stderr, "remux of %s failed\n", qPrintable(path));
                return 1;
            }
            bytes = b;
            if (i >= 0)
                seconds << s;
        }
        const double speed = kDemoSeconds / median(seconds);
        std::printf("remux %s to MPEG-TS: median %.3f s for %.0f s of video (%.0fx real time, goal %.0fx), %.1f MiB\n",
                    qPrintable(path), median(seconds), kDemoSeconds, speed, kGoalSpeed, bytes / 1048576.0);
        if (speed < kGoalSpeed)
            status = 1;
    }

    // Memory: the same remux of 30 s and of 20 min (the demo MP4 forty times over).
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("long.ffconcat"));
    QFile concat(list);
    concat.open(QIODevice::WriteOnly);
    concat.write("ffconcat version 1.0\n");
    // Names beside the list: the concat demuxer refuses absolute paths by default.
    QFile::link(QStringLiteral(KETRA_DEMO_MEDIA_DIR "/media/demo.mp4"), dir.filePath(QStringLiteral("demo.mp4")));
    for (int i = 0; i < 40; ++i)
        concat.write("file 'demo.mp4'\n");
    concat.close();
    resetPeak();
    const double before = peakRssMiB();
    (void)remuxOnce(base + QStringLiteral("/media/hls/index.m3u8"));
    const double shortPeak = peakRssMiB();
    resetPeak();
    const auto [longSeconds, longBytes] = remuxOnce(list);
    const double longPeak = peakRssMiB();
    std::printf("remux peak memory: %.1f MiB before, %.1f MiB for 30 s, %.1f MiB for 20 min (%.1f MiB through, %.2f s); "
                "pipe bound %.1f MiB\n",
                before, shortPeak, longPeak, longBytes / 1048576.0, longSeconds, RemuxJob::defaultBound / 1048576.0);
    return status;
}
