#pragma once
#include "playback/player_keys.h"
#include "playback/player_page_state.h"
#include "playback/selector_model.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QList>
#include <QtQml/qqmlregistration.h>

class MpvPlayer;

/// The rules of the player's controls: hidden at start, shown on use and hidden 3 s after the
/// last use; full screen; the desktop keys.
class PlayerControlsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen WRITE setFullScreen NOTIFY fullScreenChanged)
    /// The speeds offered.
    Q_PROPERTY(QList<double> speeds READ speeds CONSTANT)
    /// Milliseconds the controls stay after the last use.
    Q_PROPERTY(int hideDelay READ hideDelay WRITE setHideDelay NOTIFY hideDelayChanged)
    /// The controller whose episodes the previous and next keys move through.
    Q_PROPERTY(PlayerPageState *controller READ controller WRITE setController NOTIFY controllerChanged)
    /// The key map for the key overlay: name (the keys), text (what they do).
    Q_PROPERTY(SelectorModel *keys READ keys CONSTANT)
    /// The key overlay is open.
    Q_PROPERTY(bool keysShown READ keysShown WRITE setKeysShown NOTIFY keysShownChanged)
    /// The video plays in the mini player window.
    Q_PROPERTY(bool miniPlayer READ miniPlayer WRITE setMiniPlayer NOTIFY miniPlayerChanged)

public:
    explicit PlayerControlsState(QObject *parent = nullptr);

    [[nodiscard]] bool visible() const { return m_visible; }
    [[nodiscard]] bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool fullScreen);
    [[nodiscard]] static QList<double> speeds();
    [[nodiscard]] int hideDelay() const { return m_hideTimer.interval(); }
    void setHideDelay(int ms);
    [[nodiscard]] PlayerPageState *controller() const { return m_controller; }
    void setController(PlayerPageState *controller);
    [[nodiscard]] SelectorModel *keys() const { return m_keys; }
    [[nodiscard]] bool keysShown() const { return m_keysShown; }
    void setKeysShown(bool shown);
    [[nodiscard]] bool miniPlayer() const { return m_miniPlayer; }
    void setMiniPlayer(bool mini);

    /// The pointer moved or a control was used: show the controls and restart the hiding delay.
    Q_INVOKABLE void poke();
    /// Hides the controls at once.
    Q_INVOKABLE void hide();
    Q_INVOKABLE void toggleFullScreen() { setFullScreen(!m_fullScreen); }
    /// A click on the video: plays or pauses `player` once the double-click interval has passed
    /// without a second click.
    Q_INVOKABLE void videoClicked(MpvPlayer *player);
    /// A double click on the video: full screen in or out, and nothing else.
    Q_INVOKABLE void videoDoubleClicked();
    /// A single click waits to see whether a second one comes.
    [[nodiscard]] bool clickPending() const { return m_clickTimer.isActive(); }
    /// A key pressed over the player (Qt::Key, Qt::KeyboardModifiers). Answers whether it was
    /// used; Esc is used only to close the key overlay or leave full screen, so that otherwise it
    /// still goes back.
    Q_INVOKABLE bool handleKey(int key, MpvPlayer *player, int modifiers = 0);
    /// The speed one step slower (`step` -1) or faster (1) among the speeds, from `speed`.
    [[nodiscard]] static double steppedSpeed(double speed, int step);
    /// Where the frame saved now goes: Pictures/ketra/ketra-DATE-TIME.png.
    [[nodiscard]] static QString framePath();
    /// The wheel turned over the video by `angleDelta` (eighths of a degree): the volume follows,
    /// 5 per notch.
    Q_INVOKABLE void wheelVolume(MpvPlayer *player, int angleDelta);
    /// "m:ss", or "h:mm:ss" from one hour on.
    [[nodiscard]] Q_INVOKABLE static QString formatTime(double seconds);
    /// The text of a speed: "1x", "1.25x".
    [[nodiscard]] Q_INVOKABLE static QString speedText(double speed);

signals:
    void visibleChanged();
    void fullScreenChanged();
    void hideDelayChanged();
    void controllerChanged();
    void keysShownChanged();
    void miniPlayerChanged();

private:
    void setVisible(bool visible);
    [[nodiscard]] bool act(PlayerAction action, MpvPlayer *player);
    bool actOnPlayer(PlayerAction action, MpvPlayer &player);

    bool m_visible = false;
    bool m_fullScreen = false;
    QTimer m_hideTimer;
    QTimer m_clickTimer;
    QPointer<MpvPlayer> m_clicked;
    QPointer<PlayerPageState> m_controller;
    SelectorModel *m_keys;
    bool m_keysShown = false;
    bool m_miniPlayer = false;
};
