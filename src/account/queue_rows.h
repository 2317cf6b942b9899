#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

/// One row of a list-change queue file, as stored.
struct QueueRow {
    qint64 seq = 0;
    qint64 userId = 0;
    qint64 mediaId = 0;
    QByteArray change;
    /// The tracker whose outbox holds the row ("anilist" in files made before there were others).
    QString tracker = QStringLiteral("anilist");
};

/// The rows that can still be read from a damaged queue file, oldest first: a plain scan up to
/// the first damaged page, then the rows past it one by one, skipping those that cannot be read.
[[nodiscard]] QList<QueueRow> readableRows(const QString &path);
