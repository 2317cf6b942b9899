#pragma once
#include "library/folder_watch.h"
#include "library/library_scanner.h"
#include "library/library_store.h"
#include "library/title_match.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

class GraphQLClient;

/// The local library: the folders of the setting "libraryFolders", their files as the last
/// scan found them, and each series' match to the catalogue.
class Library : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool scanning READ isScanning NOTIFY scanningChanged)
    Q_PROPERTY(int scannedFiles READ scannedFiles NOTIFY scannedFilesChanged)
    /// Whether the catalogue did not answer the library's last request: the matches shown are
    /// those of the last scan that reached it.
    Q_PROPERTY(bool catalogueOffline READ catalogueOffline NOTIFY catalogueOfflineChanged)

public:
    Library(std::unique_ptr<LibraryStore> store, GraphQLClient *client, QObject *parent = nullptr,
            int fallbackMs = FolderWatch::kFallbackMs);
    ~Library() override;

    /// The folders of the setting "libraryFolders".
    [[nodiscard]] static QStringList configuredFolders();
    /// The application's library, once start-up made it.
    [[nodiscard]] static Library *instance();
    static void setInstance(Library *library);

    /// Sets the library folders and scans them.
    void setFolders(const QStringList &folders);
    [[nodiscard]] const QStringList &folders() const { return m_folders; }
    /// Scans the folders again (only changed files are parsed); ignored while a scan runs.
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void cancelScan();

    [[nodiscard]] bool isScanning() const { return m_scanner.isRunning(); }
    [[nodiscard]] int scannedFiles() const { return m_scannedFiles; }
    /// The episode files of the last scan; extras (openings, previews, ...) are only in the store.
    [[nodiscard]] const QList<LibraryFile> &files() const { return m_files; }
    [[nodiscard]] const QHash<QString, SeriesMatch> &matches() const { return m_matches; }
    /// The kept facts of the media matched or offered as candidates, by id (see LibraryStore::media).
    [[nodiscard]] const QHash<int, QJsonObject> &media() const { return m_media; }
    /// Keeps the facts of a media the catalogue told (a card's, a search's).
    void keepMedia(const QJsonObject &media);
    [[nodiscard]] LibraryStore &store() const { return *m_store; }
    [[nodiscard]] const FolderWatch &watch() const { return m_watch; }

    /// Looks up the series that have no match yet; each series is asked for once.
    QCoro::Task<> matchNewSeries();
    /// The user's own choice for a series; no later lookup replaces it.
    void setManualMatch(const QString &seriesKey, int mediaId);
    /// The user's undoing of a series' match: it stays unmatched, whatever later lookups find.
    void undoMatch(const QString &seriesKey);

    [[nodiscard]] bool catalogueOffline() const { return m_catalogueOffline; }
    /// Records whether the catalogue answered a request of the library; while it does not,
    /// the lookups left undone are tried again every `retryMs`.
    void noteCatalogueAnswered(bool answered);
    /// How long to wait before asking an unreachable catalogue again.
    void setRetryInterval(int ms) { m_retry.setInterval(ms); }

    /// The real path of `path` when the scan found it inside one of the folders, it is still
    /// inside that folder after links are followed, and it can be read now; none otherwise.
    [[nodiscard]] std::optional<QString> openablePath(const QString &path) const;
    /// Remembers that a known file could not be opened, until the next scan.
    void markMissing(const QString &path);
    [[nodiscard]] bool isMissing(const QString &path) const { return m_missing.contains(path); }

signals:
    void scanningChanged();
    void scannedFilesChanged();
    void filesChanged();
    void matchesChanged();
    void missingChanged();
    void catalogueOfflineChanged();
    /// The catalogue is asked again after it did not answer: whoever asked it may try again.
    void catalogueRetry();
    /// A scan and the lookups it started have ended.
    void settled();

private:
    void onScanned(const FolderScan &scan);
    QCoro::Task<> matchAfterScan();
    void storeManual(const QString &seriesKey, std::optional<int> mediaId);
    [[nodiscard]] QList<SeriesQuery> unmatchedQueries();

    std::unique_ptr<LibraryStore> m_store;
    QPointer<GraphQLClient> m_client;
    LibraryScanner m_scanner;
    FolderWatch m_watch;
    QStringList m_folders;
    QList<LibraryFile> m_files;
    QHash<QString, SeriesMatch> m_matches;
    QHash<int, QJsonObject> m_media;
    QTimer m_retry;
    bool m_catalogueOffline = false;
    QSet<QString> m_asking;
    QSet<QString> m_missing;
    int m_scannedFiles = 0;
    bool m_rescanWanted = false;
};
