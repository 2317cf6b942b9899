#pragma once
#include "playback/saved_position.h"

#include <QList>
#include <QObject>
#include <QSqlQuery>
#include <QString>
#include <optional>

/// The positions store's side on its own thread: the SQLite connection and its prepared
/// statements. Every call is made on that thread.
class PositionWriter : public QObject
{
    Q_OBJECT

public:
    explicit PositionWriter(QString path);
    /// Opens the file (moving a broken one aside) and answers every saved place.
    QList<SavedPosition> open();
    void write(const SavedPosition &position);
    void removeTitle(const QString &mediaId);
    /// Closes the connection; the last call.
    void close();

private:
    bool exec(QSqlQuery &query, const char *what);

    QString m_path;
    QString m_connection;
    std::optional<QSqlQuery> m_upsert;
    std::optional<QSqlQuery> m_remove;
};
