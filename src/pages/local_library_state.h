#pragma once
#include "core/latest_answer.h"
#include "core/media_record.h"
#include "pages/local_folders_model.h"
#include "pages/local_shelf_model.h"
#include "pages/match_choice_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class Library;

/// The state of the Library tab's "On this computer" section: the folders, the scan's progress,
/// the cards of matched series and the unmatched ones, and "Match to…" with its search.
class LocalLibraryState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// Whether the application has a local library at all.
    Q_PROPERTY(bool available READ available NOTIFY foldersChanged)
    /// The library's folders.
    Q_PROPERTY(LocalFoldersModel *folders READ folders CONSTANT)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanChanged)
    /// "Scanning… 1,234 files" while a scan runs, else empty.
    Q_PROPERTY(QString progressText READ progressText NOTIFY scanChanged)
    /// ShelfOrder of the matched cards: 0 last watched, 1 title, 2 date added.
    Q_PROPERTY(int order READ order WRITE setOrder NOTIFY orderChanged)
    Q_PROPERTY(LocalShelfModel *series READ series CONSTANT)
    Q_PROPERTY(LocalShelfModel *unmatched READ unmatched CONSTANT)
    /// The catalogue did not answer: the cards are the matches of the last scan that reached it.
    Q_PROPERTY(bool catalogueOffline READ catalogueOffline NOTIFY catalogueOfflineChanged)
    /// "Match to…": the candidates the lookup kept for the series chosen by `offerCandidates`.
    Q_PROPERTY(MatchChoiceModel *candidates READ candidates CONSTANT)
    /// "Match to…": the results of the last search.
    Q_PROPERTY(MatchChoiceModel *searchResults READ searchResults CONSTANT)
    Q_PROPERTY(bool searching READ searching NOTIFY searchChanged)
    /// Why the last search gave nothing; empty otherwise.
    Q_PROPERTY(QString searchError READ searchError NOTIFY searchChanged)

public:
    explicit LocalLibraryState(QObject *parent = nullptr);
    /// A state over `library` instead of the application's (tests).
    void setLibrary(Library *library);

    [[nodiscard]] bool available() const;
    [[nodiscard]] LocalFoldersModel *folders() { return &m_folders; }
    [[nodiscard]] bool scanning() const;
    [[nodiscard]] QString progressText() const;
    [[nodiscard]] int order() const { return int(m_order); }
    void setOrder(int order);
    [[nodiscard]] LocalShelfModel *series() { return &m_series; }
    [[nodiscard]] LocalShelfModel *unmatched() { return &m_unmatched; }
    [[nodiscard]] bool catalogueOffline() const;
    [[nodiscard]] MatchChoiceModel *candidates() { return &m_candidates; }
    [[nodiscard]] MatchChoiceModel *searchResults() { return &m_searchResults; }
    [[nodiscard]] bool searching() const { return m_searching; }
    [[nodiscard]] QString searchError() const { return m_searchError; }

    /// Adds a folder (a local file address or path) to the user's list and scans it.
    Q_INVOKABLE void addFolder(const QUrl &folder);
    /// Removes a folder the user added; its files leave the library at the scan that follows.
    Q_INVOKABLE void removeFolder(const QString &path);
    Q_INVOKABLE void cancelScan();
    Q_INVOKABLE void rescan();
    /// Searches the catalogue for "Match to…"; a newer search supersedes an older one.
    Q_INVOKABLE void search(const QString &text);
    QCoro::Task<> runSearch(QString text);
    /// Keeps the user's choice of media for a series; scans never replace it.
    Q_INVOKABLE void matchTo(const QString &seriesKey, int mediaId);
    /// Undoes a series' match; it stays unmatched, whatever later scans find.
    Q_INVOKABLE void undoMatch(const QString &seriesKey);
    /// Fills `candidates` with the media the lookup kept for a series, best first.
    Q_INVOKABLE void offerCandidates(const QString &seriesKey);
    /// The player route's record (a MediaRecord handle) for the matched card at `row`: its media;
    /// null outside the list. The state keeps the records it hands out.
    [[nodiscard]] Q_INVOKABLE QObject *routeArgument(int row);
    /// The player route's record for the unmatched row `row`: a record of the parsed title whose
    /// id plays the series' files.
    [[nodiscard]] Q_INVOKABLE QObject *unmatchedRouteArgument(int row);
    /// Rebuilds the cards from the library, the known media and the watch history.
    Q_INVOKABLE void refresh();

signals:
    void foldersChanged();
    void scanChanged();
    void orderChanged();
    void searchChanged();
    void catalogueOfflineChanged();

private:
    void applyFolders();
    void fillFolders();
    [[nodiscard]] QObject *keptRecord(const QJsonObject &json);
    QCoro::Task<> fetchMedia(QList<int> ids);

    QPointer<Library> m_library;
    ShelfOrder m_order = ShelfOrder::LastWatched;
    LocalFoldersModel m_folders;
    // The records handed to the player stay while a page may show them.
    QList<MediaRecordPtr> m_routeRecords;
    LocalShelfModel m_series;
    LocalShelfModel m_unmatched;
    QHash<int, QJsonObject> m_media;
    QSet<int> m_asked;
    QSet<int> m_unanswered;
    MatchChoiceModel m_candidates;
    MatchChoiceModel m_searchResults;
    QHash<int, QJsonObject> m_found;
    bool m_searching = false;
    QString m_searchError;
    LatestAnswer m_searchAnswer{this};
};
