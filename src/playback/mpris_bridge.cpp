/*
 * Publishes the player page on the session bus as an MPRIS player. The constructor creates both
 * adaptors, registers the object and the bus name, and snapshots the Player properties into
 * m_sent. setController and follow connect the page's and the current MpvPlayer's signals to
 * scheduleRefresh. A zero-interval single-shot timer then merges a burst of changes into one
 * refresh(), which sends PropertiesChanged with only the values that differ from the last
 * snapshot. Position is not in the snapshot; large jumps in it emit Seeked instead.
 */
#include "playback/mpris_bridge.h"
#include "core/log.h"
#include "core/web_address.h"
#include "playback/mpris_adaptors.h"
#include "playback/mpv_player.h"
#include "playback/player_page_state.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.ketra");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// A jump of the position larger than this between two reports is a seek.
constexpr double kSeekJump = 1.5;
}

MprisBridge::MprisBridge(QObject *parent)
    : QObject(parent)
{
    // Both adaptors are created before registerObject below, whose ExportAdaptors flag exports
    // this object's adaptors.
    new MprisRootAdaptor(this);
    m_adaptor = new MprisPlayerAdaptor(this);
    // Restarting a pending zero-interval single-shot timer leaves one timeout, so every change in
    // the same event-loop pass gives a single refresh.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &MprisBridge::refresh);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // m_registered stays false, so scheduleRefresh never starts the timer and no Seeked is
    // emitted.
    if (!bus.isConnected()) {
        qCInfo(lcPlayer) << "no session bus: media keys and the desktop's media controls are off";
        return;
    }
    // On either failure the object path is released too, and m_registered stays false, so the
    // destructor has nothing to undo.
    if (!bus.registerObject(kPath, this, QDBusConnection::ExportAdaptors) || !bus.registerService(kService)) {
        qCInfo(lcPlayer).noquote() << "could not take" << kService << "on the session bus:" << bus.lastError().message();
        bus.unregisterObject(kPath);
        return;
    }
    m_registered = true;
    // Baseline, so the first refresh announces only what changed since registration.
    m_sent = playerProperties();
}

MprisBridge::~MprisBridge()
{
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(kService);
    bus.unregisterObject(kPath);
}

void MprisBridge::setController(PlayerPageState *controller)
{
    if (controller == m_controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller) {
        // The page's player can change with its state; follow switches to the new one.
        connect(controller, &PlayerPageState::stateChanged, this, [this] {
            follow(player());
            scheduleRefresh();
        });
    }
    // Also runs with a null controller, which disconnects the old player.
    follow(player());
    scheduleRefresh();
    emit controllerChanged();
}

MpvPlayer *MprisBridge::player() const
{
    return m_controller ? m_controller->player() : nullptr;
}

void MprisBridge::follow(MpvPlayer *player)
{
    if (player == m_player)
        return;
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    if (!player)
        return;
    // Baseline, so the first report from a newly followed player counts as a seek only if it jumps
    // from here.
    m_lastPosition = player->position();
    for (auto signal : {&MpvPlayer::pausedChanged, &MpvPlayer::speedChanged, &MpvPlayer::volumeChanged, &MpvPlayer::mutedChanged,
                        &MpvPlayer::durationChanged, &MpvPlayer::endedChanged, &MpvPlayer::errorTextChanged})
        connect(player, signal, this, &MprisBridge::scheduleRefresh);
    // Position is handled apart, since it is not in the snapshot.
    connect(player, &MpvPlayer::positionChanged, this, &MprisBridge::onPositionChanged);
}

QDBusObjectPath MprisBridge::trackId() const
{
    const std::optional<Episode> &episode = m_controller ? m_controller->chooser()->currentEpisode() : std::nullopt;
    if (!episode || !player())
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    // Negative numbers clamp to 0; number 7 gives /io/github/ketra/episode/7.
    return QDBusObjectPath(QStringLiteral("/io/github/ketra/episode/%1").arg(std::max(0, episode->number)));
}

QVariantMap MprisBridge::playerProperties() const
{
    const MpvPlayer *player = this->player();
    QString status = QStringLiteral("Stopped");
    // Stopped when there is no player, the player has an error, or the follower has finished. A
    // paused or ended stream reads Paused.
    if (player && !player->hasError() && !(m_controller && m_controller->follower()->finished()))
        status = player->paused() || player->ended() ? QStringLiteral("Paused") : QStringLiteral("Playing");
    QVariantMap metadata{{QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId())}};
    if (m_controller && m_controller->chooser()->currentEpisode()) {
        const Episode &episode = *m_controller->chooser()->currentEpisode();
        // A nameless episode 3 of a show titled Show reads "Show - Episode 3".
        const QString name = episode.name.isEmpty() ? QStringLiteral("Episode %1").arg(episode.number) : episode.name;
        metadata.insert(QStringLiteral("xesam:title"), m_controller->profile()->title() + QStringLiteral(" - ") + name);
        if (isWebAddress(m_controller->profile()->cover()))
            metadata.insert(QStringLiteral("mpris:artUrl"), m_controller->profile()->cover());
    }
    if (player && player->duration() > 0)
        metadata.insert(QStringLiteral("mpris:length"), qlonglong(player->duration() * 1e6));
    const bool muted = player && player->muted();
    return {
        {QStringLiteral("PlaybackStatus"), status},
        {QStringLiteral("Metadata"), metadata},
        {QStringLiteral("Volume"), player && !muted ? player->volume() / 100 : player ? 0.0 : 1.0},
        {QStringLiteral("Rate"), player ? player->speed() : 1.0},
        {QStringLiteral("CanGoNext"), m_controller && m_controller->chooser()->canGoNext()},
        {QStringLiteral("CanGoPrevious"), m_controller && m_controller->chooser()->canGoPrevious()},
        {QStringLiteral("CanPlay"), player != nullptr},
        {QStringLiteral("CanPause"), player != nullptr},
        {QStringLiteral("CanSeek"), player != nullptr},
    };
}

void MprisBridge::refuseCall(const QString &text)
{
    // The adaptors' calls carry their context on this object.
    if (calledFromDBus())
        sendErrorReply(QDBusError::NotSupported, text);
}

void MprisBridge::scheduleRefresh()
{
    // With no bus name owned, there is no one to announce to.
    if (m_registered)
        m_refresh.start();
}

void MprisBridge::refresh()
{
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it) {
        // Keys absent from m_sent read as an invalid QVariant, so they count as changed.
        if (m_sent.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // Replaced even when nothing differs, so the next comparison starts from current values.
    m_sent = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // D-Bus PropertiesChanged takes the interface name, the changed values and the list of
    // invalidated names, left empty here.
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void MprisBridge::onPositionChanged()
{
    const double position = m_player ? m_player->position() : 0;
    // Compared with the previous report, not with a requested target.
    const bool jumped = std::abs(position - m_lastPosition) > kSeekJump;
    m_lastPosition = position;
    if (jumped && m_registered)
        emit m_adaptor->Seeked(qlonglong(position * 1e6));
}
