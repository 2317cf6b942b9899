#pragma once
#include "playback/frame_relay.h"
#include "playback/mpv_player.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

/// Draws a player's video with libmpv's OpenGL render API (scene graph on OpenGL).
class MpvGlItem : public QQuickFramebufferObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The player whose video is drawn; none draws black.
    Q_PROPERTY(MpvPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)

public:
    explicit MpvGlItem(QQuickItem *parent = nullptr);
    ~MpvGlItem() override;
    [[nodiscard]] Renderer *createRenderer() const override;
    [[nodiscard]] MpvPlayer *player() const { return m_player; }
    void setPlayer(MpvPlayer *player);

signals:
    void playerChanged();

private slots:
    /// A core without an address has nothing to draw: its wake-ups (one comes as the item attaches)
    /// are not worth a frame.
    void onMpvUpdate()
    {
        if (m_player && !m_player->unused())
            update();
    }
    void onFrameRendered();
    /// The render thread made its render context later than at the synchronisation.
    void onRenderContextMade();

private:
    QPointer<MpvPlayer> m_player;
    std::shared_ptr<FrameRelay> m_relay;
};
