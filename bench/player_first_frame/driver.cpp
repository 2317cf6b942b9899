// Starts ketra-services once, then runs the application's probe and the bare libmpv program
// alternately, N times each (7 unless given) after one uncounted warm-up run each, and prints the
// medians. Run under a display (make bench uses Xvfb).
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
double runOnce(const QString &program, const QStringList &arguments, const QString &cacheHome, QProcess &services)
{
    QProcess process;
    // Both programs share one cache home: Mesa's and Qt's compiled shaders stay warm between
    // runs, as on a machine that has shown video before.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    env.remove(QStringLiteral("MESA_SHADER_CACHE_DIR"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // The services log every request: their pipe is drained meanwhile, or they stall once it is full.
    QDeadlineTimer deadline(90000);
    while (!process.waitForFinished(50) && !deadline.hasExpired()) {
        services.waitForReadyRead(0);
        services.readAllStandardOutput();
    }
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("first-frame-ms "))
            return line.mid(15).toDouble();
    }
    std::fprintf(stderr, "%s ended (status %d) without a first frame\n", qPrintable(program), process.exitCode());
    return -1;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7;
    QProcess services;
    services.start(QStringLiteral(SERVICES_BIN), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                                                  QStringLiteral(DEMO_MEDIA_DIR)});
    QByteArray out;
    while (!out.contains('\n') && services.waitForReadyRead(10000))
        out += services.readAllStandardOutput();
    const qsizetype at = out.indexOf("listening on ");
    if (at < 0) {
        std::fprintf(stderr, "ketra-services did not start\n");
        return 1;
    }
    const QString base = QString::fromUtf8(out.mid(at + 13).split('\n').first().trimmed());
    const QString stream = base + QStringLiteral("/media/hls/index.m3u8");
    QTemporaryDir cacheHome;
    QList<double> route, bare;
    // The first run of each warms the shader caches and is not counted.
    for (int i = -1; i < runs; ++i) {
        const double r = runOnce(QStringLiteral(ROUTE_BIN), {base}, cacheHome.path(), services);
        const double b = runOnce(QStringLiteral(BARE_BIN), {stream}, cacheHome.path(), services);
        if (r < 0 || b < 0) {
            std::fprintf(stderr, "a run did not report its first frame\n");
            services.kill();
            return 1;
        }
        if (i >= 0) {
            route << r;
            bare << b;
        }
    }
    services.terminate();
    services.waitForFinished(5000);
    const double rm = median(route), bm = median(bare);
    std::printf("player first frame over %d runs (medians)\n", runs);
    std::printf("  player route to first frame %.1f ms, bare libmpv loadfile to first frame %.1f ms, ratio %.2f\n", rm, bm,
                rm / bm);
    return 0;
}
