/*
 * Writes cache records and their references on a connection of its own, or on the store's
 * connection when both names are the same. open clones the store's connection when the names
 * differ and prepares the insert, unlink and link statements. write runs writeRow for each record
 * inside one transaction, and close releases the statements, then the writer's own connection.
 */
#include "catalogue/cache_writer.h"
#include "core/log.h"
#include "core/sqlite_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>

namespace {
// Collects every string "__ref" at any depth, arrays included, and may list a key more than once:
// {"a":{"__ref":"X"},"b":[{"__ref":"X"}]} gives ["X","X"]. INSERT OR IGNORE takes up the
// duplicates.
void collectRefs(const QJsonValue &value, QStringList &refs)
{
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            collectRefs(item, refs);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QJsonValue ref = object.value(QStringLiteral("__ref"));
        if (ref.isString())
            refs.append(ref.toString());
        for (auto it = object.begin(); it != object.end(); ++it)
            collectRefs(it.value(), refs);
    }
}
}

CacheWriter::CacheWriter(QString source, QString connection)
    : m_source(std::move(source))
    , m_connection(std::move(connection))
{
}

void CacheWriter::open()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (m_connection != m_source) {
        db = QSqlDatabase::cloneDatabase(m_source, m_connection);
        if (!db.open())
            qCWarning(lcCatalogue).noquote() << "catalogue store cannot be written:" << db.lastError().text();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    }
    const std::pair<QSqlQuery *, const char *> statements[] = {
        {&m_insert, "INSERT OR REPLACE INTO records (key, data, written_at, root) VALUES (?, ?, ?, ?)"},
        {&m_unlink, "DELETE FROM refs WHERE from_key = ?"},
        {&m_link, "INSERT OR IGNORE INTO refs (from_key, to_key) VALUES (?, ?)"},
    };
    for (const auto &[query, statement] : statements) {
        *query = QSqlQuery(db);
        // A failed prepare is only logged; later executions then fail, and write rolls back.
        if (!query->prepare(QLatin1String(statement)))
            qCWarning(lcCatalogue).noquote() << "catalogue store statement could not be prepared:" << query->lastError().text();
    }
}

bool CacheWriter::writeRow(const QString &key, const CacheRecord &record)
{
    m_insert.bindValue(0, key);
    m_insert.bindValue(1, QJsonDocument(record.fields).toJson(QJsonDocument::Compact));
    m_insert.bindValue(2, record.writtenAt);
    // The root flag is what dropStale uses to pick which rows get the longer retention.
    m_insert.bindValue(3, NormalizedCache::isRootKey(key) ? 1 : 0);
    // The record's old references are deleted before its current ones are inserted, so refs
    // mirrors only the latest data.
    m_unlink.bindValue(0, key);
    if (!m_insert.exec() || !m_unlink.exec())
        return false;
    QStringList refs;
    collectRefs(record.fields, refs);
    for (const QString &ref : std::as_const(refs)) {
        m_link.bindValue(0, key);
        m_link.bindValue(1, ref);
        if (!m_link.exec())
            return false;
    }
    return true;
}

void CacheWriter::write(const QHash<QString, CacheRecord> &records)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.transaction();
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (!writeRow(it.key(), it.value())) {
            qCWarning(lcCatalogue).noquote() << "catalogue store write failed:" << db.lastError().text()
                                             << m_insert.lastError().text() << m_link.lastError().text();
            // One failing row rolls back the whole batch; the store keeps the records in memory.
            db.rollback();
            return;
        }
    }
    db.commit();
}

void CacheWriter::close()
{
    for (QSqlQuery *query : {&m_insert, &m_unlink, &m_link})
        *query = QSqlQuery();
    // A store in memory shares the store's connection, which the store closes itself.
    if (m_connection != m_source)
        SqliteFile::close(m_connection);
}
