#pragma once
#include "cast/dlna_device.h"

#include <QHash>
#include <QMetaType>
#include <QStringList>

/// Devices by base address, in the order the addresses were first seen.
class DeviceMap
{
public:
    /// Adds `device` under `key`, or replaces the device there keeping its place.
    void insert(const QString &key, const DlnaDevicePtr &device);
    /// Copies every entry of `other` into this map (replacing entries of the same key).
    void insertAll(const DeviceMap &other);
    [[nodiscard]] DlnaDevicePtr value(const QString &key) const { return m_devices.value(key); }
    [[nodiscard]] bool contains(const QString &key) const { return m_devices.contains(key); }
    [[nodiscard]] const QStringList &keys() const { return m_keys; }
    [[nodiscard]] qsizetype size() const { return m_keys.size(); }
    [[nodiscard]] bool isEmpty() const { return m_keys.isEmpty(); }

private:
    QStringList m_keys;
    QHash<QString, DlnaDevicePtr> m_devices;
};
Q_DECLARE_METATYPE(DeviceMap)
