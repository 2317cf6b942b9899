#pragma once
#include <QGuiApplication>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "support/test_env.h"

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

/// Runs the QtTest class `Test` in isolated directories with a private Secret Service made before
/// the application object (none when `withKeyring` is false), as `PrivateSecretService::current()`.
template<typename Test>
int execWithKeyring(int argc, char **argv, bool withKeyring = true)
{
    TestEnv::isolate();
    std::optional<PrivateSecretService> service;
    if (withKeyring)
        service.emplace();
    QGuiApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
