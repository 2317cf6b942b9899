/*
 * Lists the devices of a DeviceMap as rows for QML, one per key in the map's key order, and keeps
 * the selected device's base address apart in m_selected. setDevices turns each new map into the
 * smallest set of model signals it can: inserted rows and per-row changes, or a full reset.
 * setSelected notifies only the rows whose mark changes. Rows are found by their position in
 * m_devices.keys(), so device(), data() and notifySelection all depend on that order.
 */
#include "cast/dlna_device_list_model.h"

int DlnaDeviceListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_devices.size());
}

QVariant DlnaDeviceListModel::data(const QModelIndex &index, int role) const
{
    // device() returns null for rows out of range, so an invalid index (row -1) is rejected before
    // d is used.
    const DlnaDevicePtr d = device(index.row());
    if (!index.isValid() || !d)
        return {};
    switch (role) {
    case TitleRole:
        return d->friendlyName();
    case SubtitleRole:
        return d->subtitle();
    case SupportedRole:
        return d->isSupported();
    case SelectedRole:
        // An empty selection marks no row, even a device whose base address is empty.
        return !m_selected.isEmpty() && d->baseAddress() == m_selected;
    case BaseAddressRole:
        return d->baseAddress();
    default:
        return {};
    }
}

QHash<int, QByteArray> DlnaDeviceListModel::roleNames() const
{
    return {{TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {SupportedRole, "supported"},
            {SelectedRole, "selected"},
            {BaseAddressRole, "baseAddress"}};
}

void DlnaDeviceListModel::setDevices(const DeviceMap &devices)
{
    // Rows that stay keep their delegates, so that a click or hover in progress survives the
    // frequent updates of a search; the maps shown only grow, new devices come last.
    const QStringList before = m_devices.keys();
    // A reset is needed when the map shrank or the old keys are not its first keys in order; for
    // example, before [a, b] and now [a, c, b] gives the prefix [a, c], which differs, so the
    // model resets.
    if (devices.size() < before.size() || devices.keys().mid(0, before.size()) != before) {
        beginResetModel();
        m_devices = devices;
        endResetModel();
        return;
    }
    QList<int> replaced;
    for (int row = 0; row < before.size(); ++row) {
        // Collects kept keys whose stored device compares unequal, so only their rows are
        // refreshed.
        if (devices.value(before.at(row)) != m_devices.value(before.at(row)))
            replaced.append(row);
    }
    const int added = static_cast<int>(devices.size() - before.size());
    // Example: 2 rows before and 5 devices now give an insert of rows 2 to 4.
    if (added > 0)
        beginInsertRows({}, static_cast<int>(before.size()), static_cast<int>(devices.size()) - 1);
    // Assigned between beginInsertRows and endInsertRows, as Qt requires for an insert.
    m_devices = devices;
    if (added > 0)
        endInsertRows();
    // Emitted after m_devices holds the new map, so views read the new values; with no roles
    // given, every role refreshes.
    for (int row : replaced)
        emit dataChanged(index(row), index(row));
}

void DlnaDeviceListModel::setSelected(const QString &key)
{
    if (key == m_selected)
        return;
    const QString before = m_selected;
    m_selected = key;
    // The old row is notified first, then the new one; a key not in the list, such as an empty
    // key, emits nothing.
    notifySelection(before);
    notifySelection(key);
}

DlnaDevicePtr DlnaDeviceListModel::device(int row) const
{
    if (row < 0 || row >= m_devices.size())
        return {};
    // keys() builds a fresh list on each call, so each lookup is linear in the device count.
    return m_devices.value(m_devices.keys().at(row));
}

void DlnaDeviceListModel::notifySelection(const QString &key)
{
    const qsizetype row = m_devices.keys().indexOf(key);
    if (row >= 0)
        emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)), {SelectedRole});
}
