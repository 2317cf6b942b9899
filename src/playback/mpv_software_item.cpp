#include "playback/mpv_software_item.h"
#include "core/log.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <mpv/render.h>

MpvSoftwareItem::MpvSoftwareItem(QQuickItem *parent)
    : QQuickItem(parent)
    , m_relay(std::make_shared<FrameRelay>(this))
{
    setFlag(ItemHasContents, true);
}

MpvSoftwareItem::~MpvSoftwareItem()
{
    m_relay->detach();
    // Not to be offered the render context this item is giving up.
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    freeContext();
}

void MpvSoftwareItem::freeContext()
{
    const bool held = m_context != nullptr;
    if (held) {
        mpv_render_context_free(m_context);
        m_handle->releaseRender(this);
    }
    m_context = nullptr;
    m_handle.reset();  // the core may end here, after its render context
    // An item of another window may be waiting for the core.
    if (held && m_player)
        emit m_player->renderItemDetached();
}

void MpvSoftwareItem::setPlayer(MpvPlayer *player)
{
    if (player == m_player && (player || !m_context))
        return;
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    freeContext();
    m_player = player;
    m_image = QImage();
    emit playerChanged();
    update();
    if (!player || !player->handle())
        return;
    // A player that goes first takes its render context with it (the core outlives it until then).
    connect(player, &QObject::destroyed, this, [this] { setPlayer(nullptr); });
    connect(player, &MpvPlayer::renderItemDetached, this, &MpvSoftwareItem::attach);
    attach();
}

void MpvSoftwareItem::attach()
{
    if (m_context || !m_player || !m_player->handle())
        return;
    // The item of another window may hold the core's render context still: this one waits
    // until that one lets go, rather than ask libmpv for a second.
    if (!m_player->handle()->claimRender(this))
        return;
    m_handle = m_player->handle();
    int advanced = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&m_context, m_handle->get(), params) < 0) {
        qCWarning(lcPlayer) << "software render context could not be made";
        m_context = nullptr;
        m_handle->releaseRender(this);
        m_handle.reset();
        return;
    }
    mpv_render_context_set_update_callback(m_context, FrameRelay::onMpvUpdate, m_relay.get());
    m_player->renderItemAttached();
}

void MpvSoftwareItem::onMpvUpdate()
{
    if (!m_context || !m_player)
        return;
    const bool newFrame = mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize size = (boundingRect().size() * ratio).toSize();
    if (size.isEmpty())
        return;
    if (m_image.size() != size)
        m_image = QImage(size, QImage::Format_RGB32);
    // "bgr0" leaves the fourth byte alone; RGB32 needs it to be 0xff.
    m_image.fill(0xff000000);
    int sw[2] = {size.width(), size.height()};
    size_t stride = size_t(m_image.bytesPerLine());
    int block = 0;  // never wait for the display time on the view's thread
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, sw},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("bgr0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, m_image.bits()},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(m_context, params);
    if (newFrame)
        m_player->noteFrameRendered();
    update();
}

void MpvSoftwareItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        QMetaObject::invokeMethod(this, "onMpvUpdate", Qt::QueuedConnection);
}

QSGNode *MpvSoftwareItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (!node)
        node = window()->createImageNode();
    QImage frame = m_image;
    if (frame.isNull()) {
        frame = QImage(1, 1, QImage::Format_RGB32);
        frame.fill(Qt::black);
    }
    node->setTexture(window()->createTextureFromImage(frame));
    node->setOwnsTexture(true);
    node->setRect(boundingRect());
    return node;
}
