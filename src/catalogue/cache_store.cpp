#include "catalogue/cache_store.h"
#include "core/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlError>
#include <variant>

namespace {

constexpr int kSchemaVersion = 1;

QString nextConnectionName()
{
    static int count = 0;
    return QStringLiteral("graphqlClientStore-%1").arg(++count);
}

std::optional<QString> run(QSqlQuery &query, const QString &statement)
{
    if (!query.exec(statement))
        return query.lastError().text();
    return std::nullopt;
}

// Answers the first row's first value of a statement, or the fault.
std::variant<QVariant, QString> single(QSqlQuery &query, const QString &statement)
{
    if (auto fault = run(query, statement))
        return *fault;
    return query.next() ? query.value(0) : QVariant();
}

// Reads, without changing anything, whether the file is a sound store of ours (or empty).
std::optional<QString> checkIdentity(QSqlQuery &query)
{
    const auto check = single(query, QStringLiteral("PRAGMA quick_check"));
    if (const auto *fault = std::get_if<QString>(&check))
        return *fault;
    if (std::get<QVariant>(check).toString() != u"ok")
        return QStringLiteral("the integrity check failed");
    const auto version = single(query, QStringLiteral("PRAGMA user_version"));
    if (const auto *fault = std::get_if<QString>(&version))
        return *fault;
    const int found = std::get<QVariant>(version).toInt();
    if (found > kSchemaVersion)
        return QStringLiteral("it was written by a newer version");
    if (found == 0) {
        const auto tables = single(query, QStringLiteral("SELECT count(*) FROM sqlite_schema"));
        if (const auto *fault = std::get_if<QString>(&tables))
            return *fault;
        if (std::get<QVariant>(tables).toInt() > 0)
            return QStringLiteral("it holds another program's tables");
        return std::nullopt;
    }
    return run(query, QStringLiteral("SELECT key, data, refs, written_at, root FROM records LIMIT 1"));
}

// Opens the file and makes sure that it is a sound store of ours; answers the fault otherwise.
std::optional<QString> openDatabase(const QString &connection, const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    if (!db.open())
        return db.lastError().text();
    QSqlQuery query(db);
    if (auto fault = checkIdentity(query))
        return fault;
    for (const char *statement :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
          "CREATE TABLE IF NOT EXISTS records (key TEXT PRIMARY KEY NOT NULL, data BLOB NOT NULL, "
          "refs TEXT NOT NULL, written_at INTEGER NOT NULL, root INTEGER NOT NULL) WITHOUT ROWID",
          "PRAGMA user_version=1"}) {
        if (auto fault = run(query, QLatin1String(statement)))
            return fault;
    }
    return std::nullopt;
}

void closeConnection(const QString &connection)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// Moves the file and its write-ahead log aside; answers where it went, or an empty text.
QString moveAside(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    const QString target = path + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    if (!QFile::rename(path, target))
        return {};
    for (const char *suffix : {"-wal", "-shm"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), target + QLatin1String(suffix));
    }
    return target;
}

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

std::unique_ptr<CacheStore> CacheStore::open(const QString &path, CatalogueClock clock, qint64 maxAgeMs)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString connection = nextConnectionName();
    QString storePath = path;
    if (auto fault = openDatabase(connection, path)) {
        closeConnection(connection);
        const QString aside = moveAside(path);
        const auto again = openDatabase(connection, path);
        if (again) {
            closeConnection(connection);
            openDatabase(connection, QStringLiteral(":memory:"));
            storePath.clear();
        }
        qCWarning(lcCatalogue).noquote()
            << QStringLiteral("catalogue store %1 could not be opened (%2); %3, %4")
                   .arg(path, *fault, aside.isEmpty() ? QStringLiteral("nothing moved") : QStringLiteral("moved to ") + aside,
                        again ? QStringLiteral("the cache lives in memory for this run (") + *again + u')'
                              : QStringLiteral("began an empty store"));
    }
    std::unique_ptr<CacheStore> store(new CacheStore(connection, storePath, std::move(clock)));
    if (!store->prepare())
        qCWarning(lcCatalogue) << "catalogue store statements could not be prepared";
    store->dropStale(maxAgeMs);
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
    m_select = QSqlQuery();
    m_insert = QSqlQuery();
    closeConnection(m_connection);
}

bool CacheStore::prepare()
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    m_select = QSqlQuery(db);
    m_insert = QSqlQuery(db);
    return m_select.prepare(QStringLiteral("SELECT data, written_at FROM records WHERE key = ?"))
           && m_insert.prepare(QStringLiteral("INSERT OR REPLACE INTO records (key, data, refs, written_at, root) VALUES (?, ?, ?, ?, ?)"));
}

std::optional<CacheRecord> CacheStore::record(const QString &key)
{
    if (auto it = m_loaded.constFind(key); it != m_loaded.constEnd())
        return *it;
    m_select.bindValue(0, key);
    if (!m_select.exec() || !m_select.next()) {
        m_select.finish();
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(m_select.value(0).toByteArray(), &error);
    const qint64 writtenAt = m_select.value(1).toLongLong();
    m_select.finish();
    // A damaged row reads as absent; the next answer that holds it writes it anew.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    CacheRecord record{document.object(), writtenAt};
    m_loaded.insert(key, record);
    return record;
}

void CacheStore::write(const QHash<QString, CacheRecord> &records)
{
    for (auto it = records.begin(); it != records.end(); ++it)
        m_loaded.insert(it.key(), it.value());
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.transaction();
    for (auto it = records.begin(); it != records.end(); ++it) {
        QStringList refs;
        collectRefs(it->fields, refs);
        m_insert.bindValue(0, it.key());
        m_insert.bindValue(1, QJsonDocument(it->fields).toJson(QJsonDocument::Compact));
        m_insert.bindValue(2, refs.isEmpty() ? QStringLiteral("") : refs.join(u'\n'));
        m_insert.bindValue(3, it->writtenAt);
        m_insert.bindValue(4, NormalizedCache::isRootKey(it.key()) ? 1 : 0);
        if (!m_insert.exec()) {
            qCWarning(lcCatalogue).noquote() << "catalogue store write failed:" << m_insert.lastError().text();
            db.rollback();
            return;
        }
    }
    db.commit();
}

QStringList CacheStore::keys() const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    QStringList keys;
    if (query.exec(QStringLiteral("SELECT key FROM records ORDER BY key"))) {
        while (query.next())
            keys.append(query.value(0).toString());
    }
    return keys;
}

// Root fields past the retention are dropped, then every record that no root field reaches
// and that was not written within the retention.
void CacheStore::dropStale(qint64 maxAgeMs)
{
    const qint64 now = m_clock();
    const qint64 rootLimit = now - std::max(kRetentionMs, maxAgeMs);
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT key, refs, written_at, root FROM records")))
        return;
    QHash<QString, QStringList> refs;
    QHash<QString, qint64> writtenAt;
    QStringList pending;
    QStringList dropped;
    while (query.next()) {
        const QString key = query.value(0).toString();
        const qint64 written = query.value(2).toLongLong();
        refs.insert(key, query.value(1).toString().split(u'\n', Qt::SkipEmptyParts));
        writtenAt.insert(key, written);
        if (query.value(3).toInt() == 0)
            continue;
        (written < rootLimit ? dropped : pending).append(key);
    }
    QSet<QString> reached(pending.begin(), pending.end());
    while (!pending.isEmpty()) {
        for (const QString &next : refs.value(pending.takeLast())) {
            if (!reached.contains(next)) {
                reached.insert(next);
                pending.append(next);
            }
        }
    }
    for (auto it = writtenAt.begin(); it != writtenAt.end(); ++it) {
        if (!reached.contains(it.key()) && !NormalizedCache::isRootKey(it.key()) && it.value() < now - kRetentionMs)
            dropped.append(it.key());
    }
    if (dropped.isEmpty())
        return;
    db.transaction();
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("DELETE FROM records WHERE key = ?"));
    for (const QString &key : std::as_const(dropped)) {
        remove.bindValue(0, key);
        remove.exec();
    }
    db.commit();
    qCDebug(lcCatalogue) << "catalogue store dropped" << dropped.size() << "stale records";
}
