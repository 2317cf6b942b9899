#pragma once
#include "playback/saved_position.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class PositionWriter;
class QThread;

/// The saved places inside episodes: a SQLite file (WAL) in the data dir, one row per title,
/// source and episode. Reads come from a copy in memory; writes go to the file on a thread of
/// their own, so that saving never holds up a frame.
class PositionStore : public QObject
{
    Q_OBJECT

public:
    /// The store of the running application, in the data dir.
    static PositionStore *instance();
    /// Opens (or makes) the store at `path`; a broken file is moved aside and an empty store begun.
    explicit PositionStore(const QString &path, QObject *parent = nullptr);
    /// Writes whatever is still waiting, then closes the file.
    ~PositionStore() override;

    /// Keeps `position` (its `updated` is set to now when 0).
    void save(SavedPosition position);
    /// The place saved for `key`; failing that, the latest one of the same title and episode
    /// from any source (streams of one episode line up closely enough).
    [[nodiscard]] std::optional<SavedPosition> find(const PositionKey &key) const;
    /// The latest place of each title whose episode is not finished, most recent first.
    [[nodiscard]] QList<SavedPosition> unfinished() const;
    /// Forgets every place saved for a title.
    void removeTitle(const QString &mediaId);
    /// Waits until every write so far is in the file.
    void flush();
    [[nodiscard]] int size() const { return int(m_rows.size()); }
    /// The store's file in the data dir.
    [[nodiscard]] static QString defaultPath();

signals:
    /// A place was saved or a title forgotten.
    void changed();

private:
    [[nodiscard]] static QString rowKey(const PositionKey &key);
    void remember(const SavedPosition &position);

    QThread *m_thread;
    PositionWriter *m_writer;
    QHash<QString, SavedPosition> m_rows;
    // The row key of each title's latest place.
    QHash<QString, QString> m_latest;
};
