#include "pages/continue_watching_model.h"
#include "core/history_service.h"
#include "core/log.h"
#include "core/media_fields.h"
#include "playback/position_store.h"

#include <QHash>
#include <QTimer>

namespace {
// The watch history's records by id text: what a row shows and what the player reopens.
QHash<QString, QJsonObject> historyRecords()
{
    QHash<QString, QJsonObject> out;
    try {
        for (const QJsonValue &entry : HistoryService::getHistory()) {
            const QJsonObject record = entry.toObject();
            out.insert(HistoryService::idText(record.value(QStringLiteral("id"))), record);
        }
    } catch (const std::exception &e) {
        qCWarning(lcPlayer).noquote() << "continue watching cannot read the history:" << e.what();
    }
    return out;
}

QVariantMap rowOf(const SavedPosition &saved, const QJsonObject &record)
{
    const double left = saved.remaining();
    return {{QStringLiteral("mediaId"), saved.key.mediaId},
            {QStringLiteral("title"), getEnimeTitle(record)},
            {QStringLiteral("cover"), getEnimeImage(record, true)},
            {QStringLiteral("episode"), saved.key.episode},
            {QStringLiteral("episodeText"), QStringLiteral("EP %1").arg(saved.key.episode)},
            {QStringLiteral("position"), saved.position},
            {QStringLiteral("progress"), saved.duration > 0 ? saved.position / saved.duration : 0.0},
            {QStringLiteral("timeLeft"), left > 0 ? clockText(left) + QStringLiteral(" left") : QString()},
            {QStringLiteral("record"), record.toVariantMap()}};
}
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
    const QHash<QString, QJsonObject> records = historyRecords();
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
