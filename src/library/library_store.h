#pragma once
#include "library/folder_scan.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <memory>
#include <optional>

/// A series' match to a catalogue media. No media id: the series was looked up and stays
/// "Unmatched".
struct SeriesMatch {
    QString seriesKey;
    std::optional<int> mediaId;
    double score = 0;
    bool manual = false;
    bool operator==(const SeriesMatch &) const = default;
};

/// The library's SQLite store (WAL) in the data dir: the files of the last scan with their
/// parsed names, and the matches of their series.
class LibraryStore
{
public:
    /// Opens the store at `path`; a broken one is moved aside with one log line and an empty
    /// store begun (in memory when no file can be made).
    static std::unique_ptr<LibraryStore> open(const QString &path);
    /// "library.sqlite" in the application's data dir.
    [[nodiscard]] static QString defaultPath();
    ~LibraryStore();

    [[nodiscard]] QList<LibraryFile> files() const;
    /// The stored file at `path`, as the last scan found it.
    [[nodiscard]] std::optional<LibraryFile> file(const QString &path) const;
    [[nodiscard]] QHash<QString, FileStamp> stamps() const;
    /// Writes a scan: new and changed files, files gone from reachable folders removed, files
    /// of unreachable folders kept and marked offline. A cancelled scan removes nothing.
    void apply(const QStringList &roots, const FolderScan &scan);

    [[nodiscard]] QHash<QString, SeriesMatch> matches() const;
    /// Stores a match; a looked-up one never replaces a manual one.
    void setMatch(const SeriesMatch &match);

    [[nodiscard]] bool inMemory() const { return m_path.isEmpty(); }

private:
    LibraryStore(QString connection, QString path);
    void removeGone(const QStringList &roots, const FolderScan &scan);

    QString m_connection;
    QString m_path;
};
