#pragma once
#include "graphql/graphql.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

/// One stored record: its fields by storage key, and when it was last written (ms since epoch).
/// A root field's record holds its value under "value"; an object with a type name and an id
/// is one record under "Type:id", and other objects are kept inside the record that holds them.
struct CacheRecord {
    QJsonObject fields;
    qint64 writtenAt = 0;
};

/// Where the cache's records live: the SQLite store, or memory (tests, fuzzing).
class RecordSource
{
public:
    virtual ~RecordSource() = default;
    /// The record stored under `key`, if any.
    [[nodiscard]] virtual std::optional<CacheRecord> record(const QString &key) = 0;
    /// The records stored under `keys`, those that exist.
    [[nodiscard]] virtual QHash<QString, CacheRecord> records(const QStringList &keys);
    /// A hint that the records under `keys`, and those they refer to, are about to be read.
    virtual void prefetch(const QStringList &keys) { Q_UNUSED(keys); }
};

/// Records kept in memory only.
class MemoryRecords : public RecordSource
{
public:
    [[nodiscard]] std::optional<CacheRecord> record(const QString &key) override;
    void write(const QHash<QString, CacheRecord> &records);
    [[nodiscard]] const QHash<QString, CacheRecord> &all() const { return m_records; }

private:
    QHash<QString, CacheRecord> m_records;
};

/// The rules of the normalised cache: how an answer is split into records and how an operation
/// is read back from them. A root field older than the maximum age counts as absent.
class NormalizedCache
{
public:
    NormalizedCache(RecordSource &source, qint64 maxAgeMs);

    /// The operation's data read from the records, or nothing when any part of it is missing
    /// (partial data is a miss). `variables` include the operation's defaults.
    [[nodiscard]] std::optional<QJsonObject> read(const GraphQL::Operation &operation, const QJsonObject &variables,
                                                  qint64 now) const;
    /// The records that an answer's data (of a query or a mutation) writes, merged with the
    /// stored ones; nothing when the data does not have the shape that the operation selects.
    [[nodiscard]] std::optional<QHash<QString, CacheRecord>> normalize(const GraphQL::Operation &operation,
                                                                       const QJsonObject &variables,
                                                                       const QJsonObject &data, qint64 now) const;

    /// The key of a field in a stored record: its name, and its arguments when it has any.
    [[nodiscard]] static QString storageKey(const GraphQL::Field &field, const QJsonObject &variables);
    /// The record key of a root field's storage key.
    [[nodiscard]] static QString rootKey(const QString &storageKey);
    /// Whether a record key is that of a root field.
    [[nodiscard]] static bool isRootKey(const QString &key);

private:
    RecordSource &m_source;
    qint64 m_maxAgeMs;
};
