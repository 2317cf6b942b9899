/*
 * Exposes the player on D-Bus through the MPRIS root and player interfaces. Calls go to the
 * bridge's current MpvPlayer, or to the page controller's chooser and follower. Most readable
 * properties come from the bridge's playerProperties map; position is read live from the player.
 * Playback calls do nothing while no player or controller is present. Times cross the bus in
 * microseconds and volume as 0 to 1, while mpv takes seconds and 0 to 100.
 */
#include "playback/mpris_adaptors.h"
#include "playback/mpris_bridge.h"
#include "playback/mpv_player.h"
#include "playback/player_controls_state.h"
#include "playback/player_page_state.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDBusConnection>
#include <QDBusMessage>

namespace {
// Microseconds in a second, for MPRIS times.
constexpr double kMicro = 1e6;
}

MprisRootAdaptor::MprisRootAdaptor(MprisBridge *bridge)
    : QDBusAbstractAdaptor(bridge)
    , m_bridge(bridge)
{
}

void MprisRootAdaptor::Raise()
{
    emit m_bridge->raiseRequested();
}

void MprisRootAdaptor::Quit()
{
    // After the reply has gone out.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisBridge *bridge)
    : QDBusAbstractAdaptor(bridge)
    , m_bridge(bridge)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_bridge->playerProperties().value(QStringLiteral("PlaybackStatus")).toString();
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_bridge->playerProperties().value(QStringLiteral("Metadata")).toMap();
}

qlonglong MprisPlayerAdaptor::position() const
{
    const MpvPlayer *player = m_bridge->player();
    // Example: 90.5 s is reported as 90500000.
    return player ? qlonglong(player->position() * kMicro) : 0;
}

double MprisPlayerAdaptor::volume() const
{
    return m_bridge->playerProperties().value(QStringLiteral("Volume")).toDouble();
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    // Out-of-range values are clamped first: 0.5 gives 50, and 1.3 gives 100.
    if (MpvPlayer *player = m_bridge->player())
        player->setVolume(std::clamp(volume, 0.0, 1.0) * 100);
}

double MprisPlayerAdaptor::rate() const
{
    return m_bridge->playerProperties().value(QStringLiteral("Rate")).toDouble();
}

void MprisPlayerAdaptor::setRate(double rate)
{
    MpvPlayer *player = m_bridge->player();
    // Negative rates are ignored too; others are clamped to the first and last entries of the
    // speeds list.
    if (player && rate > 0)  // 0 would mean pause; a client should call Pause for that
        player->setSpeed(std::clamp(rate, minimumRate(), maximumRate()));
}

double MprisPlayerAdaptor::minimumRate() const
{
    // The first and last entries of the speeds list are taken as the bounds.
    return PlayerControlsState::speeds().first();
}

double MprisPlayerAdaptor::maximumRate() const
{
    return PlayerControlsState::speeds().last();
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return m_bridge->controller() && m_bridge->controller()->chooser()->canGoNext();
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return m_bridge->controller() && m_bridge->controller()->chooser()->canGoPrevious();
}

bool MprisPlayerAdaptor::canPlay() const
{
    return m_bridge->player() != nullptr;
}

void MprisPlayerAdaptor::Play()
{
    if (MpvPlayer *player = m_bridge->player())
        player->setPaused(false);
}

void MprisPlayerAdaptor::Pause()
{
    if (MpvPlayer *player = m_bridge->player())
        player->setPaused(true);
}

void MprisPlayerAdaptor::PlayPause()
{
    if (MpvPlayer *player = m_bridge->player())
        player->togglePause();
}

void MprisPlayerAdaptor::Stop()
{
    // The stream stays loaded; it is paused and rewound.
    if (MpvPlayer *player = m_bridge->player()) {
        player->setPaused(true);
        player->seekTo(0);
    }
}

void MprisPlayerAdaptor::Next()
{
    // Through the follower, so a running next-episode countdown is cancelled as well.
    if (m_bridge->controller())
        m_bridge->controller()->follower()->playNext();
}

void MprisPlayerAdaptor::Previous()
{
    if (m_bridge->controller())
        m_bridge->controller()->follower()->playPrevious();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    // Offset is relative and in microseconds: -5000000 goes back 5 s.
    if (MpvPlayer *player = m_bridge->player())
        player->seekBy(double(Offset) / kMicro);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    // A position for another track, or outside this one, is ignored.
    MpvPlayer *player = m_bridge->player();
    // A position exactly at the duration is accepted.
    if (!player || TrackId != m_bridge->trackId() || Position < 0 || double(Position) / kMicro > player->duration())
        return;
    player->seekTo(double(Position) / kMicro);
}

void MprisPlayerAdaptor::OpenUri(const QString &)
{
    // Streams come only from the episode sources: no outside address is ever opened.
    m_bridge->refuseCall(QStringLiteral("ketra does not open addresses"));
}
