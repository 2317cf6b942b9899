#pragma once
#include "catalogue/normalized_cache.h"

#include <QHash>
#include <QObject>
#include <QSqlQuery>
#include <QString>

/// The catalogue store's writes: a connection of their own and its statements. Every call is
/// made on one thread, the store's writing thread or, for a store in memory, the store's own.
class CacheWriter : public QObject
{
public:
    /// Writes through `connection`; `source` is the store's connection, opened anew under
    /// `connection` unless both are the same (a store in memory has one connection only).
    CacheWriter(QString source, QString connection);
    /// Opens the connection and prepares the statements.
    void open();
    /// Writes the records in one transaction; a failed write is logged and rolled back.
    void write(const QHash<QString, CacheRecord> &records);
    /// Closes the connection when it is the writer's own; the last call.
    void close();

private:
    [[nodiscard]] bool writeRow(const QString &key, const CacheRecord &record);

    QString m_source;
    QString m_connection;
    QSqlQuery m_insert;
    QSqlQuery m_unlink;
    QSqlQuery m_link;
};
