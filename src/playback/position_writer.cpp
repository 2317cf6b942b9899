/*
 * Owns the SQLite connection of the positions store; each method runs on the writer's thread. open
 * loads every row and prepares the upsert and delete statements once, and write and removeTitle
 * bind and run them. Before open or after close the statements are unset, and those two calls do
 * nothing. close releases the statements before the connection they use.
 */
#include "playback/position_writer.h"
#include "core/log.h"
#include "core/sqlite_file.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>
#include <QVariant>

namespace {
// One row per title, source and episode, keyed on all three; WITHOUT ROWID stores the rows in that
// key's order.
const SqliteLayout kLayout{
    1,
    {"CREATE TABLE IF NOT EXISTS positions (media_id TEXT NOT NULL, source TEXT NOT NULL, episode INTEGER NOT NULL,"
     " position REAL NOT NULL, duration REAL NOT NULL, watched INTEGER NOT NULL, updated INTEGER NOT NULL,"
     " PRIMARY KEY (media_id, source, episode)) WITHOUT ROWID"},
    {},
    {"SELECT media_id, source, episode, position, duration, watched, updated FROM positions LIMIT 0"}};
}

PositionWriter::PositionWriter(QString path)
    : m_path(std::move(path))
    , m_connection(QStringLiteral("positions-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

QList<SavedPosition> PositionWriter::open()
{
    // An empty answer is treated as failure and only logged; the copy in memory still serves this
    // run.
    if (SqliteFile::openOrReplace(m_connection, m_path, kLayout, lcPlayer(), QStringLiteral("The positions store"),
                                    QStringLiteral("Your watch positions"))
            .isEmpty())
        qCWarning(lcPlayer) << "positions are kept for this run only";
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QList<SavedPosition> rows;
    QSqlQuery all(db);
    if (all.exec(QStringLiteral("SELECT media_id, source, episode, position, duration, watched, updated FROM positions"))) {
        while (all.next()) {
            // Columns in the SELECT's order: the key's three parts, then position, duration,
            // watched and updated.
            rows.append({{all.value(0).toString(), all.value(1).toString(), all.value(2).toInt()}, all.value(3).toDouble(),
                         all.value(4).toDouble(), all.value(5).toBool(), all.value(6).toLongLong()});
        }
    }
    // Prepared once here and reused on every save and removal.
    m_upsert.emplace(db);
    m_upsert->prepare(QStringLiteral(
        "INSERT INTO positions (media_id, source, episode, position, duration, watched, updated) VALUES (?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (media_id, source, episode) DO UPDATE SET position = excluded.position,"
        " duration = excluded.duration, watched = excluded.watched, updated = excluded.updated"));
    m_remove.emplace(db);
    m_remove->prepare(QStringLiteral("DELETE FROM positions WHERE media_id = ?"));
    return rows;
}

void PositionWriter::write(const SavedPosition &position)
{
    if (!m_upsert)
        return;
    // Same order as the placeholders; watched is bound as an int for its INTEGER column.
    const QVariant values[] = {position.key.mediaId, position.key.source, position.key.episode, position.position,
                               position.duration, int(position.watched), position.updated};
    for (int i = 0; i < int(std::size(values)); ++i)
        m_upsert->bindValue(i, values[i]);
    exec(*m_upsert, "save");
}

void PositionWriter::removeTitle(const QString &mediaId)
{
    if (!m_remove)
        return;
    m_remove->bindValue(0, mediaId);
    exec(*m_remove, "remove");
}

void PositionWriter::close()
{
    // The statements are released first, since they still use the connection being closed.
    m_upsert.reset();
    m_remove.reset();
    if (QSqlDatabase::contains(m_connection))
        SqliteFile::close(m_connection);
}

bool PositionWriter::exec(QSqlQuery &query, const char *what)
{
    if (query.exec())
        return true;
    // A failure is logged and answered as false; write and removeTitle do not check it.
    qCWarning(lcPlayer).noquote() << "positions store could not" << what << query.lastError().text();
    return false;
}
