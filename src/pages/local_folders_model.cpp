/*
 * Maps each LocalFolder row to the path, removable and offline roles that the view binds to by
 * these names.
 */
#include "pages/local_folders_model.h"

QHash<int, QByteArray> LocalFoldersModel::roleNames() const
{
    return {{PathRole, "path"}, {RemovableRole, "removable"}, {OfflineRole, "offline"}};
}

QVariant LocalFoldersModel::value(const LocalFolder &row, int role) const
{
    switch (role) {
    case PathRole: return row.path;
    case RemovableRole: return row.removable;
    case OfflineRole: return row.offline;
    default: return {};
    }
}
