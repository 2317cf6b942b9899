/*
 * Runs a dbus-daemon for the lifetime of the object and publishes its printed address through
 * DBUS_SESSION_BUS_ADDRESS and s_current. isRunning stays false when no address line arrives. The
 * destructor terminates the daemon, then kills it after five seconds.
 */
#include "support/session_bus.h"

PrivateSessionBus::PrivateSessionBus()
{
    s_current = this;
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000)) {
        qWarning("dbus-daemon did not start: %s", qPrintable(m_daemon.errorString()));
        return;
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (s_current == this)
        s_current = nullptr;
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
    m_daemon.waitForFinished(5000);
}
