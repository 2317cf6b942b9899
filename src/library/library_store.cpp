/*
 * Keeps the library's scan results, series matches and media facts in a SQLite file, opened
 * through SqliteFile under a connection name of its own. apply writes a scan's changed files in
 * one transaction, flags the files of offline roots, and, unless the scan was cancelled, deletes
 * files that vanished or whose root left the library. Parsed release names, candidate lists and
 * chains are stored as compact JSON text and rebuilt by the matching from-JSON helpers. setMatch
 * does not let an automatic match overwrite a manual one.
 */
#include "library/library_store.h"
#include "core/log.h"
#include "core/sqlite_file.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>

namespace {

const SqliteLayout &layout()
{
    // The three lists hold the table definitions, ALTER statements that add reason, candidates and
    // chain to matches, and one SELECT per table that names each of its columns.
    static const SqliteLayout layout{
        2,
        {"CREATE TABLE IF NOT EXISTS files (path TEXT PRIMARY KEY NOT NULL, root TEXT NOT NULL, size INTEGER NOT NULL, "
         "mtime INTEGER NOT NULL, name TEXT NOT NULL, offline INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID",
         "CREATE TABLE IF NOT EXISTS matches (series TEXT PRIMARY KEY NOT NULL, media_id INTEGER, score REAL NOT NULL, "
         "manual INTEGER NOT NULL, reason TEXT NOT NULL DEFAULT '', candidates TEXT NOT NULL DEFAULT '[]', "
         "chain TEXT NOT NULL DEFAULT '[]') WITHOUT ROWID",
         "CREATE TABLE IF NOT EXISTS media (id INTEGER PRIMARY KEY NOT NULL, facts TEXT NOT NULL)"},
        {"ALTER TABLE matches ADD COLUMN reason TEXT NOT NULL DEFAULT ''",
         "ALTER TABLE matches ADD COLUMN candidates TEXT NOT NULL DEFAULT '[]'",
         "ALTER TABLE matches ADD COLUMN chain TEXT NOT NULL DEFAULT '[]'"},
        {"SELECT path, root, size, mtime, name, offline FROM files LIMIT 1",
         "SELECT series, media_id, score, manual, reason, candidates, chain FROM matches LIMIT 1",
         "SELECT id, facts FROM media LIMIT 1"},
    };
    return layout;
}

QString nextConnectionName()
{
    // Each store gets a distinct Qt connection name, libraryStore-1 and then libraryStore-2, so
    // two stores open at once do not share a connection.
    static int count = 0;
    return QStringLiteral("libraryStore-%1").arg(++count);
}

QByteArray nameToJson(const ReleaseName &name)
{
    QJsonObject out{{"group", name.group}, {"title", name.title}, {"version", name.version}, {"season", name.season},
                    {"year", name.year}, {"resolution", name.resolution}, {"checksum", name.checksum},
                    {"extension", name.extension}};
    // extra, episode and lastEpisode are written only when present, so nameFromJson can tell a
    // missing episode from episode 0.
    if (!name.extra.isEmpty())
        out.insert(QStringLiteral("extra"), name.extra);
    if (name.episode)
        out.insert(QStringLiteral("episode"), *name.episode);
    if (name.lastEpisode)
        out.insert(QStringLiteral("lastEpisode"), *name.lastEpisode);
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

ReleaseName nameFromJson(const QByteArray &text)
{
    const QJsonObject in = QJsonDocument::fromJson(text).object();
    const auto number = [&](const char *key) {
        const QJsonValue value = in.value(QLatin1String(key));
        // Only a JSON number counts; a missing key or any other type gives nullopt.
        return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
    };
    // The braces fill ReleaseName in declaration order; a missing string key reads as empty and a
    // missing int key as 0.
    return {in.value("group").toString(), in.value("title").toString(), number("episode"), number("lastEpisode"),
            in.value("version").toInt(), in.value("season").toInt(), in.value("year").toInt(),
            in.value("resolution").toString(), in.value("checksum").toString(), in.value("extension").toString(),
            in.value("extra").toString()};
}

QByteArray candidatesToJson(const QList<MatchCandidate> &candidates)
{
    QJsonArray out;
    for (const MatchCandidate &candidate : candidates)
        out.append(QJsonArray{candidate.mediaId, candidate.score});
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

QList<MatchCandidate> candidatesFromJson(const QByteArray &text)
{
    QList<MatchCandidate> out;
    for (const QJsonValue &entry : QJsonDocument::fromJson(text).array())
        out.append({entry[0].toInt(), entry[1].toDouble()});
    return out;
}

QByteArray chainToJson(const QList<ChainLink> &chain)
{
    QJsonArray out;
    for (const ChainLink &link : chain)
        out.append(QJsonArray{link.mediaId, link.episodes});
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

QList<ChainLink> chainFromJson(const QByteArray &text)
{
    QList<ChainLink> out;
    for (const QJsonValue &entry : QJsonDocument::fromJson(text).array())
        out.append({entry[0].toInt(), entry[1].toInt()});
    return out;
}

// The facts of a media the library shows, and what the player's record needs to start.
QJsonObject shownFacts(const QJsonObject &media)
{
    QJsonObject out;
    // Only these keys are kept; relations, for one, are dropped.
    for (const char *key : {"id", "title", "coverImage", "bannerImage", "episodes", "format", "seasonYear", "synonyms",
                            "isAdult", "siteUrl"}) {
        const QJsonValue value = media.value(QLatin1String(key));
        if (!value.isUndefined())
            out.insert(QLatin1String(key), value);
    }
    return out;
}

LibraryFile fileAt(const QSqlQuery &query)
{
    // The column order must match the SELECT lists in files() and file(): path, root, size, mtime,
    // name, offline.
    return {query.value(0).toString(), query.value(1).toString(), {query.value(2).toLongLong(), query.value(3).toLongLong()},
            nameFromJson(query.value(4).toByteArray()), query.value(5).toBool()};
}

}

std::unique_ptr<LibraryStore> LibraryStore::open(const QString &path)
{
    const QString connection = nextConnectionName();
    // The store keeps the path that openOrReplace answers, not the one it was given.
    const QString inUse = SqliteFile::openOrReplace(connection, path, layout(), lcLibrary(), QStringLiteral("library store"),
                                                    QStringLiteral("Your library"));
    return std::unique_ptr<LibraryStore>(new LibraryStore(connection, inUse));
}

QString LibraryStore::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("library.sqlite"));
}

LibraryStore::LibraryStore(QString connection, QString path)
    : m_connection(std::move(connection))
    , m_path(std::move(path))
{
}

LibraryStore::~LibraryStore()
{
    SqliteFile::close(m_connection);
}

QList<LibraryFile> LibraryStore::files() const
{
    // database(..., false) fetches the named connection without opening it again; a failed query
    // answers an empty list.
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    QList<LibraryFile> out;
    if (!query.exec(QStringLiteral("SELECT path, root, size, mtime, name, offline FROM files ORDER BY path")))
        return out;
    while (query.next())
        out.append(fileAt(query));
    return out;
}

std::optional<LibraryFile> LibraryStore::file(const QString &path) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT path, root, size, mtime, name, offline FROM files WHERE path = ?"));
    query.addBindValue(path);
    // None when the path is not stored or the query fails.
    if (!query.exec() || !query.next())
        return std::nullopt;
    return fileAt(query);
}

QHash<QString, FileStamp> LibraryStore::stamps() const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    QHash<QString, FileStamp> out;
    // Size and mtime by path, in the form of the known stamps that LibraryScanner::start takes.
    if (query.exec(QStringLiteral("SELECT path, size, mtime FROM files"))) {
        while (query.next())
            out.insert(query.value(0).toString(), {query.value(1).toLongLong(), query.value(2).toLongLong()});
    }
    return out;
}

void LibraryStore::apply(const QStringList &roots, const FolderScan &scan)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // The writes, offline marks and removals are committed together.
    db.transaction();
    QSqlQuery write(db);
    write.prepare(QStringLiteral("INSERT INTO files (path, root, size, mtime, name, offline) VALUES (?, ?, ?, ?, ?, 0) "
                                 "ON CONFLICT (path) DO UPDATE SET root = excluded.root, size = excluded.size, "
                                 "mtime = excluded.mtime, name = excluded.name, offline = 0"));
    // Only files the scan reports as changed are written, and writing a file resets its offline
    // flag to 0; unchanged files keep their row as it is.
    const QSet<QString> changed(scan.changed.begin(), scan.changed.end());
    for (const LibraryFile &file : scan.files) {
        if (!changed.contains(file.path))
            continue;
        write.addBindValue(file.path);
        write.addBindValue(file.root);
        write.addBindValue(file.stamp.size);
        write.addBindValue(file.stamp.mtimeMs);
        write.addBindValue(nameToJson(file.name));
        if (!write.exec())
            qCWarning(lcLibrary).noquote() << "library store write failed:" << write.lastError().text();
    }
    QSqlQuery mark(db);
    // The offline != ? condition skips rows that already carry the flag being set.
    mark.prepare(QStringLiteral("UPDATE files SET offline = ? WHERE root = ? AND offline != ?"));
    for (const QString &root : roots) {
        // Roots are compared in cleaned absolute form, both with the stored root column and with
        // offlineRoots.
        const QString absolute = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
        const bool offline = scan.offlineRoots.contains(absolute);
        mark.addBindValue(offline);
        mark.addBindValue(absolute);
        mark.addBindValue(offline);
        mark.exec();
    }
    // A cancelled scan lists only the files it reached, so removing the rest would drop files it
    // never looked at.
    if (!scan.cancelled)
        removeGone(roots, scan);
    db.commit();
}

// Files of reachable folders that the scan did not find, and files of folders no longer in
// the library.
void LibraryStore::removeGone(const QStringList &roots, const FolderScan &scan)
{
    QSet<QString> kept;
    for (const QString &root : roots)
        kept.insert(QDir::cleanPath(QFileInfo(root).absoluteFilePath()));
    QSet<QString> found;
    found.reserve(scan.files.size());
    for (const LibraryFile &file : scan.files)
        found.insert(file.path);
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery all(db);
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("DELETE FROM files WHERE path = ?"));
    QStringList gone;
    if (all.exec(QStringLiteral("SELECT path, root FROM files"))) {
        while (all.next()) {
            const QString root = all.value(1).toString();
            // A file of an offline root is kept although the scan could not see it; a file whose
            // root is no longer among roots is removed whether it was found or not.
            const bool reachable = kept.contains(root) && !scan.offlineRoots.contains(root);
            if (!kept.contains(root) || (reachable && !found.contains(all.value(0).toString())))
                gone.append(all.value(0).toString());
        }
    }
    // Paths are collected first and deleted after the SELECT has been read through, so the table
    // does not change under the running query.
    for (const QString &path : std::as_const(gone)) {
        remove.addBindValue(path);
        remove.exec();
    }
}

QHash<QString, SeriesMatch> LibraryStore::matches() const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    QHash<QString, SeriesMatch> out;
    if (query.exec(QStringLiteral("SELECT series, media_id, score, manual, reason, candidates, chain FROM matches"))) {
        while (query.next()) {
            const QVariant media = query.value(1);
            // A NULL media_id gives a series with no media (mediaId none).
            SeriesMatch match{query.value(0).toString(),
                              media.isNull() ? std::nullopt : std::optional<int>(media.toInt()),
                              query.value(2).toDouble(),
                              query.value(3).toBool(),
                              query.value(4).toString(),
                              candidatesFromJson(query.value(5).toByteArray()),
                              chainFromJson(query.value(6).toByteArray())};
            out.insert(match.seriesKey, match);
        }
    }
    return out;
}

void LibraryStore::setMatch(const SeriesMatch &match)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("INSERT INTO matches (series, media_id, score, manual, reason, candidates, chain) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (series) DO UPDATE SET media_id = excluded.media_id, "
                                 "score = excluded.score, manual = excluded.manual, reason = excluded.reason, "
                                 "candidates = excluded.candidates, chain = excluded.chain "
                                 "WHERE excluded.manual = 1 OR matches.manual = 0"));
    query.addBindValue(match.seriesKey);
    // A null typed as Int binds SQL NULL for an unmatched series.
    query.addBindValue(match.mediaId ? QVariant(*match.mediaId) : QVariant(QMetaType(QMetaType::Int)));
    query.addBindValue(match.score);
    query.addBindValue(match.manual);
    // A null text would bind as NULL, which the column refuses.
    query.addBindValue(match.reason.isEmpty() ? QStringLiteral("") : match.reason);
    query.addBindValue(candidatesToJson(match.candidates));
    query.addBindValue(chainToJson(match.chain));
    if (!query.exec())
        qCWarning(lcLibrary).noquote() << "library match not stored:" << query.lastError().text();
}

void LibraryStore::removeMatch(const QString &seriesKey)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("DELETE FROM matches WHERE series = ?"));
    query.addBindValue(seriesKey);
    // With the row gone, the next setMatch stores any match, manual or automatic.
    query.exec();
}

QHash<int, QJsonObject> LibraryStore::media() const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    QHash<int, QJsonObject> out;
    if (query.exec(QStringLiteral("SELECT id, facts FROM media"))) {
        while (query.next())
            out.insert(query.value(0).toInt(), QJsonDocument::fromJson(query.value(1).toByteArray()).object());
    }
    return out;
}

QJsonObject LibraryStore::setMedia(const QJsonObject &media)
{
    const int id = media.value(QStringLiteral("id")).toInt();
    // A missing id reads as 0, so it stores nothing and answers an empty object, as any id of 0 or
    // below does.
    if (id <= 0)
        return {};
    const QJsonObject facts = shownFacts(media);
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // A known id has its facts replaced as a whole by the latest ones.
    query.prepare(QStringLiteral("INSERT INTO media (id, facts) VALUES (?, ?) ON CONFLICT (id) DO UPDATE SET facts = excluded.facts"));
    query.addBindValue(id);
    query.addBindValue(QJsonDocument(facts).toJson(QJsonDocument::Compact));
    if (!query.exec())
        qCWarning(lcLibrary).noquote() << "library media not stored:" << query.lastError().text();
    // Answers the facts as stored, with only the shown keys.
    return facts;
}
