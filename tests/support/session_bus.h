#pragma once
#include <QProcess>
#include <QString>

/// A private D-Bus session bus for a test: dbus-daemon started here and ended with this object.
/// The process's DBUS_SESSION_BUS_ADDRESS points at it, so set it up before the first use of the
/// session bus.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    [[nodiscard]] bool isRunning() const { return !m_address.isEmpty(); }
    [[nodiscard]] QString address() const { return m_address; }
    /// The one this process made last and still holds (null when none).
    [[nodiscard]] static PrivateSessionBus *current() { return s_current; }

private:
    QProcess m_daemon;
    QString m_address;
    static inline PrivateSessionBus *s_current = nullptr;
};
