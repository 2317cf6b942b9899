/*
 * Keeps the ordered list of MediaRecord handles behind a grid of cards and exposes each one
 * through the single "record" role. replace and clear reset the model. append inserts rows at the
 * end.
 */
#include "pages/media_list_model.h"

MediaListModel::MediaListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int MediaListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant MediaListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count() || role != RecordRole)
        return {};
    // This returns the raw pointer held by the list's handle as a QObject*.
    return QVariant::fromValue<QObject *>(m_records.at(index.row()).data());
}

QHash<int, QByteArray> MediaListModel::roleNames() const
{
    return {{RecordRole, "record"}};
}

QObject *MediaListModel::recordAt(int row) const
{
    return row >= 0 && row < count() ? m_records.at(row).data() : nullptr;
}

QList<MediaRecordPtr> MediaListModel::recordsOf(const QJsonArray &items)
{
    QList<MediaRecordPtr> records;
    records.reserve(items.size());
    for (const QJsonValue &item : items)
        records.append(MediaRecord::create(item.toObject()));
    return records;
}

void MediaListModel::replace(const QJsonArray &items)
{
    beginResetModel();
    m_records = recordsOf(items);
    endResetModel();
    // countChanged is emitted after every replace, even when the count stays the same.
    emit countChanged();
}

void MediaListModel::append(const QJsonArray &items)
{
    // With no items, the early return avoids beginInsertRows with last below first.
    if (items.isEmpty())
        return;
    const int first = count();
    // The new rows are first through first + n - 1. For example, 20 rows plus 10 items insert rows
    // 20 to 29.
    beginInsertRows({}, first, first + static_cast<int>(items.size()) - 1);
    m_records.append(recordsOf(items));
    endInsertRows();
    emit countChanged();
}

void MediaListModel::clear()
{
    replace({});
}
