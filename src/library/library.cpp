#include "library/library.h"
#include "catalogue/graphql_client.h"
#include "core/app_config.h"
#include "core/guard.h"
#include "library/library_matcher.h"
#include "library/series_key.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Openings, previews and other extras stay in the store but are no episodes of their series.
QList<LibraryFile> withoutExtras(QList<LibraryFile> files)
{
    files.removeIf([](const LibraryFile &file) { return !file.name.extra.isEmpty(); });
    return files;
}

QPointer<Library> &current()
{
    static QPointer<Library> library;
    return library;
}
}

Library::Library(std::unique_ptr<LibraryStore> store, GraphQLClient *client, QObject *parent, int fallbackMs)
    : QObject(parent)
    , m_store(std::move(store))
    , m_client(client)
    , m_watch(this, fallbackMs)
    , m_files(withoutExtras(m_store->files()))
    , m_matches(m_store->matches())
{
    connect(&m_scanner, &LibraryScanner::progress, this, [this](int seen) {
        if (seen != m_scannedFiles) {
            m_scannedFiles = seen;
            emit scannedFilesChanged();
        }
    });
    connect(&m_scanner, &LibraryScanner::finished, this, &Library::onScanned);
    connect(&m_watch, &FolderWatch::changed, this, &Library::rescan);
}

Library::~Library() = default;

QStringList Library::configuredFolders()
{
    return AppConfig::value(QStringLiteral("libraryFolders")).isArray() ? AppConfig::list(QStringLiteral("libraryFolders"))
                                                                         : QStringList();
}

Library *Library::instance()
{
    return current();
}

void Library::setInstance(Library *library)
{
    current() = library;
}

void Library::setFolders(const QStringList &folders)
{
    m_folders = folders;
    rescan();
}

void Library::rescan()
{
    if (m_scanner.isRunning()) {
        m_rescanWanted = true;
        return;
    }
    if (m_scanner.start(m_folders, m_store->stamps()))
        emit scanningChanged();
}

void Library::cancelScan()
{
    m_rescanWanted = false;
    m_scanner.cancel();
}

void Library::onScanned(const FolderScan &scan)
{
    m_store->apply(m_folders, scan);
    m_files = withoutExtras(m_store->files());
    m_missing.clear();
    m_watch.watch(scan.folders);
    emit scanningChanged();
    emit filesChanged();
    if (m_rescanWanted) {
        m_rescanWanted = false;
        rescan();
        return;
    }
    spawn(matchAfterScan());
}

QCoro::Task<> Library::matchAfterScan()
{
    co_await matchNewSeries();
    emit settled();
}

QCoro::Task<> Library::matchNewSeries()
{
    QList<SeriesQuery> wanted;
    for (const LibraryFile &file : std::as_const(m_files)) {
        const QString key = seriesKey(file.name);
        if (key.isEmpty() || m_matches.contains(key) || m_asking.contains(key))
            continue;
        m_asking.insert(key);
        wanted.append({key, file.name.title, file.name.season, file.name.year});
    }
    if (wanted.isEmpty() || !m_client)
        co_return;
    const QList<SeriesMatch> found = co_await LibraryMatcher::match(*m_client, wanted);
    for (const SeriesQuery &series : std::as_const(wanted))
        m_asking.remove(series.key);
    for (const SeriesMatch &match : found) {
        // A manual choice made while the lookup ran stays.
        if (m_matches.value(match.seriesKey).manual)
            continue;
        m_store->setMatch(match);
        m_matches.insert(match.seriesKey, match);
    }
    emit matchesChanged();
}

void Library::setManualMatch(const QString &seriesKey, int mediaId)
{
    const SeriesMatch match{seriesKey, mediaId, 1.0, true};
    m_store->setMatch(match);
    m_matches.insert(seriesKey, match);
    emit matchesChanged();
}

std::optional<QString> Library::openablePath(const QString &path) const
{
    const std::optional<LibraryFile> known = m_store->file(path);
    if (!known)
        return std::nullopt;
    const bool inFolders = std::any_of(m_folders.begin(), m_folders.end(), [&known](const QString &folder) {
        return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) == known->root;
    });
    const QString root = QFileInfo(known->root).canonicalFilePath();
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    if (!inFolders || root.isEmpty() || real.isEmpty() || !info.isFile() || !info.isReadable())
        return std::nullopt;
    // A link inside the folder that leads out of it is not followed.
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return real.startsWith(prefix) ? std::optional<QString>(real) : std::nullopt;
}

void Library::markMissing(const QString &path)
{
    if (m_missing.contains(path))
        return;
    m_missing.insert(path);
    emit missingChanged();
}
