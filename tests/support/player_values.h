#pragma once
#include <QList>
#include <QStringList>
#include <QVariant>
#include <optional>

// Reading the playback controller's typed values in tests.

/// The member `field` of each item, as text; empty when there is no list.
template<typename T, typename M>
QStringList fields(const std::optional<QList<T>> &list, M T::*field)
{
    QStringList out;
    for (const T &item : list.value_or(QList<T>()))
        out.append(QVariant::fromValue(item.*field).toString());
    return out;
}

/// The member `field` of the value, as text; empty when there is none.
template<typename T, typename M>
QString field(const std::optional<T> &value, M T::*field)
{
    return value ? QVariant::fromValue((*value).*field).toString() : QString();
}
