#pragma once
#include "cast/device_map.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/// The rows of the casting dialog: one device each, in the order of its device map.
class DlnaDeviceListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by DlnaFragmentState")

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,  ///< the friendly name
        SubtitleRole,                  ///< base address, "\r\n", device type
        SupportedRole,                 ///< the device can be cast to
        SelectedRole,                  ///< the device is the one cast to last
        BaseAddressRole,               ///< the key of the device
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    /// Shows the devices of `devices`; rows of devices already shown stay in place.
    void setDevices(const DeviceMap &devices);
    /// Marks the device of base address `key` (none for an empty key).
    void setSelected(const QString &key);
    [[nodiscard]] QString selected() const { return m_selected; }
    [[nodiscard]] DlnaDevicePtr device(int row) const;

private:
    void notifySelection(const QString &key);
    DeviceMap m_devices;
    QString m_selected;
};
