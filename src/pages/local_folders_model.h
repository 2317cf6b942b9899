#pragma once
#include "core/row_list.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

/// One folder of the local library.
struct LocalFolder
{
    QString path;
    bool removable = false;
    bool offline = false;
    friend bool operator==(const LocalFolder &, const LocalFolder &) = default;
};

/// The local library's folders, in the library's order.
class LocalFoldersModel : public RowList<LocalFolder>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the local library's state")

public:
    enum Role {
        PathRole = kFirstRole,  ///< the folder's path, cleaned
        RemovableRole,          ///< added by the user (the ones from the settings stay)
        OfflineRole,            ///< the folder is not there now (an unplugged disk)
    };
    Q_ENUM(Role)

    using RowList::RowList;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

protected:
    [[nodiscard]] QVariant value(const LocalFolder &row, int role) const override;
};
