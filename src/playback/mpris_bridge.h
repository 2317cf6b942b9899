#pragma once
#include "playback/player_page_state.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class MprisPlayerAdaptor;

/// The player page on the session bus as org.mpris.MediaPlayer2.ketra, so that media keys,
/// the desktop's media widget and playerctl drive it. Without a session bus it does nothing.
class MprisBridge : public QObject, protected QDBusContext
{
    Q_OBJECT
    QML_ELEMENT
    /// The player page driven and described.
    Q_PROPERTY(PlayerPageState *controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    explicit MprisBridge(QObject *parent = nullptr);
    ~MprisBridge() override;

    [[nodiscard]] PlayerPageState *controller() const { return m_controller; }
    void setController(PlayerPageState *controller);
    /// The player with a stream, if any.
    [[nodiscard]] MpvPlayer *player() const;
    /// True once the bus name is owned.
    [[nodiscard]] bool registered() const { return m_registered; }
    /// The object path naming the current episode (MPRIS's track id).
    [[nodiscard]] QDBusObjectPath trackId() const;
    /// Answers the D-Bus call being handled with a "not supported" error carrying `text`.
    void refuseCall(const QString &text);
    /// The Player interface's changeable properties by their D-Bus names.
    [[nodiscard]] QVariantMap playerProperties() const;

signals:
    void controllerChanged();
    /// A desktop asked to bring the player's window to the front.
    void raiseRequested();

private:
    void follow(MpvPlayer *player);
    void scheduleRefresh();
    void refresh();
    void onPositionChanged();

    QPointer<PlayerPageState> m_controller;
    QPointer<MpvPlayer> m_player;
    MprisPlayerAdaptor *m_adaptor;
    QVariantMap m_sent;
    QTimer m_refresh;
    double m_lastPosition = 0;
    bool m_registered = false;
};
