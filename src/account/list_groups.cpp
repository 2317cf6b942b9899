/*
 * Joins MediaListGroup objects that arrive across paged answers. add appends a group's entries to
 * an earlier group of the same kind, name and status, or keeps it as a new group. all returns the
 * status groups before the custom ones, each in the order first added.
 */
#include "account/list_groups.h"

namespace {
bool isCustom(const QJsonObject &group)
{
    return group.value(QStringLiteral("isCustomList")).toBool();
}

bool sameGroup(const QJsonObject &a, const QJsonObject &b)
{
    return isCustom(a) == isCustom(b) && a.value(QStringLiteral("name")) == b.value(QStringLiteral("name"))
        && a.value(QStringLiteral("status")) == b.value(QStringLiteral("status"));
}
}

void ListGroups::add(const QJsonObject &group)
{
    const QString entriesKey = QStringLiteral("entries");
    for (QJsonObject &known : m_groups) {
        if (sameGroup(known, group)) {
            // The array read from known is a copy, so the joined array must be written back with
            // insert.
            QJsonArray entries = known.value(entriesKey).toArray();
            for (const QJsonValue &entry : group.value(entriesKey).toArray())
                entries.append(entry);
            known.insert(entriesKey, entries);
            return;
        }
    }
    m_groups.append(group);
}

QJsonArray ListGroups::all() const
{
    QJsonArray out;
    for (const bool custom : {false, true}) {
        for (const QJsonObject &group : m_groups) {
            if (isCustom(group) == custom)
                out.append(group);
        }
    }
    return out;
}
