#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

/// A real Secret Service for a test: a private D-Bus session bus and gnome-keyring-daemon,
/// unlocked, in their own temporary home. The process's DBUS_SESSION_BUS_ADDRESS points at it.
class PrivateSecretService
{
public:
    PrivateSecretService();
    ~PrivateSecretService();
    [[nodiscard]] bool isRunning() const { return !m_address.isEmpty(); }
    [[nodiscard]] QString busAddress() const { return m_address; }
    /// The secret stored for attributes `service`/`key` ("" when none), read with secret-tool.
    [[nodiscard]] QString lookup(const QString &service, const QString &key) const;
    /// The one this process made last and still holds (null when none).
    [[nodiscard]] static PrivateSecretService *current() { return s_current; }

private:
    QTemporaryDir m_home;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
    static inline PrivateSecretService *s_current = nullptr;
};
