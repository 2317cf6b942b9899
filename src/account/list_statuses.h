#pragma once
#include <QList>
#include <QString>

/// One `MediaListStatus`: its key, the name of its list ("Planning") and its name as a choice
/// in the editor ("Plan to watch").
struct ListStatus {
    QString key;
    QString listName;
    QString choiceName;
};

/// Every `MediaListStatus`, in the order AniList lists them.
[[nodiscard]] const QList<ListStatus> &listStatuses();
/// The status of `key`; nothing for a key outside the table.
[[nodiscard]] const ListStatus *findListStatus(const QString &key);
