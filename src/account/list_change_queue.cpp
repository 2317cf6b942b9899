/*
 * Keeps list changes that could not be sent yet in a SQLite file, one outbox per tracker and user,
 * ordered by an increasing sequence number. enqueue folds a new change into the one already
 * waiting for the same title and keeps that row's place, so a title has one pending row and is
 * sent where its first change stood. pending reads the rows back in order; the caller deletes each
 * one by its sequence number once it has been sent, and clear drops a user's whole outbox. When
 * the file cannot be used, rows that can still be read are carried into a fresh file.
 */
#include "account/list_change_queue.h"
#include "core/log.h"
#include "account/queue_rows.h"
#include "core/sqlite_file.h"

#include <QDir>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

namespace {
// variables() leaves out mediaId for a removal and never holds the remove or rewatching flags, so
// they are added here for decode to read back.
QByteArray encode(const ListChange &change)
{
    QJsonObject out = change.variables();
    out.insert(QStringLiteral("mediaId"), change.mediaId);
    if (change.remove)
        out.insert(QStringLiteral("remove"), true);
    if (change.rewatching)
        out.insert(QStringLiteral("rewatching"), *change.rewatching);
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

// Keys that are absent stay unset. A removal stored without an entry id was written with id 0, so
// it comes back with entryId 0.
ListChange decode(const QByteArray &text)
{
    const QJsonObject in = QJsonDocument::fromJson(text).object();
    ListChange change;
    change.mediaId = in.value(QStringLiteral("mediaId")).toInt();
    change.remove = in.value(QStringLiteral("remove")).toBool();
    if (in.contains(QStringLiteral("id")))
        change.entryId = in.value(QStringLiteral("id")).toInt();
    if (in.contains(QStringLiteral("status")))
        change.status = in.value(QStringLiteral("status")).toString();
    if (in.contains(QStringLiteral("progress")))
        change.progress = in.value(QStringLiteral("progress")).toInt();
    if (in.contains(QStringLiteral("score")))
        change.score = in.value(QStringLiteral("score")).toDouble();
    if (in.contains(QStringLiteral("rewatching")))
        change.rewatching = in.value(QStringLiteral("rewatching")).toBool();
    return change;
}

// Version 2 gave each tracker its own outbox; the rows of version 1 are AniList's.
const SqliteLayout kLayout{
    2,
    {"CREATE TABLE IF NOT EXISTS list_changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
     " media_id INTEGER NOT NULL, change TEXT NOT NULL, tracker TEXT NOT NULL DEFAULT 'anilist')"},
    {"CREATE TABLE IF NOT EXISTS list_changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
     " media_id INTEGER NOT NULL, change TEXT NOT NULL)",
     "ALTER TABLE list_changes ADD COLUMN tracker TEXT NOT NULL DEFAULT 'anilist'"},
    {"SELECT seq, user_id, media_id, change, tracker FROM list_changes LIMIT 0"}};
}

// The connection name is made unique per instance, so two queues never share a Qt database
// connection.
ListChangeQueue::ListChangeQueue(const QString &path, const QString &tracker)
    : m_connection(QStringLiteral("list-changes-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_tracker(tracker)
{
    // A change the user made must survive a power cut as well as a crash: full syncs.
    const auto carryOver = [this](const QString &aside) { return carryOverFrom(aside); };
    // The queue counts as open only if the file was opened or replaced and full synchronous writes
    // could be turned on.
    m_open = !SqliteFile::openOrReplace(m_connection, path, kLayout, lcAccount(), QStringLiteral("The list change queue"),
                                        QStringLiteral("Your list changes"), carryOver)
                  .isEmpty()
             && exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

// Closes only a connection that was actually registered.
ListChangeQueue::~ListChangeQueue()
{
    if (QSqlDatabase::contains(m_connection))
        SqliteFile::close(m_connection);
}

QString ListChangeQueue::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("list-changes.sqlite"));
}

// Rows keep their sequence numbers, so the carried-over changes stay in their order; the count
// returned is the number of rows read.
int ListChangeQueue::carryOverFrom(const QString &aside)
{
    const QList<QueueRow> rows = readableRows(aside);
    for (const QueueRow &row : rows) {
        exec(QStringLiteral("INSERT INTO list_changes (seq, user_id, media_id, change, tracker) VALUES (?, ?, ?, ?, ?)"),
             {row.seq, row.userId, row.mediaId, row.change, row.tracker});
    }
    return int(rows.size());
}

// Values are bound positionally, in order. A failed prepare returns false without a log line; a
// failed exec is logged.
bool ListChangeQueue::exec(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    qCWarning(lcAccount).noquote() << "list change queue:" << query.lastError().text();
    return false;
}

// A queued change with CURRENT and progress 5, followed by a new change with progress 6, leaves
// one row at the old change's place holding CURRENT and progress 6. The transaction makes the
// fold, the delete and the insert land together.
void ListChangeQueue::enqueue(int userId, const ListChange &change)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.transaction();
    ListChange merged = change;
    QSqlQuery older(db);
    older.prepare(QStringLiteral("SELECT seq, change FROM list_changes WHERE tracker = ? AND user_id = ? AND media_id = ? ORDER BY seq"));
    older.addBindValue(m_tracker);
    older.addBindValue(userId);
    older.addBindValue(change.mediaId);
    older.exec();
    QVariant place;  // the superseded change's place in the order
    while (older.next()) {
        if (!place.isValid())
            place = older.value(0);
        merged = decode(older.value(1).toByteArray()).then(merged);
    }
    // Releases the read before the delete runs on the same connection.
    older.finish();
    exec(QStringLiteral("DELETE FROM list_changes WHERE tracker = ? AND user_id = ? AND media_id = ?"),
         {m_tracker, userId, change.mediaId});
    if (place.isValid())
        exec(QStringLiteral("INSERT INTO list_changes (seq, user_id, media_id, change, tracker) VALUES (?, ?, ?, ?, ?)"),
             {place, userId, change.mediaId, encode(merged), m_tracker});
    else
        exec(QStringLiteral("INSERT INTO list_changes (user_id, media_id, change, tracker) VALUES (?, ?, ?, ?)"),
             {userId, change.mediaId, encode(merged), m_tracker});
    db.commit();
}

// Items come back in sending order, each tagged with the user it was asked for.
QList<ListChangeQueue::Item> ListChangeQueue::pending(int userId) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT seq, change FROM list_changes WHERE tracker = ? AND user_id = ? ORDER BY seq"));
    query.addBindValue(m_tracker);
    query.addBindValue(userId);
    query.exec();
    QList<Item> items;
    while (query.next())
        items.append({query.value(0).toLongLong(), userId, decode(query.value(1).toByteArray())});
    return items;
}

// The sequence number is the table's primary key, so no tracker or user filter is needed.
void ListChangeQueue::remove(qint64 seq)
{
    exec(QStringLiteral("DELETE FROM list_changes WHERE seq = ?"), {seq});
}

void ListChangeQueue::clear(int userId)
{
    exec(QStringLiteral("DELETE FROM list_changes WHERE tracker = ? AND user_id = ?"), {m_tracker, userId});
}

// Returns 0 when the query yields no row.
int ListChangeQueue::count(int userId) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM list_changes WHERE tracker = ? AND user_id = ?"));
    query.addBindValue(m_tracker);
    query.addBindValue(userId);
    query.exec();
    return query.next() ? query.value(0).toInt() : 0;
}
