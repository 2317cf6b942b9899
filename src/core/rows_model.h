#pragma once
#include <QAbstractListModel>
#include <QByteArrayList>
#include <QList>
#include <QVariantMap>

/// A list model of plain rows (a map from role name to value) for views of small lists. New rows change the
/// model in place: rows whose values differ get `dataChanged`, rows beyond the old end are
/// inserted and surplus rows removed, so the view keeps the delegates of unchanged rows.
class RowsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    /// The first role; a subclass numbers its role enum from here, in the order of its names.
    static constexpr int kFirstRole = Qt::UserRole + 1;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    /// Row `row`; empty outside the model.
    Q_INVOKABLE [[nodiscard]] QVariantMap get(int row) const;
    /// Replaces the rows, changing the model in place.
    void setRows(QList<QVariantMap> rows);

signals:
    void countChanged();

protected:
    RowsModel(QByteArrayList names, QObject *parent);

private:
    QByteArrayList m_names;
    QList<QVariantMap> m_rows;
};
