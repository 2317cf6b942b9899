#include "catalogue/cache_store_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <variant>

namespace {

constexpr int kLayoutVersion = 2;

const char *const kCreate[] = {
    "CREATE TABLE IF NOT EXISTS records (key TEXT PRIMARY KEY NOT NULL, data BLOB NOT NULL, "
    "written_at INTEGER NOT NULL, root INTEGER NOT NULL) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS refs (from_key TEXT NOT NULL, to_key TEXT NOT NULL, "
    "PRIMARY KEY (from_key, to_key)) WITHOUT ROWID",
    "PRAGMA user_version=2",
};

std::optional<QString> run(QSqlQuery &query, const QString &statement)
{
    if (!query.exec(statement))
        return query.lastError().text();
    return std::nullopt;
}

// The first row's first value of a statement, or the fault.
std::variant<QVariant, QString> single(QSqlQuery &query, const QString &statement)
{
    if (auto fault = run(query, statement))
        return *fault;
    return query.next() ? query.value(0) : QVariant();
}

// The store's layout version; an empty file counts as the current one, another program's
// database as a fault. Changes nothing.
std::variant<int, QString> layoutOf(QSqlQuery &query)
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
    if (found > kLayoutVersion)
        return QStringLiteral("it was written by a newer version");
    if (found > 0)
        return found;
    const auto tables = single(query, QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    if (const auto *fault = std::get_if<QString>(&tables))
        return *fault;
    if (std::get<QVariant>(tables).toInt() > 0)
        return QStringLiteral("it holds another program's tables");
    return kLayoutVersion;
}

std::optional<QString> prepareLayout(QSqlQuery &query, int version)
{
    if (version < kLayoutVersion) {
        // An older layout of a cache is dropped, not converted.
        for (const char *statement : {"DROP TABLE IF EXISTS records", "DROP TABLE IF EXISTS refs"}) {
            if (auto fault = run(query, QLatin1String(statement)))
                return fault;
        }
    }
    for (const char *statement : kCreate) {
        if (auto fault = run(query, QLatin1String(statement)))
            return fault;
    }
    for (const char *statement : {"SELECT key, data, written_at, root FROM records LIMIT 1",
                                  "SELECT from_key, to_key FROM refs LIMIT 1"}) {
        if (auto fault = run(query, QLatin1String(statement)))
            return fault;
    }
    return std::nullopt;
}

}

std::optional<QString> CacheStoreFile::open(const QString &connection, const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    if (!db.open())
        return db.lastError().text();
    QSqlQuery query(db);
    const auto layout = layoutOf(query);
    if (const auto *fault = std::get_if<QString>(&layout))
        return *fault;
    for (const char *statement : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        if (auto fault = run(query, QLatin1String(statement)))
            return fault;
    }
    return prepareLayout(query, std::get<int>(layout));
}

void CacheStoreFile::close(const QString &connection)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

QString CacheStoreFile::moveAside(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    const QString target =
        path + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    if (!QFile::rename(path, target))
        return {};
    for (const char *suffix : {"-wal", "-shm"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), target + QLatin1String(suffix));
    }
    return target;
}
