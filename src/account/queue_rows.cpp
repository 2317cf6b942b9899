#include "account/queue_rows.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <algorithm>

namespace {
// Probing past damage stops here, whatever the file claims its last row is.
constexpr qint64 kLongestProbe = 100000;

QueueRow rowOf(const QSqlQuery &query)
{
    return {query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toLongLong(),
            query.value(3).toByteArray()};
}

// Rows from `after` on, in order, until the end or the first that cannot be read.
bool scan(QSqlDatabase &db, qint64 after, QList<QueueRow> &rows)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT seq, user_id, media_id, change FROM list_changes WHERE seq > ? ORDER BY seq"));
    query.addBindValue(after);
    if (!query.exec())
        return false;
    while (query.next())
        rows.append(rowOf(query));
    return query.lastError().type() == QSqlError::NoError;
}

qint64 lastSeq(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'list_changes'")) && query.next())
        return std::min(query.value(0).toLongLong(), kLongestProbe);
    return kLongestProbe;
}
}

QList<QueueRow> readableRows(const QString &path)
{
    const QString connection = QStringLiteral("queue-rescue-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QList<QueueRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            // Where a page is damaged, the scan stops; the rows past it are sought one by one.
            const qint64 last = lastSeq(db);
            qint64 at = 0;
            while (!scan(db, at, rows)) {
                at = std::max(at, rows.isEmpty() ? 0 : rows.constLast().seq) + 1;
                if (at > last)
                    break;
                QSqlQuery one(db);
                one.prepare(QStringLiteral("SELECT seq, user_id, media_id, change FROM list_changes WHERE seq = ?"));
                one.addBindValue(at);
                if (one.exec() && one.next())
                    rows.append(rowOf(one));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}
