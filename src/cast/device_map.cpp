/*
 * m_keys keeps first-insertion order beside the hash; replacing a known key leaves its position
 * unchanged.
 */
#include "cast/device_map.h"

void DeviceMap::insert(const QString &key, const DlnaDevicePtr &device)
{
    if (!m_devices.contains(key))
        m_keys.append(key);
    m_devices.insert(key, device);
}

void DeviceMap::insertAll(const DeviceMap &other)
{
    for (const QString &key : other.keys())
        insert(key, other.value(key));
}
