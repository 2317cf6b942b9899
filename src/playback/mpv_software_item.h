#pragma once
#include "playback/frame_relay.h"
#include "playback/mpv_player.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <memory>

struct mpv_render_context;

/// Draws a player's video with libmpv's software renderer, for scene graphs without OpenGL.
class MpvSoftwareItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// The player whose video is drawn; none draws black.
    Q_PROPERTY(MpvPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)

public:
    explicit MpvSoftwareItem(QQuickItem *parent = nullptr);
    ~MpvSoftwareItem() override;
    [[nodiscard]] MpvPlayer *player() const { return m_player; }
    void setPlayer(MpvPlayer *player);

signals:
    void playerChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private slots:
    void onMpvUpdate();

private:
    /// Makes the render context once the core has none.
    void attach();
    void freeContext();

    QPointer<MpvPlayer> m_player;
    MpvHandlePtr m_handle;
    mpv_render_context *m_context = nullptr;
    std::shared_ptr<FrameRelay> m_relay;
    QImage m_image;
};
