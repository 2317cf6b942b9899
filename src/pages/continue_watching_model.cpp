/*
 * Builds the continue-watching rows. reload takes the store's unfinished positions in the store's
 * order and looks each one up by media id in the parsed watch history; a position whose title the
 * history lacks gets no row. Both steps are cached: historyRecords parses again only when the
 * history text changes, and rowOf rebuilds a row only when its save time changes. A zero-interval
 * single-shot timer folds a burst of store changes into one reload.
 */
#include "pages/continue_watching_model.h"
#include "core/history_service.h"
#include "core/instances.h"
#include "core/log.h"
#include "core/media_fields.h"
#include "core/preferences.h"
#include "playback/position_store.h"

#include <QHash>
#include <QTimer>

const QHash<QString, QJsonObject> &ContinueWatchingModel::historyRecords()
{
    // The raw history text is the cache key; with no sp instance it is empty.
    const QString text = Instances::sp() ? Instances::sp()->value(QStringLiteral("history")).toString() : QString();
    // An empty m_records counts as stale, so an empty history is read again on each call.
    if (text == m_historyText && !m_records.isEmpty())
        return m_records;
    m_historyText = text;
    m_records.clear();
    // The cached rows go with the records, so a new history text gives rows with new record
    // handles.
    m_rows.clear();
    try {
        for (const QJsonValue &entry : HistoryService::getHistory()) {
            const QJsonObject record = entry.toObject();
            m_records.insert(HistoryService::idText(record.value(QStringLiteral("id"))), record);
        }
    } catch (const std::exception &e) {
        qCWarning(lcPlayer).noquote() << "continue watching cannot read the history:" << e.what();
    }
    return m_records;
}

ContinueWatchingRow ContinueWatchingModel::rowOf(const SavedPosition &saved, const QJsonObject &record)
{
    // References into m_rows: a new id gets a default entry with updated 0 and a null record, and
    // the assignments below update the cache in place.
    auto &[updated, row] = m_rows[saved.key.mediaId];
    // The record check keeps a fresh default entry from passing as a hit when the save time is 0.
    if (updated == saved.updated && row.record)
        return row;
    const double left = saved.remaining();
    updated = saved.updated;
    // Example: position 300 of duration 1200 gives progress 0.25; a duration of 0 or less gives 0,
    // and timeLeft is empty unless remaining is positive. row.record is read before the assignment
    // replaces the row, so an existing handle is kept.
    row = {saved.key.mediaId,
           getEnimeTitle(record),
           getEnimeImage(record, true),
           saved.key.episode,
           QStringLiteral("EP %1").arg(saved.key.episode),
           saved.position,
           saved.duration > 0 ? saved.position / saved.duration : 0.0,
           left > 0 ? clockText(left) + QStringLiteral(" left") : QString(),
           // The same record while the history stays: the open player and the card share it.
           row.record ? row.record : MediaRecord::create(record)};
    return row;
}

ContinueWatchingModel::ContinueWatchingModel(QObject *parent)
    : ContinueWatchingModel(PositionStore::instance(), parent)
{
}

ContinueWatchingModel::ContinueWatchingModel(PositionStore *store, QObject *parent)
    : RowList(parent)
    , m_store(store)
{
    // Saves come every few seconds while a video plays: one reload for a burst of them.
    auto *pending = new QTimer(this);
    // With interval 0 the timeout comes once control returns to the event loop, and each start on
    // a waiting timer restarts it, so the changes handled before that point cause one reload.
    pending->setSingleShot(true);
    pending->setInterval(0);
    connect(pending, &QTimer::timeout, this, &ContinueWatchingModel::reload);
    connect(store, &PositionStore::changed, pending, qOverload<>(&QTimer::start));
    // Filled once here, so the model has rows before the first change of the store.
    reload();
}

void ContinueWatchingModel::reload()
{
    const QHash<QString, QJsonObject> &records = historyRecords();
    QList<ContinueWatchingRow> rows;
    for (const SavedPosition &saved : m_store->unfinished()) {
        // A title the history does not know has nothing to show or reopen.
        if (const auto record = records.constFind(saved.key.mediaId); record != records.constEnd())
            rows.append(rowOf(saved, *record));
    }
    setRows(std::move(rows));
}

void ContinueWatchingModel::remove(int row)
{
    const QString mediaId = at(row).mediaId;
    // A row without an id leaves the store untouched.
    if (!mediaId.isEmpty())
        m_store->removeTitle(mediaId);
}

QHash<int, QByteArray> ContinueWatchingModel::roleNames() const
{
    return {{MediaIdRole, "mediaId"},         {TitleRole, "title"},       {CoverRole, "cover"},
            {EpisodeRole, "episode"},         {EpisodeTextRole, "episodeText"},
            {PositionRole, "position"},       {ProgressRole, "progress"}, {TimeLeftRole, "timeLeft"},
            {RecordRole, "record"}};
}

QVariant ContinueWatchingModel::value(const ContinueWatchingRow &row, int role) const
{
    switch (role) {
    case MediaIdRole: return row.mediaId;
    case TitleRole: return row.title;
    case CoverRole: return row.cover;
    case EpisodeRole: return row.episode;
    case EpisodeTextRole: return row.episodeText;
    case PositionRole: return row.position;
    case ProgressRole: return row.progress;
    case TimeLeftRole: return row.timeLeft;
    // The row's handle is given to QML as a raw QObject pointer; a null handle gives null.
    case RecordRole: return QVariant::fromValue<QObject *>(row.record.data());
    default: return {};
    }
}
