/*
 * Serves a list of SelectorRow values to views by role and keeps it in step with each new set of
 * rows without resetting the model. setRows compares the rows one by one and signals only those
 * that differ. It then removes surplus rows from the tail, or appends the new ones there, so the
 * delegates of unchanged rows survive. The current row is the first row marked current, and its
 * change is signalled once the rows have settled.
 */
#include "playback/selector_model.h"

#include <algorithm>

int SelectorModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: an index with a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SelectorModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SelectorRow &row = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return row.name;
    case Qt::DisplayRole:
    case TextRole:
        return row.text;
    case DetailRole:
        return row.detail;
    case BusyRole:
        return row.busy;
    case FailedRole:
        return row.failed;
    case SelectorRole:
        return row.selector;
    case CurrentRole:
        return row.current;
    case WatchedRole:
        return row.watched;
    default:
        return {};
    }
}

QHash<int, QByteArray> SelectorModel::roleNames() const
{
    return {{NameRole, "name"}, {TextRole, "text"}, {DetailRole, "detail"}, {BusyRole, "busy"}, {FailedRole, "failed"}, {SelectorRole, "selector"},
            {CurrentRole, "current"}, {WatchedRole, "watched"}};
}

int SelectorModel::currentRow() const
{
    // The first row marked current wins; later rows marked current are never reported.
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [](const SelectorRow &row) { return row.current; });
    return found == m_rows.end() ? -1 : int(found - m_rows.begin());
}

void SelectorModel::setRows(const QList<SelectorRow> &rows)
{
    // Taken before any change, so the signal at the end fires only when the current row really
    // moved, say from 2 to 0 or to -1.
    const int before = currentRow();
    // Rows below this count are compared in place. With 5 old rows and 3 new ones, kept is 3 and
    // rows 3 and 4 are removed; with 3 old and 5 new, rows 3 and 4 are appended.
    const int kept = int(std::min(rows.size(), m_rows.size()));
    for (int i = 0; i < kept; ++i) {
        if (m_rows.at(i) == rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        emit dataChanged(index(i), index(i));
    }
    if (m_rows.size() > rows.size()) {
        beginRemoveRows({}, kept, int(m_rows.size()) - 1);
        m_rows.resize(kept);
        endRemoveRows();
        emit countChanged();
    } else if (rows.size() > m_rows.size()) {
        beginInsertRows({}, kept, int(rows.size()) - 1);
        m_rows.append(rows.mid(kept));
        endInsertRows();
        emit countChanged();
    }
    if (currentRow() != before)
        emit currentRowChanged();
}
