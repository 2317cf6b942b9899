/*
 * Holds the state of the player's on-screen controls and turns keys, clicks and wheel turns into
 * actions. handleKey passes a key through the key table to act, which handles the window actions
 * and the controller's skip and episode actions itself and hands the rest to actOnPlayer for the
 * given player. Any handled key pokes the controls visible, and the single-shot hide timer hides
 * them again after its delay. A single click waits one double-click interval before toggling
 * pause, so that a double click can turn into full screen instead.
 */
#include "playback/player_controls_state.h"
#include "core/log.h"
#include "playback/mpv_player.h"
#include "playback/player_page_state.h"
#include "playback/selector_model.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QStandardPaths>
#include <QStyleHints>
#include <cmath>

namespace {
constexpr double kSeekStep = 5;
// Volume points per key press, on the player's 0 to 100 scale; the wheel scales it by notches.
constexpr double kVolumeStep = 5;
}

PlayerControlsState::PlayerControlsState(QObject *parent)
    : QObject(parent)
    , m_keys(new SelectorModel(this))
{
    QList<SelectorRow> keys;
    // One selector row per entry of the key table, showing its keys and its text.
    for (const PlayerKeyRow &row : PlayerKeys::table())
        keys.append(SelectorRow{PlayerKeys::keysText(row), row.text, {}, false, -1});
    m_keys->setRows(keys);
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(3000);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] { setVisible(false); });
    m_clickTimer.setSingleShot(true);
    // Fires only when no second click came within the interval; videoDoubleClicked stops this
    // timer first, so a double click never pauses.
    connect(&m_clickTimer, &QTimer::timeout, this, [this] {
        if (m_clicked)
            m_clicked->togglePause();
    });
}

void PlayerControlsState::videoClicked(MpvPlayer *player)
{
    m_clicked = player;
    // Restarting drops any earlier pending click, so only the last clicked player toggles.
    m_clickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void PlayerControlsState::videoDoubleClicked()
{
    m_clickTimer.stop();
    toggleFullScreen();
}

QList<double> PlayerControlsState::speeds()
{
    return {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};
}

void PlayerControlsState::setHideDelay(int ms)
{
    if (ms == m_hideTimer.interval())
        return;
    m_hideTimer.setInterval(ms);
    emit hideDelayChanged();
}

void PlayerControlsState::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

void PlayerControlsState::setFullScreen(bool fullScreen)
{
    if (fullScreen == m_fullScreen)
        return;
    m_fullScreen = fullScreen;
    emit fullScreenChanged();
}

void PlayerControlsState::poke()
{
    setVisible(true);
    // Each call restarts the countdown, so the controls stay up while input keeps coming.
    m_hideTimer.start();
}

void PlayerControlsState::hide()
{
    m_hideTimer.stop();
    setVisible(false);
}

void PlayerControlsState::setController(PlayerPageState *controller)
{
    if (controller == m_controller)
        return;
    m_controller = controller;
    emit controllerChanged();
}

void PlayerControlsState::setKeysShown(bool shown)
{
    if (shown == m_keysShown)
        return;
    m_keysShown = shown;
    emit keysShownChanged();
}

void PlayerControlsState::setMiniPlayer(bool mini)
{
    if (mini == m_miniPlayer)
        return;
    m_miniPlayer = mini;
    emit miniPlayerChanged();
}

bool PlayerControlsState::handleKey(int key, MpvPlayer *player, int modifiers)
{
    // Escape first closes the key list; only while the list is hidden does it reach the key table.
    if (key == Qt::Key_Escape && m_keysShown) {
        setKeysShown(false);
        return true;
    }
    const std::optional<PlayerAction> action = PlayerKeys::actionFor(key, Qt::KeyboardModifiers(modifiers));
    // Unmapped keys, and actions that did nothing (such as LeaveFullScreen while windowed), return
    // false so the key is not treated as handled and the controls stay as they are.
    if (!action || !act(*action, player))
        return false;
    poke();
    return true;
}

bool PlayerControlsState::act(PlayerAction action, MpvPlayer *player)
{
    using A = PlayerAction;
    switch (action) {
    case A::LeaveFullScreen:
        if (!m_fullScreen)
            return false;
        setFullScreen(false);
        return true;
    case A::FullScreen:
        toggleFullScreen();
        return true;
    case A::ShowKeys:
        setKeysShown(!m_keysShown);
        return true;
    case A::MiniPlayer:
        setMiniPlayer(!m_miniPlayer);
        return true;
    case A::Skip:
        // Counts as handled only when the controller's skip call reports true.
        return m_controller && m_controller->skips()->skip();
    case A::MarkSkip:
        if (!m_controller)
            return false;
        m_controller->skips()->mark();
        return true;
    case A::PreviousEpisode:
    case A::NextEpisode:
        if (!m_controller)
            return false;
        action == A::NextEpisode ? m_controller->follower()->playNext() : m_controller->follower()->playPrevious();
        return true;
    default:
        // Player actions need a player; without one the key is not handled.
        return player && actOnPlayer(action, *player);
    }
}

bool PlayerControlsState::actOnPlayer(PlayerAction action, MpvPlayer &player)
{
    using A = PlayerAction;
    switch (action) {
    case A::PlayPause:
        player.togglePause();
        return true;
    case A::SeekBack:
    case A::SeekForward:
        player.seekBy(action == A::SeekBack ? -kSeekStep : kSeekStep);
        return true;
    case A::VolumeUp:
    case A::VolumeDown:
        player.changeVolume(action == A::VolumeUp ? kVolumeStep : -kVolumeStep);
        return true;
    case A::Mute:
        player.setMuted(!player.muted());
        return true;
    case A::Slower:
    case A::Faster:
        // Steps along the listed speeds, e.g. Faster at 1.1 gives 1.25.
        player.setSpeed(steppedSpeed(player.speed(), action == A::Slower ? -1 : 1));
        return true;
    case A::NormalSpeed:
        player.setSpeed(1);
        return true;
    case A::FrameBack:
    case A::FrameForward:
        // Stepping is for a still picture; while playing the key does nothing.
        if (player.paused())
            player.frameStep(action == A::FrameBack);
        // Reported as handled even while playing, so the controls still show.
        return true;
    case A::SaveFrame: {
        const QString path = framePath();
        if (path.isEmpty())
            return true;
        qCInfo(lcPlayer).noquote() << "saving the frame to" << path;
        player.saveFrame(path);
        return true;
    }
    default:
        return false;
    }
}

void PlayerControlsState::wheelVolume(MpvPlayer *player, int angleDelta)
{
    // One notch is 120; touchpads send smaller steps that add up.
    if (player && angleDelta != 0)
        player->changeVolume(kVolumeStep * angleDelta / 120.0);
}

double PlayerControlsState::steppedSpeed(double speed, int step)
{
    const QList<double> all = speeds();
    // Picks the nearest listed speed above (or, for a negative step, below) the current one; past
    // the ends it stays at 2.0 or 0.25. The 1e-9 margin keeps a speed equal to a listed one from
    // picking itself, so 1.0 goes up to 1.25 and down to 0.75.
    if (step > 0) {
        for (const double value : all) {
            if (value > speed + 1e-9)
                return value;
        }
        return all.last();
    }
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (*it < speed - 1e-9)
            return *it;
    }
    return all.first();
}

QString PlayerControlsState::framePath()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QDir folder(pictures + QStringLiteral("/ketra"));
    // The empty check comes first because an empty location would otherwise make the path
    // "/ketra"; mkpath also creates missing parents.
    if (pictures.isEmpty() || !folder.mkpath(QStringLiteral("."))) {
        qCWarning(lcPlayer).noquote() << "no folder to save frames in:" << folder.path();
        return {};
    }
    // Milliseconds keep frames saved within the same second apart.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    return folder.filePath(QStringLiteral("ketra-%1.png").arg(stamp));
}

QString PlayerControlsState::formatTime(double seconds)
{
    // Negative, NaN or infinite seconds show as 0:00 and fractions are dropped; e.g. 3725.9 gives
    // 1:02:05 and 65 gives 1:05.
    const qint64 total = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) : 0;
    const qint64 h = total / 3600, m = total / 60 % 60, s = total % 60;
    const QString ss = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(ss);
    return QStringLiteral("%1:%2").arg(m).arg(ss);
}

QString PlayerControlsState::speedText(double speed)
{
    // The shortest digits that read back as the same value, so 1.0 shows as 1x and 1.25 as 1.25x.
    return QString::number(speed, 'g', QLocale::FloatingPointShortest) + u'x';
}
