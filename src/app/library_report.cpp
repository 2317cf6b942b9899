/*
 * Runs the --scan-library mode. It loads the settings, opens the catalogue and library store,
 * scans the configured folders and prints one JSON line per file. runLibraryReport blocks in a
 * local event loop until the library emits settled. Then printReport sorts the stored files by
 * path and looks up each one's series match by seriesKey.
 */
#include "app/library_report.h"
#include "catalogue/catalogue_startup.h"
#include "catalogue/graphql_client.h"
#include "core/app_config.h"
#include "core/instances.h"
#include "library/library.h"
#include "library/library_folders.h"
#include "library/media_place.h"
#include "library/series_key.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace {
using Field = std::pair<const char *, QJsonValue>;

QJsonValue numberOrNull(const std::optional<double> &value)
{
    // An absent number becomes JSON null rather than 0.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue textOrNull(const QString &text)
{
    // An empty text becomes JSON null rather than "".
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// The fields in the order a reader expects them, which QJsonObject (sorted by key) would not keep.
QByteArray jsonLine(const QList<Field> &fields)
{
    QByteArray line = "{";
    for (const auto &[key, value] : fields) {
        if (line.size() > 1)
            line += ',';
        // QJsonDocument writes only arrays and objects, so the value is wrapped in a one-element
        // array and the brackets are cut off. For example, [3.5] becomes 3.5, and a string keeps
        // its quotes and escapes.
        const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        line += '"' + QByteArray(key) + "\":" + text.mid(1, text.size() - 2);
    }
    return line + "}\n";
}

// Where a file plays in the catalogue: continuous numbering runs on into the match's sequels.
MediaPlace placeOfFile(const LibraryFile &file, const std::optional<SeriesMatch> &match)
{
    // No match, or a match without a media id, gives an empty place.
    if (!match || !match->mediaId)
        return {};
    // Extras keep the media id but get no episode number.
    if (!file.name.extra.isEmpty())
        return {match->mediaId, std::nullopt};
    return placeOf(*match, file.name);
}

QByteArray reportLine(const LibraryFile &file, const std::optional<SeriesMatch> &match)
{
    const ReleaseName &name = file.name;
    const MediaPlace place = placeOfFile(file, match);
    return jsonLine({
        {"path", file.path},
        {"title", textOrNull(name.title)},
        {"season", name.season ? QJsonValue(name.season) : QJsonValue(QJsonValue::Null)},
        {"episode", numberOrNull(name.episode)},
        {"extra", textOrNull(name.extra)},
        {"mediaId", place.mediaId ? QJsonValue(*place.mediaId) : QJsonValue(QJsonValue::Null)},
        {"mediaEpisode", numberOrNull(place.episode)},
        {"score", match ? QJsonValue(match->score) : QJsonValue(QJsonValue::Null)},
        {"reason", match ? textOrNull(match->reason) : QJsonValue(QJsonValue::Null)},
    });
}

void printReport(const Library &library)
{
    // Extras are in the store only; the report lists every file the scan found.
    QList<LibraryFile> files = library.store().files();
    std::sort(files.begin(), files.end(), [](const LibraryFile &a, const LibraryFile &b) { return a.path < b.path; });
    const QHash<QString, SeriesMatch> matches = library.matches();
    for (const LibraryFile &file : std::as_const(files)) {
        const auto found = matches.constFind(seriesKey(file.name));
        // A file whose series has no match gets null score, reason and place.
        const QByteArray line = reportLine(file, found == matches.constEnd() ? std::nullopt : std::optional(*found));
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
    std::fflush(stdout);
}
}

bool asksForLibraryReport(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--scan-library")
            return true;
    }
    return false;
}

int runLibraryReport(const QCoreApplication &app)
{
    const QString configPath = AppConfig::resolvePath(app.arguments());
    // An unreadable settings file ends the run with status 2 before anything opens.
    if (const auto fault = AppConfig::load(configPath)) {
        std::fprintf(stderr, "ketra: %s\n", qPrintable(*fault));
        return 2;
    }
    Instances::init();
    openCatalogue();
    Library library(LibraryStore::open(LibraryStore::defaultPath()), GraphQLClient::instance());
    const QStringList folders = LibraryFolders::all();
    // With no folders there is no scan, and the report lists what the store already holds.
    if (!folders.isEmpty()) {
        QEventLoop loop;
        QObject::connect(&library, &Library::settled, &loop, &QEventLoop::quit);
        library.setFolders(folders);
        // The loop runs only while a scan is under way; settled quits it.
        if (library.isScanning())
            loop.exec();
    }
    printReport(library);
    return 0;
}
