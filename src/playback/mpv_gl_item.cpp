#include "playback/mpv_gl_item.h"
#include "core/log.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <mpv/render_gl.h>

namespace {
void *getProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

/// Lives on the render thread; owns the render context of the player's core.
class MpvGlRenderer : public QQuickFramebufferObject::Renderer
{
public:
    explicit MpvGlRenderer(std::shared_ptr<FrameRelay> relay)
        : m_relay(std::move(relay))
    {
    }
    ~MpvGlRenderer() override { freeContext(); }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    void synchronize(QQuickFramebufferObject *item) override
    {
        // The view's thread is blocked here, so the player can be read safely.
        MpvPlayer *player = static_cast<MpvGlItem *>(item)->player();
        const MpvHandlePtr handle = player ? player->handle() : nullptr;
        if (handle == m_handle)
            return;
        if (handle != m_handle) {
            freeContext();
            m_handle = handle;
            m_failed = false;
        }
        if (m_handle && createContext())
            QMetaObject::invokeMethod(player, "renderItemAttached", Qt::QueuedConnection);
    }

    void render() override
    {
        QOpenGLFramebufferObject *fbo = framebufferObject();
        if (!m_context) {
            QOpenGLContext::currentContext()->functions()->glClearColor(0, 0, 0, 1);
            QOpenGLContext::currentContext()->functions()->glClear(GL_COLOR_BUFFER_BIT);
            // A core has one render context at a time: when the video moves between windows,
            // the other window's item may still hold it (until its window's next sync), and
            // this one tries again next frame, without asking libmpv meanwhile.
            if (m_handle && createContext())
                m_relay->post("onRenderContextMade");
            else if (m_handle)
                update();
            return;
        }
        const bool newFrame = mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME;
        mpv_opengl_fbo target{int(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flip = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(m_context, params);
        if (newFrame)
            m_relay->post("onFrameRendered");
    }

private:
    bool createContext()
    {
        if (!m_handle->claimRender(this))
            return false;
        mpv_opengl_init_params gl{getProcAddress, nullptr};
        int advanced = 0;  // with 1, synchronous mpv calls on the view's thread deadlock
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
            {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&m_context, m_handle->get(), params) < 0) {
            if (!std::exchange(m_failed, true))
                qCWarning(lcPlayer) << "OpenGL render context could not be made";
            m_context = nullptr;
            m_handle->releaseRender(this);
            return false;
        }
        mpv_render_context_set_update_callback(m_context, FrameRelay::onMpvUpdate, m_relay.get());
        return true;
    }

    void freeContext()
    {
        if (m_context) {
            mpv_render_context_free(m_context);
            m_handle->releaseRender(this);
        }
        m_context = nullptr;
        m_handle.reset();  // the core may end here, after its render context
    }

    std::shared_ptr<FrameRelay> m_relay;
    MpvHandlePtr m_handle;
    mpv_render_context *m_context = nullptr;
    bool m_failed = false;
};
}

MpvGlItem::MpvGlItem(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
    , m_relay(std::make_shared<FrameRelay>(this))
{
    setMirrorVertically(false);
}

MpvGlItem::~MpvGlItem()
{
    m_relay->detach();
}

QQuickFramebufferObject::Renderer *MpvGlItem::createRenderer() const
{
    return new MpvGlRenderer(m_relay);
}

void MpvGlItem::setPlayer(MpvPlayer *player)
{
    if (player == m_player)
        return;
    if (m_player)
        disconnect(m_player, &QObject::destroyed, this, nullptr);
    m_player = player;
    // The render thread lets go of the core at the next sync once the player is gone.
    if (player)
        connect(player, &QObject::destroyed, this, [this] { update(); });
    emit playerChanged();
    update();
}

void MpvGlItem::onRenderContextMade()
{
    if (m_player)
        m_player->renderItemAttached();
}

void MpvGlItem::onFrameRendered()
{
    if (m_player)
        m_player->noteFrameRendered();
}
