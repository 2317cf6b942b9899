/*
 * Keeps one list's MediaList objects as a Qt list model, ordered by updatedAt with the newest
 * first. setEntries resets the whole model. updateEntries instead drops the rows whose mediaId is
 * absent from the new snapshot, then walks the sorted snapshot and lets placeRow insert, move or
 * overwrite one row at a time, so each row before the current position already matches. data reads
 * fields from the stored JSON, and recordOf caches one MediaRecord per media id.
 */
#include "pages/list_entry_model.h"

#include <QSet>
#include <algorithm>

namespace {
int mediaIdOf(const QJsonObject &entry)
{
    return entry.value(QStringLiteral("mediaId")).toInt();
}

void sortByUpdate(QList<QJsonObject> &entries)
{
    // stable_sort keeps the incoming order of entries with equal timestamps, so the same snapshot
    // always yields the same rows.
    std::stable_sort(entries.begin(), entries.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("updatedAt")).toInteger() > b.value(QStringLiteral("updatedAt")).toInteger();
    });
}
}

void ListEntryModel::setEntries(QList<QJsonObject> entries)
{
    sortByUpdate(entries);
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

void ListEntryModel::updateEntries(QList<QJsonObject> entries)
{
    // With no rows there is nothing to preserve, so a plain reset is used.
    if (m_entries.isEmpty()) {
        setEntries(std::move(entries));
        return;
    }
    sortByUpdate(entries);
    QSet<int> kept;
    for (const QJsonObject &entry : std::as_const(entries))
        kept.insert(mediaIdOf(entry));
    // Removal runs backwards so that removing a row does not shift the indices still to be
    // visited.
    for (qsizetype row = m_entries.size() - 1; row >= 0; --row) {
        if (!kept.contains(mediaIdOf(m_entries.at(row)))) {
            beginRemoveRows({}, int(row), int(row));
            m_entries.removeAt(row);
            endRemoveRows();
        }
    }
    for (qsizetype row = 0; row < entries.size(); ++row)
        placeRow(int(row), entries.at(row));
}

void ListEntryModel::placeRow(int row, const QJsonObject &entry)
{
    const int id = mediaIdOf(entry);
    int at = row;
    // Only rows from row onward are searched, because earlier rows are already placed. With ids
    // [5,9,3] and entry 3 placed at row 1, the search stops at 2 and the row moves up to give
    // [5,3,9].
    while (at < m_entries.size() && mediaIdOf(m_entries.at(at)) != id)
        ++at;
    if (at == m_entries.size()) {
        beginInsertRows({}, row, row);
        m_entries.insert(row, entry);
        endInsertRows();
        return;
    }
    if (at != row) {
        beginMoveRows({}, at, at, {}, row);
        m_entries.move(at, row);
        endMoveRows();
    }
    // dataChanged is emitted only for a changed object, so an unchanged row's delegate stays
    // untouched.
    if (m_entries.at(row) != entry) {
        m_entries[row] = entry;
        emit dataChanged(index(row), index(row));
    }
}

int ListEntryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QString ListEntryModel::progressText(const QJsonObject &entry)
{
    const QJsonValue episodes = entry.value(QStringLiteral("media")).toObject().value(QStringLiteral("episodes"));
    return QStringLiteral("%1 / %2").arg(entry.value(QStringLiteral("progress")).toInt())
        .arg(episodes.isDouble() ? QString::number(episodes.toInt()) : QStringLiteral("?"));
}

QVariant ListEntryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const QJsonObject &entry = m_entries.at(index.row());
    const QJsonObject media = entry.value(QStringLiteral("media")).toObject();
    switch (role) {
    case MediaIdRole:
        return entry.value(QStringLiteral("mediaId")).toInt();
    case TitleRole:
        return media.value(QStringLiteral("title")).toObject().value(QStringLiteral("userPreferred")).toString();
    case CoverRole:
        return media.value(QStringLiteral("coverImage")).toObject().value(QStringLiteral("large")).toString();
    case ProgressRole:
        return progressText(entry);
    case ScoreRole:
        return entry.value(QStringLiteral("score")).toDouble();
    case RecordRole:
        return QVariant::fromValue<QObject *>(recordOf(entry.value(QStringLiteral("mediaId")).toInt(), media));
    default:
        return {};
    }
}

MediaRecord *ListEntryModel::recordOf(int mediaId, const QJsonObject &media) const
{
    // operator[] inserts a null handle for an unseen id, which is then filled from the media
    // object. Later calls return that same record even if the media object differs.
    MediaRecordPtr &record = m_records[mediaId];
    if (!record)
        record = MediaRecord::create(media);
    return record.data();
}

QHash<int, QByteArray> ListEntryModel::roleNames() const
{
    return {{MediaIdRole, "mediaId"}, {TitleRole, "title"}, {CoverRole, "cover"},
            {ProgressRole, "progress"}, {ScoreRole, "score"}, {RecordRole, "record"}};
}
