// Starts ketra-services once, then runs the application's probe, the bare libmpv program and the
// bare client (the same service requests for the record the probe tapped, then the stream)
// alternately, N times each (7 unless given) after one uncounted warm-up run each, and prints the
// medians. Run under a display (make bench uses Xvfb).
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
/// The lines "name value" a probe printed.
using Report = QHash<QByteArray, QByteArray>;

Report runOnce(const QString &program, const QStringList &arguments, const QString &cacheHome, QProcess &services)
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
    Report report;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            report.insert(line.left(space), line.mid(space + 1));
    }
    if (!report.contains("first-frame-ms"))
        std::fprintf(stderr, "%s ended (status %d) without a first frame\n", qPrintable(program), process.exitCode());
    return report;
}

double ms(const Report &report, const char *name)
{
    return report.contains(name) ? report.value(name).toDouble() : -1;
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
    QList<double> route, bare, client, routeLoad, clientLoad, overhead, page;
    // The first run of each warms the shader caches and is not counted.
    for (int i = -1; i < runs; ++i) {
        const Report r = runOnce(QStringLiteral(ROUTE_BIN), {base}, cacheHome.path(), services);
        const Report b = runOnce(QStringLiteral(BARE_BIN), {stream}, cacheHome.path(), services);
        const Report c = runOnce(QStringLiteral(BARE_BIN), {QStringLiteral("--services"), base, QString::fromUtf8(r.value("tapped-record"))},
                                 cacheHome.path(), services);
        if (ms(r, "first-frame-ms") < 0 || ms(b, "first-frame-ms") < 0 || ms(c, "first-frame-ms") < 0 || ms(r, "loadfile-ms") < 0) {
            std::fprintf(stderr, "a run did not report its first frame\n");
            services.kill();
            return 1;
        }
        if (i >= 0) {
            route << ms(r, "first-frame-ms");
            bare << ms(b, "first-frame-ms");
            client << ms(c, "first-frame-ms");
            routeLoad << ms(r, "loadfile-ms");
            page << ms(r, "page-ms");
            clientLoad << ms(c, "loadfile-ms");
            // What the application adds before loadfile to the requests themselves.
            overhead << ms(r, "loadfile-ms") - ms(c, "loadfile-ms");
        }
    }
    services.terminate();
    services.waitForFinished(5000);
    const double rm = median(route), bm = median(bare), cm = median(client);
    std::printf("player first frame over %d runs (medians)\n", runs);
    std::printf("  player route to first frame %.1f ms, bare libmpv loadfile to first frame %.1f ms, ratio %.2f\n", rm, bm,
                rm / bm);
    std::printf("  bare client (same requests, then loadfile) to first frame %.1f ms, ratio %.2f (goal <= 1.3)\n", cm, rm / cm);
    std::printf("  tap to loadfile %.1f ms, the bare client's requests %.1f ms, the application's own part %.1f ms (goal <= 50)\n",
                median(routeLoad), median(clientLoad), median(overhead));
    std::printf("  of which building the page within the tap %.1f ms\n", median(page));
    return 0;
}
