/*
 * Holds the compare rows and turns each into four texts for QML. setRows replaces the whole list
 * with a model reset, and data picks by role: the title, each side through sideText, and the
 * differing fields through differences. Both helpers are static, so they format a row without
 * needing a model.
 */
#include "pages/tracker_compare_model.h"
#include "account/list_statuses.h"

#include <QStringList>

void TrackerCompareModel::setRows(QList<CompareRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TrackerCompareModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QString TrackerCompareModel::sideText(const std::optional<ListEntryState> &side, double score)
{
    if (!side)
        return QStringLiteral("Not on the list");
    const ListStatus *status = findListStatus(side->status);
    // A status with no known list name shows its raw text; a status whose list name is Watching,
    // with progress 7 and score 8, gives "Watching · 7 · 8".
    return QStringLiteral("%1 · %2 · %3").arg(status ? status->listName : side->status).arg(side->progress).arg(score);
}

QString TrackerCompareModel::differences(const CompareRow &row)
{
    // A missing side is reported before any field is compared, and MyAnimeList is checked before
    // AniList.
    if (!row.mal)
        return QStringLiteral("missing on MyAnimeList");
    if (!row.anilist)
        return QStringLiteral("missing on AniList");
    QStringList fields;
    if (row.anilist->status != row.mal->status)
        fields.append(QStringLiteral("status"));
    if (row.anilist->progress != row.mal->progress)
        fields.append(QStringLiteral("progress"));
    if (row.anilistScore != row.malScore)
        fields.append(QStringLiteral("score"));
    return fields.isEmpty() ? QStringLiteral("score") : fields.join(QStringLiteral(", "));
}

QVariant TrackerCompareModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const CompareRow &row = m_rows.at(index.row());
    switch (role) {
    case TitleRole:
        return row.title;
    case AnilistRole:
        return sideText(row.anilist, row.anilistScore);
    case MalRole:
        return sideText(row.mal, row.malScore);
    case DifferencesRole:
        return differences(row);
    default:
        return {};
    }
}

QHash<int, QByteArray> TrackerCompareModel::roleNames() const
{
    return {{TitleRole, "title"}, {AnilistRole, "anilist"}, {MalRole, "mal"}, {DifferencesRole, "differences"}};
}
