/*
 * Records devices by base address and re-announces the whole map on each add or sighting, until
 * close silences both.
 */
#include "cast/device_manager.h"

void DeviceManager::add(const DlnaDevicePtr &device)
{
    if (m_closed)
        return;
    m_devices.insert(device->baseAddress(), device);
    emit devicesUpdated(m_devices);
}

void DeviceManager::seenAgain()
{
    if (!m_closed)
        emit devicesUpdated(m_devices);
}

void DeviceManager::close()
{
    m_closed = true;
}
