/*
 * Follows one MpvPlayer and holds off the session screensaver through D-Bus while it plays. update
 * runs on each change of pause, end, opening or error, and when the player is destroyed; it either
 * asks Inhibit, without waiting for the answer, or sends UnInhibit with the cookie. m_asking keeps
 * a second request from going out while one is on its way, and m_cookie is non-zero only while
 * inhibited.
 */
#include "playback/screensaver_inhibitor.h"
#include "core/log.h"
#include "playback/mpv_player.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}
}

ScreenSaverInhibitor::ScreenSaverInhibitor(QObject *parent)
    : QObject(parent)
{
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    release();
}

void ScreenSaverInhibitor::setPlayer(MpvPlayer *player)
{
    // The same player again changes nothing and emits nothing.
    if (player == m_player)
        return;
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    if (player) {
        for (auto signal : {&MpvPlayer::pausedChanged, &MpvPlayer::endedChanged, &MpvPlayer::openedChanged, &MpvPlayer::errorTextChanged})
            connect(player, signal, this, &ScreenSaverInhibitor::update);
        connect(player, &QObject::destroyed, this, [this] {
            // update runs again so that a held cookie is given back once the player is gone.
            m_player = nullptr;
            update();
        });
    }
    emit playerChanged();
    update();
}

bool ScreenSaverInhibitor::playing() const
{
    return m_player && m_player->opened() && !m_player->hasError() && !m_player->paused() && !m_player->ended();
}

void ScreenSaverInhibitor::update()
{
    if (playing())
        inhibit();
    else
        release();
}

void ScreenSaverInhibitor::inhibit()
{
    // No second Inhibit while a cookie is held or an answer is awaited.
    if (m_cookie || m_asking)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the screensaver is simply not held off.
    if (!bus.isConnected())
        return;
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    // The arguments are the application's name and the reason.
    call << QStringLiteral("ketra") << QStringLiteral("Playing a video");
    m_asking = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_asking = false;
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            // Only the first failure is logged, not one for each time playback starts.
            if (!std::exchange(m_reported, true))
                qCInfo(lcPlayer).noquote() << "the screensaver cannot be held off:" << reply.error().message();
            return;
        }
        m_cookie = reply.value();
        emit inhibitedChanged();
        if (!playing())  // paused or closed while the answer was on its way
            release();
    });
}

void ScreenSaverInhibitor::release()
{
    if (!m_cookie)
        return;
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    // The cookie is zeroed as it is sent, so inhibited() turns false at once and a second release
    // does nothing; no answer is awaited.
    call << std::exchange(m_cookie, 0u);
    QDBusConnection::sessionBus().send(call);
    emit inhibitedChanged();
}
