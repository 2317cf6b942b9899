// Runs the app and the empty window alternately, N times each, and prints the medians of the
// time to the first frame and of the peak memory then; for the app also the time to the first
// frame that shows its home page, and the peak memory then. Run under a display (make bench uses
// Xvfb).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
struct Reading {
    double ms = -1;
    long kb = -1;
};

struct Sample {
    Reading frame;
    Reading page;
};

Reading readingOf(const QByteArray &line)
{
    const QList<QByteArray> parts = line.split(' ');
    return {parts.value(1).toDouble(), parts.value(2).toLong()};
}

Sample runOnce(const QString &program, const QStringList &arguments, const QString &home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    // Its own link socket: a ketra the user runs would otherwise take the start over.
    QDir().mkpath(home + QStringLiteral("/runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("KETRA_FIRST_FRAME_PROBE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.waitForFinished(60000);
    Sample sample;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("first-frame "))
            sample.frame = readingOf(line);
        else if (line.startsWith("first-page "))
            sample.page = readingOf(line);
    }
    return sample;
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
    QTemporaryDir home;
    const QString config = QStringLiteral(KETRA_SOURCE_DIR) + QStringLiteral("/config/demo.json");
    QList<double> appMs, appKb, pageMs, pageKb, emptyMs, emptyKb;
    for (int i = 0; i < runs; ++i) {
        const Sample a = runOnce(QStringLiteral(KETRA_APP_BIN), {QStringLiteral("--config"), config}, home.path());
        const Sample e = runOnce(QStringLiteral(EMPTY_WINDOW_BIN), {}, home.path());
        if (a.frame.ms < 0 || a.page.ms < 0 || e.frame.ms < 0) {
            std::fprintf(stderr, "a run did not report its first frame or page\n");
            return 1;
        }
        appMs << a.frame.ms;
        appKb << a.frame.kb;
        pageMs << a.page.ms;
        pageKb << a.page.kb;
        emptyMs << e.frame.ms;
        emptyKb << e.frame.kb;
    }
    const double am = median(appMs), em = median(emptyMs), ak = median(appKb), ek = median(emptyKb);
    const double pm = median(pageMs), pk = median(pageKb);
    std::printf("cold start over %d runs (medians)\n", runs);
    std::printf("  first frame: ketra %.1f ms, empty window %.1f ms, ratio %.2f\n", am, em, am / em);
    std::printf("  peak memory: ketra %.1f MB, empty window %.1f MB, ratio %.2f\n", ak / 1024, ek / 1024, ak / ek);
    std::printf("  first frame of the home page: %.1f ms (ratio %.2f), peak memory then %.1f MB (ratio %.2f)\n", pm,
                pm / em, pk / 1024, pk / ek);
    return 0;
}
