/*
 * Keeps the in-memory view of the video library and links it to the catalogue. A rescan runs the
 * scanner over the configured folders with the store's stamps. onScanned writes the result into
 * the store, reloads the files, rewatches the walked folders and then matches new series. Matching
 * groups unmatched files by series key, asks the catalogue through LibraryMatcher and records
 * matches and media both in the store and in memory, while m_asking keeps overlapping lookups from
 * asking twice. A lookup that leaves any series unanswered arms a retry, and later lookups skip
 * matches marked manual.
 */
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

// An unreachable catalogue is asked again after this long.
constexpr int kRetryMs = 60000;

// A QPointer turns null when the Library is destroyed, so instance() does not return a dangling
// pointer.
QPointer<Library> &current()
{
    static QPointer<Library> library;
    return library;
}
}

// m_files, m_matches and m_media are read from m_store, so they rely on m_store being declared
// before them.
Library::Library(std::unique_ptr<LibraryStore> store, GraphQLClient *client, QObject *parent, int fallbackMs)
    : QObject(parent)
    , m_store(std::move(store))
    , m_client(client)
    , m_watch(this, fallbackMs)
    , m_files(withoutExtras(m_store->files()))
    , m_matches(m_store->matches())
    , m_media(m_store->media())
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    // Each retry signals catalogueRetry and runs the whole match step again.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        emit catalogueRetry();
        spawn(matchAfterScan());
    });
    connect(&m_scanner, &LibraryScanner::progress, this, [this](int seen) {
        // scannedFilesChanged fires only when the count actually moved.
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
    // A missing or non-array setting gives no folders.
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
    // A request made during a scan is remembered and run once that scan finishes, so several
    // requests collapse into one rescan.
    if (m_scanner.isRunning()) {
        m_rescanWanted = true;
        return;
    }
    // scanningChanged is emitted only when a scan really started.
    if (m_scanner.start(m_folders, m_store->stamps()))
        emit scanningChanged();
}

void Library::cancelScan()
{
    // Clears any pending rescan so that onScanned does not start a new scan after the cancel.
    m_rescanWanted = false;
    m_scanner.cancel();
}

void Library::onScanned(const FolderScan &scan)
{
    m_store->apply(m_folders, scan);
    m_files = withoutExtras(m_store->files());
    // Missing marks refer to the previous file list, so a fresh scan clears them.
    m_missing.clear();
    m_watch.watch(scan.folders);
    emit scanningChanged();
    emit filesChanged();
    // A pending rescan runs first, and matching waits for the scan that follows.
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

QList<SeriesQuery> Library::unmatchedQueries()
{
    QHash<QString, qsizetype> at;
    QList<SeriesQuery> wanted;
    for (const LibraryFile &file : std::as_const(m_files)) {
        const QString key = seriesKey(file.name);
        // Files without a key, already matched, or in an unfinished lookup are skipped.
        if (key.isEmpty() || m_matches.contains(key) || m_asking.contains(key))
            continue;
        if (!at.contains(key)) {
            at.insert(key, wanted.size());
            // The first file of a key supplies the title, season, year and format hint of its
            // query.
            wanted.append({key, file.name.title, file.name.season, file.name.year, 0, formatHint(file.name.title, file.name.extra)});
        }
        SeriesQuery &series = wanted[at.value(key)];
        // lastEpisode is the highest episode seen, using a file's lastEpisode, else its episode,
        // else 0: files "05" and "06-08" give 8.
        series.lastEpisode = std::max(series.lastEpisode, file.name.lastEpisode.value_or(file.name.episode.value_or(0)));
    }
    return wanted;
}

QCoro::Task<> Library::matchNewSeries()
{
    const QList<SeriesQuery> wanted = unmatchedQueries();
    if (wanted.isEmpty() || !m_client)
        co_return;
    // Marking keys before the await stops a second lookup started meanwhile from asking for them
    // again.
    for (const SeriesQuery &series : wanted)
        m_asking.insert(series.key);
    QPointer self(this);
    const LibraryMatcher::Answer answer = co_await LibraryMatcher::match(*m_client, wanted);
    // The Library may be destroyed while the lookup runs; nothing of it is touched then.
    if (!self)
        co_return;
    for (const QJsonObject &media : answer.media)
        keepMedia(media);
    const QList<SeriesMatch> &found = answer.matches;
    for (const SeriesQuery &series : std::as_const(wanted))
        m_asking.remove(series.key);
    for (const SeriesMatch &match : found) {
        // A manual choice made while the lookup ran stays.
        if (m_matches.value(match.seriesKey).manual)
            continue;
        m_store->setMatch(match);
        m_matches.insert(match.seriesKey, match);
    }
    // A partial answer counts as unanswered, so the retry runs for the rest.
    noteCatalogueAnswered(found.size() == wanted.size());
    emit matchesChanged();
}

void Library::keepMedia(const QJsonObject &media)
{
    // Media without a positive id are not kept.
    const int id = media.value(QStringLiteral("id")).toInt();
    if (id <= 0)
        return;
    // Fields a smaller answer does not carry keep their last value.
    QJsonObject merged = m_media.value(id);
    // Stored {id, title, cover} merged with a new {id, title} keeps the cover and takes the new
    // title.
    for (auto it = media.begin(); it != media.end(); ++it)
        merged.insert(it.key(), it.value());
    // The value the store returns is what is kept in memory.
    m_media.insert(id, m_store->setMedia(merged));
}

void Library::noteCatalogueAnswered(bool answered)
{
    // A running retry is not restarted, so repeated failures do not push it back.
    if (answered)
        m_retry.stop();
    else if (!m_retry.isActive())
        m_retry.start();
    // catalogueOfflineChanged is emitted only when the state flips.
    if (m_catalogueOffline == !answered)
        return;
    m_catalogueOffline = !answered;
    emit catalogueOfflineChanged();
    // Back online: the files found meanwhile are looked up now.
    if (answered)
        spawn(matchAfterScan());
}

void Library::setManualMatch(const QString &seriesKey, int mediaId)
{
    storeManual(seriesKey, mediaId);
}

void Library::undoMatch(const QString &seriesKey)
{
    storeManual(seriesKey, std::nullopt);
}

void Library::storeManual(const QString &seriesKey, std::optional<int> mediaId)
{
    // The lookup's candidates stay on offer, so that an undone choice is easily made again.
    const SeriesMatch previous = m_matches.value(seriesKey);
    // A choice scores 1.0 and an undo 0.0; both are marked manual, so later lookups pass over this
    // key.
    SeriesMatch match{seriesKey, mediaId, mediaId ? 1.0 : 0.0, true,
                      mediaId ? QStringLiteral("chosen by you") : QStringLiteral("match undone by you"),
                      previous.candidates, {}};
    // The numbering a lookup found for the same media stays.
    if (mediaId && previous.mediaId == mediaId)
        match.chain = previous.chain;
    m_store->setMatch(match);
    m_matches.insert(seriesKey, match);
    emit matchesChanged();
}

std::optional<QString> Library::openablePath(const QString &path) const
{
    const std::optional<LibraryFile> known = m_store->file(path);
    if (!known)
        return std::nullopt;
    // Roots are compared cleaned and absolute, the form scanFolders stores them in, and only roots
    // still configured count.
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
    // Each path is reported once until the next scan clears the set.
    if (m_missing.contains(path))
        return;
    m_missing.insert(path);
    emit missingChanged();
}
