/*
 * Stores rows as maps from role name to value. Each role number is kFirstRole plus the name's
 * index in m_names; data maps a role back to its name and looks it up in the row. setRows compares
 * new rows with old ones by position, so an equal row emits nothing.
 */
#include "core/rows_model.h"

RowsModel::RowsModel(QByteArrayList names, QObject *parent)
    : QAbstractListModel(parent)
    , m_names(std::move(names))
{
}

int RowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    // For names {"title","image"}, role kFirstRole+1 is column 1 and reads the "image" key; a key
    // missing from the row gives an invalid QVariant.
    const int column = role - kFirstRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || column < 0
        || column >= m_names.size())
        return {};
    return m_rows.at(index.row()).value(QString::fromLatin1(m_names.at(column)));
}

QHash<int, QByteArray> RowsModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_names.size(); ++i)
        names.insert(kFirstRole + i, m_names.at(i));
    return names;
}

QVariantMap RowsModel::get(int row) const
{
    return row >= 0 && row < count() ? m_rows.at(row) : QVariantMap();
}

void RowsModel::setRows(QList<QVariantMap> rows)
{
    const int before = count();
    const int kept = int(std::min(m_rows.size(), rows.size()));
    // Only the shared prefix is compared here; rows past it are appended or dropped below in one
    // begin/end block.
    for (int i = 0; i < kept; ++i) {
        if (m_rows.at(i) == rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        emit dataChanged(index(i), index(i));
    }
    if (rows.size() > m_rows.size()) {
        // The inserted range runs from the old end to the new last index: 3 old and 5 new rows
        // insert rows 3 to 4.
        beginInsertRows({}, count(), int(rows.size()) - 1);
        m_rows.append(rows.mid(kept));
        endInsertRows();
    } else if (rows.size() < m_rows.size()) {
        beginRemoveRows({}, int(rows.size()), count() - 1);
        m_rows.resize(rows.size());
        endRemoveRows();
    }
    // countChanged fires only when the length changed, not when only contents were updated.
    if (count() != before)
        emit countChanged();
}
