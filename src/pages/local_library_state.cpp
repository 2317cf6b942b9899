/*
 * Builds the local library section from a Library: the folder rows, the scan progress, the shelves
 * of matched and unmatched series, and the match picker. Library signals drive refresh. It merges
 * the library's kept media with m_media, builds the shelf through makeShelf, and passes to
 * fetchMedia the ids of matched cards that are neither fetched nor already asked for. fetchMedia
 * queries the catalogue in batches, stores the answers in m_media and in the library, and reports
 * each batch's outcome. Ids from failed batches wait in m_unanswered until catalogueRetry clears
 * them from m_asked. Search results and candidates both fill m_found, so the facts of a chosen
 * media can be kept when matching.
 */
#include "pages/local_library_state.h"
#include "catalogue/graphql_client.h"
#include "catalogue/queries.h"
#include "core/guard.h"
#include "core/history_service.h"
#include "core/log.h"
#include "core/media_fields.h"
#include "library/library.h"
#include "library/library_folders.h"
#include "library/local_source.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>

namespace {
// The most media one catalogue page holds.
constexpr int kMediaPerRequest = 50;
constexpr int kSearchResults = 12;
}

LocalLibraryState::LocalLibraryState(QObject *parent)
    : QObject(parent)
{
    // Every foldersChanged, including the one setLibrary emits, rebuilds the folder rows, so
    // callers only need to emit the signal.
    connect(this, &LocalLibraryState::foldersChanged, this, &LocalLibraryState::fillFolders);
    setLibrary(Library::instance());
}

void LocalLibraryState::setLibrary(Library *library)
{
    // Removes every connection from the old library to this object before wiring the new one, so a
    // replaced library no longer drives refresh.
    if (m_library)
        disconnect(m_library, nullptr, this, nullptr);
    m_library = library;
    if (library) {
        connect(library, &Library::scanningChanged, this, &LocalLibraryState::scanChanged);
        connect(library, &Library::scannedFilesChanged, this, &LocalLibraryState::scanChanged);
        // A scan's start or end also rebuilds the folder rows, since each folder's offline flag
        // comes from checking the disk.
        connect(library, &Library::scanningChanged, this, &LocalLibraryState::foldersChanged);
        connect(library, &Library::filesChanged, this, &LocalLibraryState::refresh);
        connect(library, &Library::matchesChanged, this, &LocalLibraryState::refresh);
        connect(library, &Library::catalogueOfflineChanged, this, &LocalLibraryState::catalogueOfflineChanged);
        connect(library, &Library::catalogueRetry, this, [this] {
            // Ids whose batch failed become askable again, and the refresh that follows requests
            // them.
            m_asked.subtract(m_unanswered);
            m_unanswered.clear();
            refresh();
        });
    }
    emit foldersChanged();
    emit scanChanged();
    emit catalogueOfflineChanged();
    refresh();
}

bool LocalLibraryState::catalogueOffline() const
{
    return m_library && m_library->catalogueOffline();
}

bool LocalLibraryState::available() const
{
    return m_library;
}

void LocalLibraryState::fillFolders()
{
    QList<LocalFolder> rows;
    const QStringList user = LibraryFolders::user();
    for (const QString &folder : m_library ? m_library->folders() : QStringList()) {
        const QString path = LibraryFolders::clean(folder);
        // The user flag compares cleaned paths with the user's list. A folder that is not a
        // directory right now is shown offline.
        rows.append({path, user.contains(path), !QFileInfo(path).isDir()});
    }
    m_folders.setRows(std::move(rows));
}

bool LocalLibraryState::scanning() const
{
    return m_library && m_library->isScanning();
}

QString LocalLibraryState::progressText() const
{
    if (!scanning())
        return {};
    const int files = m_library->scannedFiles();
    // In an English locale, 1234 files read "Scanning… 1,234 files"; exactly one file uses the
    // singular.
    return QStringLiteral("Scanning\u2026 ") + QLocale().toString(files) + (files == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

void LocalLibraryState::setOrder(int order)
{
    // Out-of-range values are clamped to the first or last order, so -1 becomes LastWatched and 7
    // becomes DateAdded.
    const auto next = ShelfOrder(std::clamp(order, int(ShelfOrder::LastWatched), int(ShelfOrder::DateAdded)));
    if (next == m_order)
        return;
    m_order = next;
    emit orderChanged();
    refresh();
}

void LocalLibraryState::addFolder(const QUrl &folder)
{
    // A non-file URL is used in its string form. An empty path, or one that LibraryFolders::add
    // refuses, changes nothing.
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
    if (!path.isEmpty() && LibraryFolders::add(path))
        applyFolders();
}

void LocalLibraryState::removeFolder(const QString &path)
{
    if (LibraryFolders::remove(path))
        applyFolders();
}

void LocalLibraryState::applyFolders()
{
    // setFolders runs before foldersChanged, whose handler fillFolders reads the library's folders
    // back.
    if (m_library)
        m_library->setFolders(LibraryFolders::all());
    emit foldersChanged();
}

void LocalLibraryState::cancelScan()
{
    if (m_library)
        m_library->cancelScan();
}

void LocalLibraryState::rescan()
{
    if (m_library)
        m_library->rescan();
}

void LocalLibraryState::refresh()
{
    if (!m_library)
        return;
    QJsonArray history;
    try {
        // A history that cannot be read is logged, and the shelf is still built from an empty
        // history.
        history = HistoryService::getHistory();
    } catch (const std::exception &e) {
        qCWarning(lcLibrary) << "the watch history could not be read:" << e.what();
    }
    // The facts kept at the last scan stand in until the catalogue answers (or when it cannot).
    QHash<int, QJsonObject> media = m_library->media();
    // insert(QHash) overwrites, so media fetched from the catalogue take precedence over the
    // library's kept copies.
    media.insert(m_media);
    Shelf shelf = makeShelf(m_library->files(), m_library->matches(), media, history, m_order);
    // Asked once a run: the answer brings the catalogue's newest facts, or tells it is offline.
    QList<int> wanted;
    for (const ShelfCard &card : std::as_const(shelf.matched)) {
        // An id stays in m_asked once requested, so repeated refreshes don't resend it until a
        // retry clears it.
        if (!m_media.contains(card.mediaId) && !m_asked.contains(card.mediaId))
            wanted.append(card.mediaId);
    }
    m_series.setCards(std::move(shelf.matched));
    m_unmatched.setCards(std::move(shelf.unmatched));
    if (!wanted.isEmpty())
        spawn(fetchMedia(wanted));
}

QCoro::Task<> LocalLibraryState::fetchMedia(QList<int> ids)
{
    // The QPointer lets the loop stop if this object is destroyed while a request is awaited.
    QPointer self(this);
    GraphQLClient *client = GraphQLClient::instance();
    if (!client)
        co_return;
    // Every id is marked as asked before the first request, so refreshes during the awaits start
    // no duplicate fetches. For example, 120 ids go out as batches of 50, 50 and 20.
    std::sort(ids.begin(), ids.end());
    for (int id : std::as_const(ids))
        m_asked.insert(id);
    for (qsizetype first = 0; first < ids.size(); first += kMediaPerRequest) {
        const QList<int> batch = ids.mid(first, kMediaPerRequest);
        QJsonArray idList;
        for (int id : batch)
            idList.append(id);
        auto request = client->query(CatalogueQueries::libraryMedia(), {{"ids", idList}, {"size", kMediaPerRequest}});
        const std::optional<QJsonObject> data = co_await std::move(request);
        if (!self)
            co_return;
        QJsonArray media;
        try {
            media = CatalogueQueries::pageList(data, QStringLiteral("media"));
        } catch (const std::exception &e) {
            qCWarning(lcLibrary) << "the media of local series were not found:" << e.what();
            for (int id : batch)
                m_unanswered.insert(id);  // asked again when the library tries the catalogue again
            if (m_library)
                m_library->noteCatalogueAnswered(false);
            // A failed batch does not stop the batches after it.
            continue;
        }
        for (const QJsonValue &entry : std::as_const(media)) {
            m_media.insert(entry[QStringLiteral("id")].toInt(), entry.toObject());
            if (m_library)
                m_library->keepMedia(entry.toObject());
        }
        if (m_library)
            m_library->noteCatalogueAnswered(true);
    }
    // A single refresh after all the batches puts the new media onto the cards.
    refresh();
}

void LocalLibraryState::search(const QString &text)
{
    spawn(runSearch(text));
}

QCoro::Task<> LocalLibraryState::runSearch(QString text)
{
    // Taking a ticket supersedes any search still waiting, and that older search's answer is then
    // dropped at the ticket check.
    const LatestAnswer::Ticket ticket = m_searchAnswer.take();
    GraphQLClient *client = GraphQLClient::instance();
    // Blank text, or no client, clears the results and ends without a request.
    m_searching = !text.trimmed().isEmpty() && client;
    m_searchError.clear();
    if (!m_searching)
        m_searchResults.setChoices({});
    emit searchChanged();
    if (!m_searching)
        co_return;
    auto request = client->query(CatalogueQueries::mediaPage(),
                                 {{"search", text.trimmed()}, {"type", "ANIME"}, {"page", 1}, {"size", kSearchResults}});
    const std::optional<QJsonObject> data = co_await std::move(request);
    if (!ticket)
        co_return;
    m_searching = false;
    QList<MatchChoice> results;
    try {
        for (const QJsonValue &media : CatalogueQueries::pageList(data, QStringLiteral("media"))) {
            const QJsonObject object = media.toObject();
            const int id = object.value(QStringLiteral("id")).toInt();
            m_found.insert(id, object);
            results.append(MatchChoiceModel::choiceOf(id, object));
        }
        if (results.isEmpty())
            m_searchError = QStringLiteral("No Data");
    } catch (const std::exception &e) {
        m_searchError = QString::fromUtf8(e.what());
    }
    m_searchResults.setChoices(std::move(results));
    emit searchChanged();
}

void LocalLibraryState::matchTo(const QString &seriesKey, int mediaId)
{
    if (!m_library || seriesKey.isEmpty() || mediaId <= 0)
        return;
    // The chosen media's facts are kept, so that its card shows offline too.
    if (m_found.contains(mediaId))
        m_library->keepMedia(m_found.value(mediaId));
    m_library->setManualMatch(seriesKey, mediaId);
}

void LocalLibraryState::undoMatch(const QString &seriesKey)
{
    if (m_library && !seriesKey.isEmpty())
        m_library->undoMatch(seriesKey);
}

void LocalLibraryState::offerCandidates(const QString &seriesKey)
{
    QList<MatchChoice> choices;
    if (m_library) {
        for (const MatchCandidate &candidate : m_library->matches().value(seriesKey).candidates) {
            // Freshly fetched media are preferred over the library's kept copy. An id found in
            // neither yields an empty object.
            const QJsonObject media = m_media.contains(candidate.mediaId) ? m_media.value(candidate.mediaId)
                                                                          : m_library->media().value(candidate.mediaId);
            m_found.insert(candidate.mediaId, media);
            choices.append(MatchChoiceModel::choiceOf(candidate.mediaId, media, candidate.score));
        }
    }
    m_candidates.setChoices(std::move(choices));
}

QObject *LocalLibraryState::keptRecord(const QJsonObject &json)
{
    // Each call makes and keeps a new record, even for the same row, and the record is held for as
    // long as this object lives.
    m_routeRecords.append(MediaRecord::create(json));
    return m_routeRecords.last().data();
}

QObject *LocalLibraryState::routeArgument(int row)
{
    if (row < 0 || row >= m_series.cards().size())
        return nullptr;
    const ShelfCard &card = m_series.cards().at(row);
    // Before the catalogue answered, the id alone still finds the local files.
    const QJsonObject media = card.media.isEmpty() ? QJsonObject{{QStringLiteral("id"), card.mediaId}} : card.media;
    return keptRecord(media);
}

QObject *LocalLibraryState::unmatchedRouteArgument(int row)
{
    if (row < 0 || row >= m_unmatched.cards().size())
        return nullptr;
    const ShelfCard &card = m_unmatched.cards().at(row);
    QString series = card.seriesKey;
    // The search takes the first file whose file name equals the card's title. If none matches,
    // the series key stays empty.
    if (series.isEmpty() && m_library) {
        // A file without a title is its own series, known by its path.
        for (const LibraryFile &file : m_library->files()) {
            if (QFileInfo(file.path).fileName() == card.title) {
                series = file.path;
                break;
            }
        }
    }
    // The title goes under romaji and the record is flagged local. Its id is derived from the
    // series key or file path by LocalSource::recordId.
    const QJsonObject record{{QStringLiteral("id"), LocalSource::recordId(series)},
                             {QStringLiteral("title"), QJsonObject{{QStringLiteral("romaji"), card.title}}},
                             {QStringLiteral("local"), true}};
    return keptRecord(record);
}
