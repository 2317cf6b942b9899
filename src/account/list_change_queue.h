#pragma once
#include "account/list_change.h"

#include <QList>
#include <QString>

/// The list changes that could not reach a tracker yet: a SQLite file (WAL) in the data dir, one
/// row a change, kept across restarts and crashes. Each tracker has its own outbox in the file.
/// A later change of an entry supersedes the queued one in its place, so an outbox holds at most
/// one change an entry, in order.
class ListChangeQueue
{
public:
    /// One queued change with its place in the order.
    struct Item {
        qint64 seq = 0;
        int userId = 0;
        ListChange change;
    };

    /// Opens (or makes) the queue at `path`, as the outbox of `tracker`; a file that is no queue
    /// of ours is moved aside.
    explicit ListChangeQueue(const QString &path, const QString &tracker = QStringLiteral("anilist"));
    ~ListChangeQueue();
    ListChangeQueue(const ListChangeQueue &) = delete;
    ListChangeQueue &operator=(const ListChangeQueue &) = delete;

    /// Adds a change of `userId`'s list, merged with a queued change of the same entry.
    void enqueue(int userId, const ListChange &change);
    /// The queued changes of `userId`, oldest first.
    [[nodiscard]] QList<Item> pending(int userId) const;
    /// Removes a change once AniList took it (or refused it for good).
    void remove(qint64 seq);
    /// Removes every change of `userId` (sign-out).
    void clear(int userId);
    [[nodiscard]] int count(int userId) const;
    [[nodiscard]] bool isOpen() const { return m_open; }

    /// The queue's file in the data dir.
    [[nodiscard]] static QString defaultPath();

private:
    int carryOverFrom(const QString &aside);
    bool exec(const QString &sql, const QVariantList &values = {}) const;

    QString m_connection;
    QString m_tracker;
    bool m_open = false;
};
