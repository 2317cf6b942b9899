#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

/// The MediaListGroups of a list read in chunks: a group that goes on in a later chunk is joined
/// to its start; status lists come first, custom lists after them, each in the order first met.
class ListGroups
{
public:
    /// Takes one group of a chunk's answer.
    void add(const QJsonObject &group);
    /// The groups joined so far.
    [[nodiscard]] QJsonArray all() const;

private:
    QList<QJsonObject> m_groups;
};
