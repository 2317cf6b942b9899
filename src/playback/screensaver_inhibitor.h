#pragma once
#include "playback/mpv_player.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

/// Keeps the screensaver off while a video plays, through org.freedesktop.ScreenSaver on the
/// session bus: Inhibit when it starts, UnInhibit on pause, end, error or close.
class ScreenSaverInhibitor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The player followed.
    Q_PROPERTY(MpvPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    /// True while the screensaver is held off.
    Q_PROPERTY(bool inhibited READ inhibited NOTIFY inhibitedChanged)

public:
    explicit ScreenSaverInhibitor(QObject *parent = nullptr);
    ~ScreenSaverInhibitor() override;

    [[nodiscard]] MpvPlayer *player() const { return m_player; }
    void setPlayer(MpvPlayer *player);
    [[nodiscard]] bool inhibited() const { return m_cookie != 0; }

signals:
    void playerChanged();
    void inhibitedChanged();

private:
    [[nodiscard]] bool playing() const;
    void update();
    void inhibit();
    void release();

    QPointer<MpvPlayer> m_player;
    uint m_cookie = 0;
    bool m_asking = false;
    bool m_reported = false;
};
