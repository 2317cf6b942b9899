/*
 * Brings up a private session bus and a gnome-keyring-daemon with only its secrets component, both
 * inside a temporary home. It then polls the bus until the keyring owns org.freedesktop.secrets.
 * Only after that are m_address and the process-wide DBUS_SESSION_BUS_ADDRESS set, so isRunning
 * stays false after any failed step. The destructor stops both processes, and lookup runs
 * secret-tool against the same bus and home.
 */
#include "support/secret_service.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

namespace {
// Every child gets the same HOME and XDG folders under the temporary home; an empty `bus` keeps
// whatever bus address the system environment already holds.
QProcessEnvironment environmentFor(const QString &home, const QString &bus)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    if (!bus.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    return env;
}
}

PrivateSecretService::PrivateSecretService()
{
    s_current = this;
    QDir(m_home.path()).mkpath(QStringLiteral("run"));
    // The runtime folder is made owner-only, as an XDG_RUNTIME_DIR is expected to be.
    QFile::setPermissions(m_home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_bus.setProcessEnvironment(environmentFor(m_home.path(), {}));
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(10000)) {
        qWarning("dbus-daemon did not start: %s", qPrintable(m_bus.errorString()));
        return;
    }
    // With --print-address the daemon writes its address as its first line of output.
    const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
    m_keyring.setProcessEnvironment(environmentFor(m_home.path(), address));
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted()) {
        qWarning("gnome-keyring-daemon did not start: %s", qPrintable(m_keyring.errorString()));
        return;
    }
    // With --unlock the daemon reads the keyring password from standard input up to end of file,
    // which is why the write channel is closed afterwards.
    m_keyring.write("test-keyring-password");
    m_keyring.waitForBytesWritten(5000);  // no event loop runs yet to send it
    m_keyring.closeWriteChannel();
    m_keyring.waitForBytesWritten(1000);
    // The daemon owns org.freedesktop.secrets once it is ready.
    for (int i = 0; i < 100; ++i) {
        QProcess probe;
        probe.setProcessEnvironment(environmentFor(m_home.path(), address));
        probe.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                 QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/"),
                                                 QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                                                 QStringLiteral("string:org.freedesktop.secrets")});
        probe.waitForFinished(5000);
        if (probe.readAllStandardOutput().contains("boolean true")) {
            m_address = address;
            qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
            return;
        }
        QThread::msleep(100);
    }
    qWarning("the keyring never took its bus name on %s (%d): %s", qPrintable(address), int(m_keyring.state()),
             m_keyring.readAllStandardError().constData());
}

PrivateSecretService::~PrivateSecretService()
{
    if (s_current == this)
        s_current = nullptr;
    // The keyring is stopped first, while the bus it uses is still up. Each process gets
    // terminate, then kill if it has not finished after five seconds.
    for (QProcess *process : {&m_keyring, &m_bus}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }
}

QString PrivateSecretService::lookup(const QString &service, const QString &key) const
{
    QProcess tool;
    tool.setProcessEnvironment(environmentFor(m_home.path(), m_address));
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"), service,
                                               QStringLiteral("user"), key});
    tool.waitForFinished(10000);
    // secret-tool prints the secret on standard output; trimming drops a trailing newline, and the
    // result is empty when nothing matched or the tool failed.
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}
