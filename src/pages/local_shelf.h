#pragma once
#include "library/library_store.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

/// One card of the "On this computer" section: the files matched to one catalogue media, or
/// the files of one series that has no match ("Unmatched").
struct ShelfCard {
    /// The series' key (unmatched cards; empty for a file without a title); the first series
    /// key for a matched card.
    QString seriesKey;
    /// The catalogue media; 0 for an unmatched card.
    int mediaId = 0;
    /// The catalogue title once known, else the parsed title (or the file name).
    QString title;
    /// The parsed name: title, season and year as the file names tell them.
    QString parsedName;
    QString cover;
    int files = 0;
    int unwatched = 0;
    std::optional<double> firstEpisode;
    std::optional<double> lastEpisode;
    /// Every file is in a folder that is not there now.
    bool offline = false;
    /// Position in the watch history (later is more recent); -1 when never played.
    int watchedRank = -1;
    /// The newest file's time, ms since the epoch.
    qint64 addedMs = 0;
    /// The catalogue media, the player's record; empty until known.
    QJsonObject media;
    /// Why the series' lookup chose its media (or none), its score and whether the user chose.
    QString reason;
    double score = 0;
    bool manual = false;

    /// "12 files · EP 1–12".
    [[nodiscard]] QString summary() const;
};

/// How the matched cards are ordered.
enum class ShelfOrder { LastWatched, Title, DateAdded };

/// The cards of the library: matched ones (by media) and unmatched ones (by series key).
struct Shelf {
    QList<ShelfCard> matched;
    QList<ShelfCard> unmatched;
};

/// Sorts files into cards. `media` holds the catalogue media known so far by id; `history` is
/// the watch history (its last chosen episode per id, its order the order of watching).
[[nodiscard]] Shelf makeShelf(const QList<LibraryFile> &files, const QHash<QString, SeriesMatch> &matches,
                              const QHash<int, QJsonObject> &media, const QJsonArray &history, ShelfOrder order);
