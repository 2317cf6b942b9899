#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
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
    Q_PROPERTY(QVariantList speeds READ speeds CONSTANT)
    /// Milliseconds the controls stay after the last use.
    Q_PROPERTY(int hideDelay READ hideDelay WRITE setHideDelay NOTIFY hideDelayChanged)

public:
    explicit PlayerControlsState(QObject *parent = nullptr);

    [[nodiscard]] bool visible() const { return m_visible; }
    [[nodiscard]] bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool fullScreen);
    [[nodiscard]] static QVariantList speeds();
    [[nodiscard]] int hideDelay() const { return m_hideTimer.interval(); }
    void setHideDelay(int ms);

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
    /// A key pressed over the player (Qt::Key). Answers whether it was used; Esc is used only
    /// to leave full screen, so that otherwise it still goes back.
    Q_INVOKABLE bool handleKey(int key, MpvPlayer *player);
    /// "m:ss", or "h:mm:ss" from one hour on.
    [[nodiscard]] Q_INVOKABLE static QString formatTime(double seconds);
    /// The text of a speed: "1x", "1.25x".
    [[nodiscard]] Q_INVOKABLE static QString speedText(double speed);

signals:
    void visibleChanged();
    void fullScreenChanged();
    void hideDelayChanged();

private:
    void setVisible(bool visible);

    bool m_visible = false;
    bool m_fullScreen = false;
    QTimer m_hideTimer;
    QTimer m_clickTimer;
    QPointer<MpvPlayer> m_clicked;
};
