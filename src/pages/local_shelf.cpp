/*
 * Groups the library's files into cards, one per matched catalogue media or per unmatched series,
 * then fills in catalogue facts and watch progress. makeShelf runs in two passes. The first pass
 * places each file on a card through the lookup tables byMedia and byKey, and addFile folds the
 * file into that card's counts and episode range. The second pass adds title, cover, history rank
 * and unwatched count to the matched cards. The matched cards are then sorted by the chosen order,
 * and the unmatched cards always by title.
 */
#include "pages/local_shelf.h"
#include "core/history_service.h"
#include "core/media_fields.h"
#include "library/media_place.h"
#include "library/series_key.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QSet>

namespace {
struct History {
    QHash<int, int> rank;
    QHash<int, int> position;
};

// The rank of an id is its index in the array. When an id appears more than once, QHash::insert
// keeps the last entry, so that entry's index and position win. An entry whose id text is not an
// integer is skipped, and a missing position reads as 0.
History readHistory(const QJsonArray &history)
{
    History out;
    for (qsizetype i = 0; i < history.size(); ++i) {
        const QJsonObject entry = history.at(i).toObject();
        bool number = false;
        const int id = HistoryService::idText(entry.value(QStringLiteral("id"))).toInt(&number);
        if (!number)
            continue;
        out.rank.insert(id, int(i));
        out.position.insert(id, entry.value(QStringLiteral("position")).toInt());
    }
    return out;
}

// The title, season and year are joined by " · " and each part is left out when it is not
// positive. For example, title "Foo" with season 2 and year 0 gives "Foo · Season 2". Without a
// title, the file name is used instead.
QString parsedName(const ReleaseName &name, const QString &path)
{
    if (name.title.isEmpty())
        return QFileInfo(path).fileName();
    QString out = name.title;
    if (name.season > 0)
        out += QStringLiteral(" \u00B7 Season ") + QString::number(name.season);
    if (name.year > 0)
        out += QStringLiteral(" \u00B7 ") + QString::number(name.year);
    return out;
}

// `episode` is the file's number in the card's media.
void addFile(ShelfCard &card, const LibraryFile &file, std::optional<double> episode, QSet<double> *episodes)
{
    // The card starts with offline true, so it stays offline only while every file added to it is
    // offline.
    ++card.files;
    card.offline = card.offline && file.offline;
    card.addedMs = std::max(card.addedMs, file.stamp.mtimeMs);
    // Only a file with a parsed episode widens the range. The mapped episode replaces the file's
    // own number, and the file's span is kept. For example, own 13, lastEpisode 14 and mapped 1
    // give last = 1 + 14 - 13 = 2.
    if (const auto own = file.name.episode) {
        episode = episode.value_or(*own);
        const double last = *episode + file.name.lastEpisode.value_or(*own) - *own;
        card.firstEpisode = std::min(card.firstEpisode.value_or(*episode), *episode);
        card.lastEpisode = std::max(card.lastEpisode.value_or(last), last);
        // Only the first episode of a span goes into the set, and the set drops duplicates.
        if (episodes)
            episodes->insert(*episode);
    }
}

void sortCards(QList<ShelfCard> &cards, ShelfOrder order)
{
    // A stable sort is used, so cards with equal keys and equal titles keep their insertion order.
    // For LastWatched, a higher rank comes first and unplayed cards (-1) come last. For DateAdded,
    // the newest file comes first. Ties and the Title order compare titles case-insensitively.
    std::stable_sort(cards.begin(), cards.end(), [order](const ShelfCard &a, const ShelfCard &b) {
        if (order == ShelfOrder::LastWatched && a.watchedRank != b.watchedRank)
            return a.watchedRank > b.watchedRank;
        if (order == ShelfOrder::DateAdded && a.addedMs != b.addedMs)
            return a.addedMs > b.addedMs;
        return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
    });
}
}

QString ShelfCard::summary() const
{
    // The file count is formatted by the locale. A number with 'g' and precision 6 shows 12 as
    // "12" and 12.5 as "12.5", so one file with first and last both 5 gives "1 file · EP 5".
    QString text = QLocale().toString(files) + (files == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
    if (firstEpisode) {
        const auto number = [](double value) { return QString::number(value, 'g', 6); };
        text += QStringLiteral(" \u00B7 EP ") + number(*firstEpisode);
        if (lastEpisode && *lastEpisode != *firstEpisode)
            text += u'\u2013' + number(*lastEpisode);
    }
    return text;
}

Shelf makeShelf(const QList<LibraryFile> &files, const QHash<QString, SeriesMatch> &matches,
                const QHash<int, QJsonObject> &media, const QJsonArray &history, ShelfOrder order)
{
    const History watched = readHistory(history);
    QHash<int, qsizetype> byMedia;
    QHash<QString, qsizetype> byKey;
    // Parallel to shelf.matched: a set is appended only when a matched card is created, so
    // episodes[at] and matched[at] are the same card.
    QList<QSet<double>> episodes;
    Shelf shelf;
    for (const LibraryFile &file : files) {
        const QString key = seriesKey(file.name);
        // Numbering that runs past a season puts the file on its later season's card.
        const MediaPlace place = key.isEmpty() ? MediaPlace() : placeOf(matches.value(key), file.name);
        const std::optional<int> mediaId = place.mediaId;
        QList<ShelfCard> &cards = mediaId ? shelf.matched : shelf.unmatched;
        // A file with an empty key is never registered in byKey, so each such file gets a card of
        // its own.
        qsizetype at = mediaId ? byMedia.value(*mediaId, -1) : (key.isEmpty() ? -1 : byKey.value(key, -1));
        if (at < 0) {
            at = cards.size();
            // The seriesKey, reason, score and manual flag come from the first file that opens the
            // card; later files do not change them.
            ShelfCard card;
            card.seriesKey = key;
            card.mediaId = mediaId.value_or(0);
            card.title = file.name.title.isEmpty() ? QFileInfo(file.path).fileName() : file.name.title;
            card.parsedName = parsedName(file.name, file.path);
            card.offline = true;
            const SeriesMatch match = matches.value(key);
            card.reason = match.reason;
            card.score = match.score;
            card.manual = match.manual;
            cards.append(card);
            if (mediaId) {
                byMedia.insert(*mediaId, at);
                episodes.append(QSet<double>());
            } else if (!key.isEmpty()) {
                byKey.insert(key, at);
            }
        }
        addFile(cards[at], file, place.episode, mediaId ? &episodes[at] : nullptr);
    }
    for (qsizetype i = 0; i < shelf.matched.size(); ++i) {
        ShelfCard &card = shelf.matched[i];
        // A media id missing from `media` leaves the parsed title and an empty cover.
        card.media = media.value(card.mediaId);
        if (!card.media.isEmpty()) {
            card.title = getEnimeTitle(card.media);
            card.cover = getEnimeImage(card.media);
        }
        card.watchedRank = watched.rank.value(card.mediaId, -1);
        // Episodes above the last chosen position are counted. For example, episodes {1, 2, 3,
        // 3.5} with position 2 give 2. A media not in the history has position 0, so every
        // positive episode counts.
        const int position = watched.position.value(card.mediaId, 0);
        card.unwatched = int(std::count_if(episodes[i].begin(), episodes[i].end(), [position](double e) { return e > position; }));
    }
    sortCards(shelf.matched, order);
    sortCards(shelf.unmatched, ShelfOrder::Title);
    return shelf;
}
