/*
 * Serves the ShelfCard list to QML as a flat list. Each card is one row, and each field is exposed
 * through a named role. setCards swaps the whole list in one model reset.
 */
#include "pages/local_shelf_model.h"

int LocalShelfModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant LocalShelfModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const ShelfCard &card = m_cards.at(index.row());
    switch (role) {
    case SeriesKeyRole: return card.seriesKey;
    case MediaIdRole: return card.mediaId;
    case Qt::DisplayRole:
    // DisplayRole and TitleRole both return the title.
    case TitleRole: return card.title;
    case ParsedNameRole: return card.parsedName;
    case CoverRole: return card.cover;
    // The summary is rebuilt from the card's counts on each call.
    case SummaryRole: return card.summary();
    case UnwatchedRole: return card.unwatched;
    case OfflineRole: return card.offline;
    case ReasonRole: return card.reason;
    case ScoreRole: return card.score;
    case ManualRole: return card.manual;
    default: return {};
    }
}

QHash<int, QByteArray> LocalShelfModel::roleNames() const
{
    return {{SeriesKeyRole, "seriesKey"}, {MediaIdRole, "mediaId"},   {TitleRole, "title"},
            {ParsedNameRole, "parsedName"}, {CoverRole, "cover"},     {SummaryRole, "summary"},
            {UnwatchedRole, "unwatched"},   {OfflineRole, "offline"},   {ReasonRole, "reason"},
            {ScoreRole, "score"},           {ManualRole, "manual"}};
}

void LocalShelfModel::setCards(QList<ShelfCard> cards)
{
    // The size is compared before the move, so countChanged fires only when the number of rows
    // differs and not on every reset.
    const bool counted = cards.size() != m_cards.size();
    beginResetModel();
    m_cards = std::move(cards);
    endResetModel();
    if (counted)
        emit countChanged();
}
