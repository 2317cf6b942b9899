/*
 * Parses the command line before the app starts. Help and version are printed and end the run with
 * status 0. A parse error ends it with status 2. Otherwise no status is returned and start-up goes
 * on. asksOnlyForText scans the raw argv without Qt, so it can run before an application object
 * exists.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {
const char *const kDescription =
    "Browse the anime catalogue and watch episodes.\n"
    "\n"
    "Links:\n"
    "  ketra://anime/player?id=ID   play the anime with AniList id ID\n"
    "  ketra://anime/detail?id=ID   show its details\n"
    "\n"
    "Settings: --config FILE, else $KETRA_CONFIG, else ~/.config/ketra/ketra.json,\n"
    "else the installed defaults in /usr/share/ketra/ketra.json.\n"
    "Project page: https://github.com/ketra-app/ketra";
}

bool asksOnlyForText(int argc, char **argv)
{
    // Exact matches only; a combined short option such as -hv is not seen here.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

std::optional<int> handleCommandLine(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    // Declared so the parser accepts it; its value is not read here.
    parser.addOption({QStringLiteral("config"), QStringLiteral("Read the settings from <file>."), QStringLiteral("file")});
    // Declared so the parser accepts it; the scan is not started from here.
    parser.addOption({QStringLiteral("scan-library"),
                      QStringLiteral("Scan the library folders without opening a window, match their series, and print "
                                     "one JSON object a file: path, title, season, episode, extra, mediaId, "
                                     "mediaEpisode, score, reason (null where unknown).")});
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("link"), QStringLiteral("A ketra:// link to open."), QStringLiteral("[link]"));
    // Unknown options or a missing value end the run with status 2 and the parser's message on
    // stderr.
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "ketra: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("ketra %s\n", qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    return std::nullopt;
}
