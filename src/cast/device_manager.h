#pragma once
#include "cast/device_map.h"

#include <QObject>

/// The control point's device registry: its current devices and the stream of their updates.
class DeviceManager : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// The devices found so far, by base address.
    [[nodiscard]] const DeviceMap &deviceList() const { return m_devices; }
    /// Records a device that answered; adds it or replaces the one of the same base address.
    void add(const DlnaDevicePtr &device);
    /// A known device answered again.
    void seenAgain();
    /// Ends the update stream; later calls change nothing.
    void close();

signals:
    /// The whole map, after a device was added or seen again.
    void devicesUpdated(const DeviceMap &devices);

private:
    DeviceMap m_devices;
    bool m_closed = false;
};
