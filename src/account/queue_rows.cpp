#include "account/queue_rows.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <algorithm>

namespace {
// Probing past damage stops here, whatever the file claims its last row is.
constexpr qint64 kLongestProbe = 100000;
constexpr qint64 kProbeWithoutRecord = 1000;

QueueRow rowOf(const QSqlQuery &query)
{
    return {query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toLongLong(),
            query.value(3).toByteArray(), query.value(4).toString()};
}

// The columns read: files from before the per-tracker outboxes hold AniList's changes only.
QString columns(QSqlDatabase &db)
{
    QSqlQuery probe(db);
    const bool hasTracker = probe.exec(QStringLiteral("SELECT tracker FROM list_changes LIMIT 0"));
    return hasTracker ? QStringLiteral("seq, user_id, media_id, change, tracker")
                      : QStringLiteral("seq, user_id, media_id, change, 'anilist'");
}

// Rows from `after` on, in order, until the end or the first that cannot be read.
bool scan(QSqlDatabase &db, const QString &columns, qint64 after, QList<QueueRow> &rows)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM list_changes WHERE seq > ? ORDER BY seq").arg(columns));
    query.addBindValue(after);
    if (!query.exec())
        return false;
    while (query.next())
        rows.append(rowOf(query));
    return query.lastError().type() == QSqlError::NoError;
}

// The last place the queue handed out; past the rows read when its own record is damaged too.
qint64 lastSeq(QSqlDatabase &db, const QList<QueueRow> &read)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'list_changes'")) && query.next())
        return std::min(query.value(0).toLongLong(), kLongestProbe);
    return (read.isEmpty() ? 0 : read.constLast().seq) + kProbeWithoutRecord;
}

bool schemaReadable(QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema")) && query.next();
}
}

QList<QueueRow> readableRows(const QString &path)
{
    const QString connection = QStringLiteral("queue-rescue-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QList<QueueRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // Immutable: read as it lies, with no lock, journal or shared-memory file made beside it.
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (db.open() && schemaReadable(db)) {
            // Where a page is damaged, the scan stops; the rows past it are sought one by one.
            qint64 at = 0;
            const QString read = columns(db);
            if (!scan(db, read, at, rows)) {
                const qint64 last = lastSeq(db, rows);
                do {
                    at = std::max(at, rows.isEmpty() ? 0 : rows.constLast().seq) + 1;
                    if (at > last)
                        break;
                    QSqlQuery one(db);
                    one.prepare(QStringLiteral("SELECT %1 FROM list_changes WHERE seq = ?").arg(read));
                    one.addBindValue(at);
                    if (one.exec() && one.next())
                        rows.append(rowOf(one));
                } while (!scan(db, read, at, rows));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}
