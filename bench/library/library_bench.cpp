// Parses a spread of release names for a fixed time, then makes 10,000 empty video files with
// release names in 500 folders and times a cold scan (walk, parse, store) and a rescan with
// nothing changed, each against its goal.
#include "library/folder_scan.h"
#include "library/library_store.h"
#include "library/release_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
// 500 folders of 20 files make the 10,000 files named in the cold-scan report.
constexpr int kFolders = 500;
constexpr int kFilesPerFolder = 20;
// The parse goal is in names per second. The two scan goals are for the median time of a round, in
// milliseconds.
constexpr double kParseGoal = 100000;
constexpr double kColdGoalMs = 2000;
constexpr double kRescanGoalMs = 300;
constexpr int kRounds = 5;

// 25 words. `title` picks three of them by index.
const char *const kWords[] = {"Harbor", "Paper", "Cranes", "Clockwork", "Lantern", "Seventh", "Orbit", "Diaries",
                              "Glass", "Garden", "Academy", "Salt", "Flats", "Night", "Market", "Copper", "Fox",
                              "Iron", "Meadow", "Willow", "Street", "Bakery", "Moonlit", "Pantry", "Whale"};
const char *const kGroups[] = {"Lanternfish", "Mossy Subs", "Kite", "Tidepool", "Orchid", "Bento"};

// Uses `series % 25`, `(series / 25) % 25` and `(series / 7 + 3) % 25`. Series 30 gives 5, 1 and
// 7: "Seventh Paper Diaries". Below 625 the first two indices never repeat as a pair, so the 500
// folder titles are all different.
QString title(int series)
{
    const int n = int(std::size(kWords));
    return QStringLiteral("%1 %2 %3").arg(kWords[series % n], kWords[(series / n) % n], kWords[(series / 7 + 3) % n]);
}

// One of several usual release styles.
QString releaseName(int series, int episode)
{
    // The group cycles through the six names by series.
    const QString group = kGroups[series % std::size(kGroups)];
    const QString name = title(series);
    // The style depends on `(series + episode) % 10`, so each folder's 20 episodes pass through
    // every style twice. A remainder of 4 falls to the default 480p .avi form. For example, series
    // 3 with episode 7 gives 0, the first style.
    switch ((series + episode) % 10) {
    case 0:
        // Appends an eight-digit hex tag that differs per episode.
        return QStringLiteral("[%1] %2 - %3 [1080p][%4].mkv").arg(group, name).arg(episode, 2, 10, QLatin1Char('0')).arg(0xA1B2C300 + episode, 8, 16);
    case 1:
        return QStringLiteral("[%1] %2 S2 - %3v2 (720p).mp4").arg(group, name).arg(episode, 2, 10, QLatin1Char('0'));
    case 2:
        return QString(name).replace(u' ', u'.') + QStringLiteral(".S01E%1.1080p.WEB.H264-NOVA.mkv").arg(episode, 2, 10, QLatin1Char('0'));
    case 3:
        return QStringLiteral("%1 (2021) Ep %2 [BD 1920x1080 HEVC FLAC].mkv").arg(name).arg(episode);
    case 5:
        return QString(name).replace(u' ', u'_') + QStringLiteral("_Ep%1_The_Pier_[720p]_-_KAZE.mkv").arg(episode, 2, 10, QLatin1Char('0'));
    case 6:
        // Uses non-ASCII brackets and a full-width parenthesis, with an episode number that is not
        // zero-padded.
        return QStringLiteral("\u3010%1\u3011\u2605\u3010%2\u3011[%3\uFF08END\uFF09].mp4").arg(group, name).arg(episode);
    case 7:
        return QStringLiteral("%1 - 1x%2 - The Pier [%3].mkv").arg(name).arg(episode, 2, 10, QLatin1Char('0')).arg(group);
    case 8:
        return QStringLiteral("%1 [%2 of 24] (DVD).mkv").arg(name).arg(episode, 2, 10, QLatin1Char('0'));
    case 9:
        return QStringLiteral("[%1][%2][%3][GB][1080P].mp4").arg(group, name).arg(episode, 2, 10, QLatin1Char('0'));
    default:
        return QStringLiteral("[%1]_%2_-_%3_[480p].avi").arg(group, QString(name).replace(u' ', u'_')).arg(episode, 2, 10, QLatin1Char('0'));
    }
}

// 5,000 names over series 0 to 416, with episodes 1 to 12.
double parseRate()
{
    QStringList names;
    for (int i = 0; i < 5000; ++i)
        names.append(releaseName(i / 12, i % 12 + 1));
    QElapsedTimer timer;
    timer.start();
    qint64 parsed = 0;
    int episodes = 0;
    // Only whole passes over the names are timed, so the run ends just past 2 s. The rate uses the
    // real elapsed time: 60 passes (300,000 names) in 2,010 ms give about 149,000 names/s.
    while (timer.elapsed() < 2000) {
        for (const QString &name : std::as_const(names))
            episodes += parseReleaseName(name).episode ? 1 : 0;
        parsed += names.size();
    }
    if (episodes != parsed)
        std::printf("warning: %lld names without an episode\n", static_cast<long long>(parsed - episodes));
    return double(parsed) * 1000.0 / double(timer.elapsed());
}

void makeLibrary(const QString &root)
{
    for (int folder = 0; folder < kFolders; ++folder) {
        // Each folder is named "<title> (<year>)", with the year 2000 + folder % 24.
        const QString dir = root + u'/' + title(folder) + QStringLiteral(" (%1)").arg(2000 + folder % 24);
        QDir().mkpath(dir);
        for (int episode = 1; episode <= kFilesPerFolder; ++episode)
            QFile(dir + u'/' + releaseName(folder, episode)).open(QIODevice::WriteOnly);
    }
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// `higherIsBetter` sets the direction of the comparison: a rate must reach its goal, a time must
// stay under it.
void report(const char *what, double value, const char *unit, double goal, bool higherIsBetter)
{
    const bool met = higherIsBetter ? value >= goal : value <= goal;
    std::printf("%-34s %10.1f %-8s goal %s %.0f  %s\n", what, value, unit, higherIsBetter ? ">=" : "<=", goal,
                met ? "met" : "MISSED");
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    report("release names parsed", parseRate(), "names/s", kParseGoal, true);

    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("library"));
    makeLibrary(root);
    QList<double> cold;
    QList<double> rescans;
    for (int round = 0; round < kRounds; ++round) {
        // A new store file each round means the first scan runs against no stamps, so every file
        // counts as changed.
        const QString storePath = dir.filePath(QStringLiteral("store-%1.sqlite").arg(round));
        std::atomic_bool cancel{false};
        std::atomic_int progress{0};
        // The cold time includes opening the store, the scan and applying its result.
        QElapsedTimer timer;
        timer.start();
        auto store = LibraryStore::open(storePath);
        // `cancel` is never set, so the scan always runs to the end.
        const FolderScan first = scanFolders({root}, store->stamps(), cancel, progress);
        store->apply({root}, first);
        cold.append(double(timer.nsecsElapsed()) / 1e6);
        if (first.files.size() != kFolders * kFilesPerFolder || first.changed.size() != first.files.size())
            std::printf("warning: the cold scan found %lld files\n", static_cast<long long>(first.files.size()));

        // The rescan compares against the stamps just applied and should find no changes.
        timer.restart();
        const FolderScan again = scanFolders({root}, store->stamps(), cancel, progress);
        store->apply({root}, again);
        rescans.append(double(timer.nsecsElapsed()) / 1e6);
        if (!again.changed.isEmpty())
            std::printf("warning: the rescan saw %lld changes\n", static_cast<long long>(again.changed.size()));
    }
    report("cold scan of 10,000 files (median)", median(cold), "ms", kColdGoalMs, false);
    report("unchanged rescan (median)", median(rescans), "ms", kRescanGoalMs, false);
    return 0;
}
