/*
 * Follows the desktop portal's appearance color-scheme setting over the session D-Bus. The
 * constructor subscribes to SettingChanged and sends one asynchronous Read with a 2000 ms timeout.
 * Both the subscription and the read go to apply, which keeps one dark flag and emits changed only
 * when the flag flips. Without a session bus nothing is connected and the flag keeps its initial
 * value.
 */
#include "core/system_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value)
{
    // Loops because a reply can nest one QDBusVariant inside another, and stops at the first plain
    // value: a variant holding a variant of uint 1 becomes uint 1.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
}

SystemColorScheme::SystemColorScheme(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // QDBusConnection::connect takes a slot by its signature text, so the slot's parameters must
    // match the signal's arguments.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kNamespace << kKey;
    // The watcher is parented to this object, so it goes away with the object even if no reply
    // ever comes.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<QVariant> reply = *w;
        if (!reply.isError())
            apply(reply.value());
        w->deleteLater();
    });
}

void SystemColorScheme::onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
{
    // The signal carries every portal setting change, so all other settings are ignored.
    if (ns == kNamespace && key == kKey)
        apply(value.variant());
}

void SystemColorScheme::apply(const QVariant &value)
{
    // 1 means "prefer dark"; 0 (no preference) and 2 (prefer light) are light.
    const bool dark = unwrap(value).toUInt() == 1;
    // A value that leaves the flag unchanged emits nothing.
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed();
}
