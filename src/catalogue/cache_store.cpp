/*
 * Persists normalized catalogue records in SQLite and serves reads through the in-memory map
 * m_loaded. open names a connection, has SqliteFile open or replace the file, prepares the three
 * read statements, drops stale rows, then starts a CacheWriter. Reads look in m_loaded first and
 * fill it from the file. write updates m_loaded at once and hands the rows to the writer, which
 * for a file store runs on its own thread. Reads therefore see written records before they reach
 * the file, and keys() calls flush so that it sees them in the file.
 */
#include "catalogue/cache_store.h"
#include "catalogue/cache_store_file.h"
#include "catalogue/cache_writer.h"
#include "core/log.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

namespace {

QString nextConnectionName()
{
    // Each call gives a new name (-1, -2, …), so several stores in one process never share a Qt
    // connection.
    static int count = 0;
    return QStringLiteral("graphqlClientStore-%1").arg(++count);
}

std::optional<QJsonObject> parseRow(const QByteArray &data)
{
    QJsonParseError error{};
    // A parse error, or JSON that is not an object, yields nullopt.
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Everything reachable from a key through the references, the key itself included.
const char *const kReachable =
    "WITH RECURSIVE reach(key) AS (SELECT ? UNION SELECT refs.to_key FROM refs JOIN reach ON refs.from_key = reach.key) "
    "SELECT records.key, records.data, records.written_at FROM reach JOIN records ON records.key = reach.key";
}

std::unique_ptr<CacheStore> CacheStore::open(const QString &path, CatalogueClock clock, qint64 maxAgeMs)
{
    const QString connection = nextConnectionName();
    // An empty path back means no file could be made; inMemory() tests exactly that.
    const QString storePath = SqliteFile::openOrReplace(connection, path, CacheStoreFile::layout(), lcCatalogue(),
                                                        QStringLiteral("catalogue store"), QStringLiteral("The catalogue cache"));
    std::unique_ptr<CacheStore> store(new CacheStore(connection, storePath, std::move(clock)));
    // A failed prepare is only logged; executing an unprepared statement then fails, so the reads
    // return nothing.
    if (!store->prepare())
        qCWarning(lcCatalogue) << "catalogue store statements could not be prepared";
    // Stale rows are dropped on the store's own connection before the writer opens its connection.
    store->dropStale(maxAgeMs);
    store->startWriter();
    return store;
}

CacheStore::CacheStore(QString connection, QString path, CatalogueClock clock)
    : m_connection(std::move(connection))
    , m_path(std::move(path))
    , m_clock(std::move(clock))
{
}

CacheStore::~CacheStore()
{
    // The blocking close runs on the writer thread after every write queued before it, so the
    // writer's statements and connection are released on the thread that used them before that
    // thread stops.
    if (m_thread) {
        QMetaObject::invokeMethod(m_writer.get(), [writer = m_writer.get()] { writer->close(); }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    } else if (m_writer) {
        m_writer->close();
    }
    // The prepared statements are released before their connection is closed.
    for (QSqlQuery *query : {&m_select, &m_reachable, &m_selectMany})
        *query = QSqlQuery();
    SqliteFile::close(m_connection);
}

// Writes go to a thread of their own with a connection of their own: a list of thousands of
// entries is tens of milliseconds of SQLite. A store in memory has one connection, so its
// writes stay here.
void CacheStore::startWriter()
{
    // In memory, source and connection share one name, so the writer neither clones nor closes the
    // connection.
    if (inMemory()) {
        m_writer = std::make_unique<CacheWriter>(m_connection, m_connection);
        m_writer->open();
        return;
    }
    m_writer = std::make_unique<CacheWriter>(m_connection, m_connection + QStringLiteral("-writer"));
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("catalogue store"));
    m_writer->moveToThread(m_thread.get());
    m_thread->start();
    // The open is queued as the thread's first call, so it runs before any write queued later.
    QMetaObject::invokeMethod(m_writer.get(), [writer = m_writer.get()] { writer->open(); }, Qt::QueuedConnection);
}

void CacheStore::flush() const
{
    // Queued calls run in order, so this empty blocking call returns only after every earlier
    // write has finished. Writes to a store in memory are already synchronous.
    if (m_thread)
        QMetaObject::invokeMethod(m_writer.get(), [] {}, Qt::BlockingQueuedConnection);
}

bool CacheStore::prepare()
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const std::pair<QSqlQuery *, const char *> statements[] = {
        {&m_select, "SELECT data, written_at FROM records WHERE key = ?"},
        {&m_reachable, kReachable},
        {&m_selectMany, "SELECT key, data, written_at FROM records WHERE key IN (SELECT value FROM json_each(?))"},
    };
    bool prepared = true;
    for (const auto &[query, statement] : statements) {
        *query = QSqlQuery(db);
        // The prepare comes before the &&, so every statement is still prepared after an earlier
        // one fails.
        prepared = query->prepare(QLatin1String(statement)) && prepared;
    }
    return prepared;
}

std::optional<CacheRecord> CacheStore::record(const QString &key)
{
    // Once a key is in memory the file is never read for it again during this store's life.
    if (auto it = m_loaded.constFind(key); it != m_loaded.constEnd())
        return *it;
    m_select.bindValue(0, key);
    if (!m_select.exec() || !m_select.next()) {
        m_select.finish();
        return std::nullopt;
    }
    const auto fields = parseRow(m_select.value(0).toByteArray());
    const qint64 writtenAt = m_select.value(1).toLongLong();
    m_select.finish();
    // A damaged row reads as absent; the next answer that holds it writes it anew.
    if (!fields)
        return std::nullopt;
    CacheRecord record{*fields, writtenAt};
    m_loaded.insert(key, record);
    return record;
}

QHash<QString, CacheRecord> CacheStore::records(const QStringList &keys)
{
    QJsonArray missing;
    QHash<QString, CacheRecord> found;
    for (const QString &key : keys) {
        if (auto it = m_loaded.constFind(key); it != m_loaded.constEnd())
            found.insert(key, *it);
        else
            missing.append(key);
    }
    if (missing.isEmpty())
        return found;
    // All the missing keys are bound as one JSON array, which json_each expands, so any number of
    // keys takes one statement; keys absent from the file, or with damaged rows, are simply
    // missing from the result.
    m_selectMany.bindValue(0, QJsonDocument(missing).toJson(QJsonDocument::Compact));
    if (m_selectMany.exec()) {
        while (m_selectMany.next()) {
            if (auto record = takeRow(m_selectMany))
                found.insert(m_selectMany.value(0).toString(), *record);
        }
    }
    m_selectMany.finish();
    return found;
}

// Keeps a row (key, data, written_at) in memory; a damaged row reads as absent.
std::optional<CacheRecord> CacheStore::takeRow(const QSqlQuery &row)
{
    const auto fields = parseRow(row.value(1).toByteArray());
    if (!fields)
        return std::nullopt;
    const CacheRecord record{*fields, row.value(2).toLongLong()};
    m_loaded.insert(row.value(0).toString(), record);
    return record;
}

void CacheStore::prefetch(const QStringList &keys)
{
    for (const QString &key : keys) {
        if (m_loaded.contains(key))
            continue;
        m_reachable.bindValue(0, key);
        if (!m_reachable.exec())
            continue;
        while (m_reachable.next()) {
            // A record already in memory is not replaced by the file's copy, which may be older
            // than a write still queued.
            if (!m_loaded.contains(m_reachable.value(0).toString()))
                (void)takeRow(m_reachable);
        }
        m_reachable.finish();
    }
}

void CacheStore::write(const QHash<QString, CacheRecord> &records)
{
    // Memory is updated before the write is queued, so reads made right after this see the new
    // records.
    for (auto it = records.begin(); it != records.end(); ++it)
        m_loaded.insert(it.key(), it.value());
    if (m_thread)
        QMetaObject::invokeMethod(m_writer.get(), [writer = m_writer.get(), records] { writer->write(records); }, Qt::QueuedConnection);
    else
        m_writer->write(records);
}

QStringList CacheStore::keys() const
{
    // The flush makes queued writes visible to this query on the store's connection.
    flush();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    QStringList keys;
    if (query.exec(QStringLiteral("SELECT key FROM records ORDER BY key"))) {
        while (query.next())
            keys.append(query.value(0).toString());
    }
    return keys;
}

// Root fields past the retention are dropped, then every record that no root field reaches
// and that was not written within the retention, then the references of dropped records.
void CacheStore::dropStale(qint64 maxAgeMs)
{
    // All three deletes run in one transaction and commit together.
    const qint64 now = m_clock();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    db.transaction();
    query.prepare(QStringLiteral("DELETE FROM records WHERE root = 1 AND written_at < ?"));
    // Root fields are kept for the longer of the retention and maxAgeMs: with a 24 h maximum age
    // the cutoff is now minus 30 days (2592000000 ms).
    query.bindValue(0, now - std::max(kRetentionMs, maxAgeMs));
    query.exec();
    int dropped = query.numRowsAffected();
    // Reachability is worked out after the roots are deleted, so records reached only from dropped
    // roots are deleted too once they are older than the retention.
    query.prepare(QStringLiteral(
        "WITH RECURSIVE reach(key) AS (SELECT key FROM records WHERE root = 1 "
        "UNION SELECT refs.to_key FROM refs JOIN reach ON refs.from_key = reach.key) "
        "DELETE FROM records WHERE root = 0 AND written_at < ? AND key NOT IN (SELECT key FROM reach)"));
    query.bindValue(0, now - kRetentionMs);
    query.exec();
    dropped += std::max(0, query.numRowsAffected());
    // References whose source row is gone are removed, so later reach queries do not walk through
    // them.
    query.exec(QStringLiteral("DELETE FROM refs WHERE from_key NOT IN (SELECT key FROM records)"));
    db.commit();
    if (dropped > 0)
        qCDebug(lcCatalogue) << "catalogue store dropped" << dropped << "stale records";
}
