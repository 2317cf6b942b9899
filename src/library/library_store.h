#pragma once
#include "library/folder_scan.h"

#include <QHash>
#include <QJsonObject>
#include <QSqlQuery>
#include <QString>
#include <memory>
#include <optional>

/// A catalogue media a series could be matched to, with how well its titles fit.
struct MatchCandidate {
    int mediaId = 0;
    double score = 0;
    bool operator==(const MatchCandidate &) const = default;
};

/// One catalogue entry of a series' seasons: numbering past its episodes goes on in the next.
struct ChainLink {
    int mediaId = 0;
    int episodes = 0;  // 0 while unknown: the chain ends there
    bool operator==(const ChainLink &) const = default;
};

/// A series' match to a catalogue media. No media id: the series was looked up and stays
/// "Unmatched" (or the user undid its match, when manual).
struct SeriesMatch {
    QString seriesKey;
    std::optional<int> mediaId;
    /// How well the chosen media's titles fit, 0..1 (1 for the user's own choice).
    double score = 0;
    bool manual = false;
    /// Why this media: "title 'Mori Shoujo' + season 2 → sequel of 7002"; empty when unknown.
    QString reason;
    /// The best media the lookup found, best first (at most three).
    QList<MatchCandidate> candidates;
    /// The matched media and the sequels continuous numbering runs into, in order; empty when
    /// only the media is known.
    QList<ChainLink> chain;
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
    /// Forgets a series' match, so that the next lookup decides it again.
    void removeMatch(const QString &seriesKey);

    /// The media facts the library shows (title, cover, episode count, format, year) by id, as
    /// the catalogue last told them: kept for as long as the store, whatever the catalogue
    /// cache's age limit.
    [[nodiscard]] QHash<int, QJsonObject> media() const;
    /// Keeps a media's facts (a catalogue Media object; only the fields shown are kept) and
    /// answers what was kept.
    QJsonObject setMedia(const QJsonObject &media);

    [[nodiscard]] bool inMemory() const { return m_path.isEmpty(); }

private:
    LibraryStore(QString connection, QString path);
    void removeGone(const QStringList &roots, const FolderScan &scan);

    QString m_connection;
    QString m_path;
};
