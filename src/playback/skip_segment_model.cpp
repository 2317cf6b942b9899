/*
 * Presents a list of SkipInterval values to views by role. setIntervals swaps the whole list
 * through a model reset, and only when the new list differs.
 */
#include "playback/skip_segment_model.h"

int SkipSegmentModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_intervals.size());
}

QVariant SkipSegmentModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end read as empty.
    if (!index.isValid() || index.row() >= m_intervals.size())
        return {};
    const SkipInterval &interval = m_intervals.at(index.row());
    switch (role) {
    case StartRole:
        return interval.start;
    case EndRole:
        return interval.end;
    case KindRole:
        return skipKindName(interval.kind);
    case TrustedRole:
        return interval.trusted;
    case LabelRole:
        return interval.label();
    default:
        return {};
    }
}

QHash<int, QByteArray> SkipSegmentModel::roleNames() const
{
    return {{StartRole, "start"}, {EndRole, "end"}, {KindRole, "kind"}, {TrustedRole, "trusted"}, {LabelRole, "label"}};
}

void SkipSegmentModel::setIntervals(const QList<SkipInterval> &intervals)
{
    if (intervals == m_intervals)
        return;
    // The list is reset whole rather than row by row. count is signalled after every reset, even
    // when the size stays the same.
    beginResetModel();
    m_intervals = intervals;
    endResetModel();
    emit countChanged();
}
