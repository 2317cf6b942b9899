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
    const QString text = Instances::sp() ? Instances::sp()->value(QStringLiteral("history")).toString() : QString();
    if (text == m_historyText && !m_records.isEmpty())
        return m_records;
    m_historyText = text;
    m_records.clear();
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

QVariantMap ContinueWatchingModel::rowOf(const SavedPosition &saved, const QJsonObject &record)
{
    auto &[updated, row] = m_rows[saved.key.mediaId];
    if (updated == saved.updated && !row.isEmpty())
        return row;
    const double left = saved.remaining();
    updated = saved.updated;
    row = {{QStringLiteral("mediaId"), saved.key.mediaId},
           {QStringLiteral("title"), getEnimeTitle(record)},
           {QStringLiteral("cover"), getEnimeImage(record, true)},
           {QStringLiteral("episode"), saved.key.episode},
           {QStringLiteral("episodeText"), QStringLiteral("EP %1").arg(saved.key.episode)},
           {QStringLiteral("position"), saved.position},
           {QStringLiteral("progress"), saved.duration > 0 ? saved.position / saved.duration : 0.0},
           {QStringLiteral("timeLeft"), left > 0 ? clockText(left) + QStringLiteral(" left") : QString()},
           {QStringLiteral("record"), record.toVariantMap()}};
    return row;
}

ContinueWatchingModel::ContinueWatchingModel(QObject *parent)
    : ContinueWatchingModel(PositionStore::instance(), parent)
{
}

ContinueWatchingModel::ContinueWatchingModel(PositionStore *store, QObject *parent)
    : RowsModel({"mediaId", "title", "cover", "episode", "episodeText", "position", "progress", "timeLeft", "record"}, parent)
    , m_store(store)
{
    // Saves come every few seconds while a video plays: one reload for a burst of them.
    auto *pending = new QTimer(this);
    pending->setSingleShot(true);
    pending->setInterval(0);
    connect(pending, &QTimer::timeout, this, &ContinueWatchingModel::reload);
    connect(store, &PositionStore::changed, pending, qOverload<>(&QTimer::start));
    reload();
}

void ContinueWatchingModel::reload()
{
    const QHash<QString, QJsonObject> &records = historyRecords();
    QList<QVariantMap> rows;
    for (const SavedPosition &saved : m_store->unfinished()) {
        // A title the history does not know has nothing to show or reopen.
        if (const auto record = records.constFind(saved.key.mediaId); record != records.constEnd())
            rows.append(rowOf(saved, *record));
    }
    setRows(std::move(rows));
}

void ContinueWatchingModel::remove(int row)
{
    const QString mediaId = get(row).value(QStringLiteral("mediaId")).toString();
    if (!mediaId.isEmpty())
        m_store->removeTitle(mediaId);
}
