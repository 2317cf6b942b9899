/*
 * Keeps the saved places in two hashes in memory and hands every change to a PositionWriter that
 * lives on a thread of its own. The constructor starts that thread and blocks until the writer has
 * opened the file and answered its rows. save and removeTitle change memory at once and queue the
 * write. flush and the destructor block on the writer's thread, so each write queued before them
 * has run by the time they return. m_latest holds the row key of each title's newest place, which
 * unfinished reads.
 */
#include "playback/position_store.h"
#include "playback/position_writer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

PositionStore *PositionStore::instance()
{
    // A QPointer, so a store deleted along with the application is made again rather than left
    // dangling.
    static QPointer<PositionStore> store;
    if (!store)
        store = new PositionStore(defaultPath(), QCoreApplication::instance());
    return store;
}

PositionStore::PositionStore(const QString &path, QObject *parent)
    : QObject(parent)
    , m_thread(new QThread(this))
    , m_writer(new PositionWriter(path))
{
    m_thread->setObjectName(QStringLiteral("positions"));
    m_writer->moveToThread(m_thread);
    // The thread must run before the blocking call below, which would otherwise wait forever.
    m_thread->start();
    QList<SavedPosition> rows;
    // Blocks until open has run on the writer's thread; its answer lands in `rows`.
    QMetaObject::invokeMethod(m_writer, [writer = m_writer] { return writer->open(); }, Qt::BlockingQueuedConnection, &rows);
    for (const SavedPosition &row : std::as_const(rows))
        remember(row);
}

PositionStore::~PositionStore()
{
    // The connection belongs to the writer's thread, so it is closed there, after any writes still
    // queued.
    QMetaObject::invokeMethod(m_writer, [writer = m_writer] { writer->close(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // The writer has no parent, so it is deleted here by hand, once its thread has stopped.
    delete m_writer;
}

QString PositionStore::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("positions.sqlite"));
}

QString PositionStore::rowKey(const PositionKey &key)
{
    // Joins title, source and episode with a separator character, e.g. ("21", "gogo", 3) gives one
    // key per episode and source.
    return key.mediaId + QChar(0x1f) + key.source + QChar(0x1f) + QString::number(key.episode);
}

void PositionStore::remember(const SavedPosition &position)
{
    const QString key = rowKey(position.key);
    m_rows.insert(key, position);
    const auto latest = m_latest.constFind(position.key.mediaId);
    // Kept as the title's latest when it has none yet, when this row replaces it, or when the
    // latest is not newer. A row from 1500 ms does not displace one from 2000 ms.
    if (latest == m_latest.constEnd() || *latest == key || m_rows.value(*latest).updated <= position.updated)
        m_latest.insert(position.key.mediaId, key);
}

void PositionStore::save(SavedPosition position)
{
    // 0 means not set; rows loaded from the file go straight to remember and keep their own time.
    if (position.updated == 0)
        position.updated = QDateTime::currentMSecsSinceEpoch();
    remember(position);
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, position] { writer->write(position); }, Qt::QueuedConnection);
    emit changed();
}

std::optional<SavedPosition> PositionStore::find(const PositionKey &key) const
{
    // Exact source first; otherwise a scan of every row for the newest place of that title and
    // episode from any source.
    if (const auto exact = m_rows.constFind(rowKey(key)); exact != m_rows.constEnd())
        return *exact;
    std::optional<SavedPosition> found;
    for (const SavedPosition &row : m_rows) {
        if (row.key.mediaId == key.mediaId && row.key.episode == key.episode && (!found || row.updated > found->updated))
            found = row;
    }
    return found;
}

QList<SavedPosition> PositionStore::unfinished() const
{
    QList<SavedPosition> out;
    for (const QString &key : m_latest) {
        const SavedPosition &row = m_rows[key];
        if (!row.watched)
            out.append(row);
    }
    std::sort(out.begin(), out.end(), [](const SavedPosition &a, const SavedPosition &b) { return a.updated > b.updated; });
    return out;
}

void PositionStore::removeTitle(const QString &mediaId)
{
    m_rows.removeIf([&mediaId](const auto &row) { return row.value().key.mediaId == mediaId; });
    m_latest.remove(mediaId);
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, mediaId] { writer->removeTitle(mediaId); }, Qt::QueuedConnection);
    emit changed();
}

void PositionStore::flush()
{
    // An empty call that returns only after every call queued before it has run.
    QMetaObject::invokeMethod(m_writer, [] {}, Qt::BlockingQueuedConnection);
}
