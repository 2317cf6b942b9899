#pragma once
#include <QAbstractListModel>
#include <QList>

/// The untyped half of a `RowList`: the `count` property and the row count for views.
class RowListBase : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    /// The first role; a subclass numbers its role enum from here.
    static constexpr int kFirstRole = Qt::UserRole + 1;

    [[nodiscard]] virtual int count() const = 0;
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;

signals:
    void countChanged();

protected:
    using QAbstractListModel::QAbstractListModel;
};

/// A list model of small typed rows for views. New rows change the model in place: rows that
/// differ get `dataChanged`, rows beyond the old end are inserted and surplus rows removed, so
/// the view keeps the delegates of unchanged rows. `Row` needs `operator==`; a subclass names
/// its roles and answers `value(row, role)`.
template <class Row>
class RowList : public RowListBase
{
public:
    [[nodiscard]] int count() const override { return int(m_rows.size()); }
    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }
    /// Row `row`; a default row outside the model.
    [[nodiscard]] Row at(int row) const { return row >= 0 && row < count() ? m_rows.at(row) : Row(); }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return value(m_rows.at(index.row()), role);
    }

    /// Replaces the rows, changing the model in place.
    void setRows(QList<Row> rows)
    {
        const int before = count();
        const int kept = int(std::min(m_rows.size(), rows.size()));
        for (int i = 0; i < kept; ++i) {
            if (m_rows.at(i) == rows.at(i))
                continue;
            m_rows[i] = rows.at(i);
            emit dataChanged(index(i), index(i));
        }
        if (rows.size() > m_rows.size()) {
            beginInsertRows({}, count(), int(rows.size()) - 1);
            m_rows.append(rows.mid(kept));
            endInsertRows();
        } else if (rows.size() < m_rows.size()) {
            beginRemoveRows({}, int(rows.size()), count() - 1);
            m_rows.resize(rows.size());
            endRemoveRows();
        }
        if (count() != before)
            emit countChanged();
    }

protected:
    using RowListBase::RowListBase;
    /// What role `role` of `row` shows; invalid for a role outside the model.
    [[nodiscard]] virtual QVariant value(const Row &row, int role) const = 0;

private:
    QList<Row> m_rows;
};
