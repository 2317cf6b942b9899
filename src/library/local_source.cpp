/*
 * Turns library files into an episode source that plays them from disk. The media constructor
 * keeps the files that placeOf puts in one catalogue media, using their series' stored match,
 * while the series constructor keeps one unmatched series' files by their own numbers. Either way
 * each file becomes an Episode keyed by its path, plus a Stream in m_streams under that same path.
 * streams() and localFile() then resolve the path through openable(), which asks the library for a
 * path that can be opened. When it gets none, it marks the file missing and throws, and
 * episodeNote() then reports the file as missing.
 */
#include "library/local_source.h"
#include "core/history_service.h"
#include "library/library.h"
#include "library/media_place.h"
#include "library/series_key.h"

#include <QFileInfo>
#include <cmath>

namespace {
QString numberText(double number)
{
    // With six significant digits and no trailing zeros, 5.0 prints as "5" and 2.5 as "2.5".
    return QString::number(number, 'g', 6);
}

// `episode` is the file's number in the media it is placed in (its own number, or the number
// in a later season when the numbering runs on).
Episode episodeOf(const LibraryFile &file, std::optional<double> episode, const QString &mediaKey)
{
    const ReleaseName &name = file.name;
    // A file without a number is shown by its name minus the last suffix, so "a.b.mkv" shows as
    // "a.b".
    QString shown = QFileInfo(file.path).completeBaseName();
    if (episode) {
        shown = QStringLiteral("EP ") + numberText(*episode);
        // A range keeps its length when it is shifted into a later season: a file "13-14" placed
        // as episode 1 gives 1 + 14 - 13 = 2, shown "EP 1–2".
        if (name.lastEpisode && name.episode)
            shown += u'\u2013' + numberText(*episode + *name.lastEpisode - *name.episode);
        if (!name.group.isEmpty())
            shown += QStringLiteral(" [") + name.group + u']';
    }
    // A recap numbered 2.5 sorts as number 2, and every file without a number gets 1.
    const int number = episode ? int(std::floor(*episode)) : 1;
    // The file's path is the key that streams() and episodeNote() look the episode up by in
    // m_streams.
    return {number, shown, QStringLiteral("local"), file.path, mediaKey};
}

Stream streamOf(const LibraryFile &file)
{
    // The label is the parsed resolution, such as "1080p", or the upper-cased extension, such as
    // "MKV", when no resolution was read.
    const QString label = file.name.resolution.isEmpty() ? file.name.extension.toUpper() : file.name.resolution;
    return {file.path, file.name.extension, label};
}
}

LocalSource::LocalSource(Library *library, int mediaId)
    : m_library(library)
{
    const QHash<QString, SeriesMatch> &matches = library->matches();
    for (const LibraryFile &file : library->files()) {
        // A series with no stored match gets a default SeriesMatch without a media id, so its
        // place has no media and it never equals `mediaId`.
        const MediaPlace place = placeOf(matches.value(seriesKey(file.name)), file.name);
        if (place.mediaId != mediaId)
            continue;
        m_episodes.append(episodeOf(file, place.episode, QString::number(mediaId)));
        m_streams.insert(file.path, streamOf(file));
    }
}

LocalSource::LocalSource(Library *library, const QString &series)
    : m_library(library)
{
    for (const LibraryFile &file : library->files()) {
        const QString key = seriesKey(file.name);
        // A file whose name gives no series key stands as its own series, identified by its path.
        if (key.isEmpty() ? file.path != series : key != series)
            continue;
        // An unmatched series has no chain, so its files keep the numbers parsed from their names.
        m_episodes.append(episodeOf(file, file.name.episode, series));
        m_streams.insert(file.path, streamOf(file));
    }
}

QString LocalSource::recordId(const QString &series)
{
    return kUnmatchedPrefix + series;
}

std::shared_ptr<EpisodeSource> LocalSource::forRecord(Library *library, const QJsonObject &record)
{
    const QString id = HistoryService::idText(record.value(QStringLiteral("id")));
    bool isNumber = false;
    // A numeric id selects the media constructor. An id with the "local:" prefix selects the
    // series constructor with the prefix cut off. Any other id, or no library, gives no source.
    const int mediaId = id.toInt(&isNumber);
    if (!library || (!isNumber && !id.startsWith(kUnmatchedPrefix)))
        return nullptr;
    auto source = isNumber ? std::make_shared<LocalSource>(library, mediaId)
                           : std::make_shared<LocalSource>(library, id.mid(kUnmatchedPrefix.size()));
    // A source that found no file is answered as none, so callers fall back to other providers.
    return source->files().isEmpty() ? nullptr : source;
}

QCoro::Task<QList<Provider>> LocalSource::providers()
{
    co_return QList<Provider>{{kProvider, QStringLiteral("local"), 0, m_episodes}};
}

QCoro::Task<EpisodeStreams> LocalSource::streams(Provider, Episode episode)
{
    const Stream stream = m_streams.value(episode.episodeKey);
    (void)openable(stream.file);
    co_return EpisodeStreams{QList<Stream>{stream}, QList<Subtitle>()};
}

QCoro::Task<QString> LocalSource::subtitleText(Subtitle)
{
    // The player reads the subtitle files beside a local file itself.
    throw SourceError(QStringLiteral("Failed to load the subtitle"), QStringLiteral("local files have no subtitle files to fetch"));
    // This co_return only makes the function a coroutine, so the throw above reaches the caller
    // through the task.
    co_return {};
}

std::optional<QString> LocalSource::localFile(const Stream &stream) const
{
    // Streams that do not belong to this source are not local files here.
    if (!m_streams.contains(stream.file))
        return std::nullopt;
    return openable(stream.file);
}

QString LocalSource::episodeNote(const Episode &episode) const
{
    if (!m_library || !m_streams.contains(episode.episodeKey))
        return {};
    // The library's missing mark is set by openable() when an open fails, so the note appears
    // after a failed attempt.
    return m_library->isMissing(episode.episodeKey) ? QStringLiteral("File not found") : QString();
}

QString LocalSource::openable(const QString &path) const
{
    // The library may be gone, because QPointer clears itself, and then no file can be vouched
    // for.
    const std::optional<QString> real = m_library ? m_library->openablePath(path) : std::nullopt;
    if (real)
        return *real;
    if (m_library)
        m_library->markMissing(path);
    throw SourceError(QStringLiteral("File not found: ") + QFileInfo(path).fileName());
}
