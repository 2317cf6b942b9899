/*
 * Turns catalogue media into MatchChoice rows and serves them to QML through named roles. choiceOf
 * builds a single row from a media object, and setChoices replaces the whole list in one model
 * reset. It emits countChanged only when the size changes.
 */
#include "pages/match_choice_model.h"
#include "core/media_fields.h"

MatchChoice MatchChoiceModel::choiceOf(int mediaId, const QJsonObject &media, double score)
{
    // Without media facts, the id in text form becomes the title, every other field is empty or 0,
    // and the given score is kept.
    if (media.isEmpty())
        return {mediaId, QString::number(mediaId), {}, 0, {}, {}, score};
    return {mediaId,
            getEnimeTitle(media),
            media[QStringLiteral("title")][QStringLiteral("romaji")].toString(),
            media.value(QStringLiteral("seasonYear")).toInt(),
            media.value(QStringLiteral("format")).toString(),
            getEnimeImage(media),
            score};
}

int MatchChoiceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_choices.size());
}

QVariant MatchChoiceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_choices.size())
        return {};
    const MatchChoice &choice = m_choices.at(index.row());
    // DisplayRole and TitleRole both return the title. An unknown role gives an empty QVariant.
    switch (role) {
    case MediaIdRole: return choice.mediaId;
    case Qt::DisplayRole:
    case TitleRole: return choice.title;
    case RomajiRole: return choice.romaji;
    case YearRole: return choice.year;
    case FormatRole: return choice.format;
    case CoverRole: return choice.cover;
    case ScoreRole: return choice.score;
    default: return {};
    }
}

QHash<int, QByteArray> MatchChoiceModel::roleNames() const
{
    return {{MediaIdRole, "mediaId"}, {TitleRole, "title"}, {RomajiRole, "romaji"}, {YearRole, "year"},
            {FormatRole, "format"},   {CoverRole, "cover"}, {ScoreRole, "score"}};
}

void MatchChoiceModel::setChoices(QList<MatchChoice> choices)
{
    // The size is checked before the move so that countChanged reflects a real change in the row
    // count.
    const bool counted = choices.size() != m_choices.size();
    beginResetModel();
    m_choices = std::move(choices);
    endResetModel();
    if (counted)
        emit countChanged();
}
