#include "playback/player_controls_state.h"
#include "playback/mpv_player.h"

#include <QGuiApplication>
#include <QLocale>
#include <QStyleHints>
#include <cmath>

namespace {
constexpr double kSeekStep = 5;
constexpr double kVolumeStep = 5;
}

PlayerControlsState::PlayerControlsState(QObject *parent)
    : QObject(parent)
{
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(3000);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] { setVisible(false); });
    m_clickTimer.setSingleShot(true);
    connect(&m_clickTimer, &QTimer::timeout, this, [this] {
        if (m_clicked)
            m_clicked->togglePause();
    });
}

void PlayerControlsState::videoClicked(MpvPlayer *player)
{
    m_clicked = player;
    m_clickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void PlayerControlsState::videoDoubleClicked()
{
    m_clickTimer.stop();
    toggleFullScreen();
}

QVariantList PlayerControlsState::speeds()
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
    m_hideTimer.start();
}

void PlayerControlsState::hide()
{
    m_hideTimer.stop();
    setVisible(false);
}

bool PlayerControlsState::handleKey(int key, MpvPlayer *player)
{
    if (key == Qt::Key_Escape) {
        if (!m_fullScreen)
            return false;
        setFullScreen(false);
        return true;
    }
    if (key == Qt::Key_F) {
        toggleFullScreen();
        return true;
    }
    if (!player)
        return false;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_K:
        player->togglePause();
        break;
    case Qt::Key_Left:
        player->seekBy(-kSeekStep);
        break;
    case Qt::Key_Right:
        player->seekBy(kSeekStep);
        break;
    case Qt::Key_Up:
        player->changeVolume(kVolumeStep);
        break;
    case Qt::Key_Down:
        player->changeVolume(-kVolumeStep);
        break;
    case Qt::Key_M:
        player->setMuted(!player->muted());
        break;
    default:
        return false;
    }
    poke();
    return true;
}

QString PlayerControlsState::formatTime(double seconds)
{
    const qint64 total = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) : 0;
    const qint64 h = total / 3600, m = total / 60 % 60, s = total % 60;
    const QString ss = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(ss);
    return QStringLiteral("%1:%2").arg(m).arg(ss);
}

QString PlayerControlsState::speedText(double speed)
{
    return QString::number(speed, 'g', QLocale::FloatingPointShortest) + u'x';
}
