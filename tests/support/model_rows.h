#pragma once
#include <QAbstractItemModel>
#include <QList>
#include <QVariantMap>

/// The rows of a list model as maps from role name to value, as a view's delegates see them.
[[nodiscard]] inline QList<QVariantMap> rowsOf(const QAbstractItemModel *model)
{
    QList<QVariantMap> rows;
    const QHash<int, QByteArray> roles = model->roleNames();
    for (int row = 0; row < model->rowCount(); ++row) {
        QVariantMap map;
        for (auto it = roles.begin(); it != roles.end(); ++it)
            map.insert(QString::fromLatin1(it.value()), model->index(row, 0).data(it.key()));
        rows.append(map);
    }
    return rows;
}
