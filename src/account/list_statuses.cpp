/*
 * Holds the fixed table of list statuses with their list and choice names, and finds a key by a
 * linear scan of it.
 */
#include "account/list_statuses.h"

const QList<ListStatus> &listStatuses()
{
    // Built once on first use; the returned reference and the pointers from findListStatus stay
    // valid for the rest of the run.
    static const QList<ListStatus> statuses{
        {QStringLiteral("CURRENT"), QStringLiteral("Watching"), QStringLiteral("Watching")},
        {QStringLiteral("PLANNING"), QStringLiteral("Planning"), QStringLiteral("Plan to watch")},
        {QStringLiteral("COMPLETED"), QStringLiteral("Completed"), QStringLiteral("Completed")},
        {QStringLiteral("REPEATING"), QStringLiteral("Rewatching"), QStringLiteral("Rewatching")},
        {QStringLiteral("PAUSED"), QStringLiteral("Paused"), QStringLiteral("Paused")},
        {QStringLiteral("DROPPED"), QStringLiteral("Dropped"), QStringLiteral("Dropped")},
    };
    return statuses;
}

const ListStatus *findListStatus(const QString &key)
{
    for (const ListStatus &status : listStatuses()) {
        // Keys compare case-sensitively, so "current" finds nothing.
        if (status.key == key)
            return &status;
    }
    return nullptr;
}
