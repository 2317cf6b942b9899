#pragma once
#include "catalogue/normalized_cache.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CacheWriter;
class QThread;

/// Milliseconds since the epoch; tests set the clock.
using CatalogueClock = std::function<qint64()>;

/// The catalogue cache's persistent box: one SQLite file (WAL) with a row per record and a row
/// per reference between records. Records are read on demand and kept in memory once read or
/// written; writes reach the file from a thread of their own.
class CacheStore : public RecordSource
{
public:
    /// How long records that nothing reaches any more are kept.
    static constexpr qint64 kRetentionMs = 30LL * 24 * 60 * 60 * 1000;

    /// Opens the store at `path`. A file that cannot be opened or is no store of ours is moved
    /// aside and an empty store made in its place (one line logged); when no file can be made
    /// at all, the store lives in memory for this run. Drops stale records at opening.
    static std::unique_ptr<CacheStore> open(const QString &path, CatalogueClock clock, qint64 maxAgeMs);
    ~CacheStore() override;

    [[nodiscard]] std::optional<CacheRecord> record(const QString &key) override;
    /// Those of the records under `keys` not yet in memory are read in one statement.
    [[nodiscard]] QHash<QString, CacheRecord> records(const QStringList &keys) override;
    /// Loads the records under `keys` and all they reach, one statement a key.
    void prefetch(const QStringList &keys) override;
    /// Keeps the records in memory and writes them in one transaction on the store's writing
    /// thread; a failed write is logged and the records stay in memory for this run.
    void write(const QHash<QString, CacheRecord> &records);
    /// Waits until every write so far is in the file.
    void flush() const;

    [[nodiscard]] QString path() const { return m_path; }
    /// Whether the store lives in memory only because no file could be made.
    [[nodiscard]] bool inMemory() const { return m_path.isEmpty(); }
    /// Every stored key, in order (tests, benchmarks).
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] qint64 now() const { return m_clock(); }

private:
    CacheStore(QString connection, QString path, CatalogueClock clock);
    [[nodiscard]] bool prepare();
    void dropStale(qint64 maxAgeMs);
    [[nodiscard]] std::optional<CacheRecord> takeRow(const QSqlQuery &row);
    void startWriter();

    QString m_connection;
    QString m_path;
    CatalogueClock m_clock;
    QSqlQuery m_select;
    QSqlQuery m_reachable;
    QSqlQuery m_selectMany;
    std::unique_ptr<CacheWriter> m_writer;
    std::unique_ptr<QThread> m_thread;
    QHash<QString, CacheRecord> m_loaded;
};
