#include "pages/list_entry_model.h"

#include <algorithm>

void ListEntryModel::setEntries(QList<QJsonObject> entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("updatedAt")).toInteger() > b.value(QStringLiteral("updatedAt")).toInteger();
    });
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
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
        return media.toVariantMap();
    default:
        return {};
    }
}

QHash<int, QByteArray> ListEntryModel::roleNames() const
{
    return {{MediaIdRole, "mediaId"}, {TitleRole, "title"}, {CoverRole, "cover"},
            {ProgressRole, "progress"}, {ScoreRole, "score"}, {RecordRole, "record"}};
}
