// The bare program: libmpv alone renders the stream with its OpenGL render API into an
// offscreen framebuffer; prints "first-frame-ms X" from loadfile to the first drawn frame.
// With "--services BASE RECORD" it first makes the requests a client must make to learn the
// address of the record's first stream, and counts from the first request ("loadfile-ms X" is
// when the address was known and handed over).
#include "service_steps.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <clocale>
#include <cstdio>
#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <functional>

namespace {
std::function<void()> renderNow;

void *procAddress(void *, const char *name)
{
    return reinterpret_cast<void *>(QOpenGLContext::currentContext()->getProcAddress(name));
}

void onUpdate(void *)
{
    // mpv's thread: render on the application's thread.
    QMetaObject::invokeMethod(qApp, [] { renderNow(); }, Qt::QueuedConnection);
}
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const bool services = argc > 3 && QByteArray(argv[1]) == "--services";
    if (argc < 2)
        return 2;
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return 3;
    QOpenGLFramebufferObject fbo(1280, 720);

    mpv_handle *mpv = mpv_create();
    mpv_set_option_string(mpv, "vo", "libmpv");
    mpv_set_option_string(mpv, "ao", argc > 2 && !services ? argv[2] : "null");
    mpv_set_option_string(mpv, "ytdl", "no");
    mpv_set_option_string(mpv, "hwdec", "no");
    mpv_initialize(mpv);
    mpv_opengl_init_params gl{procAddress, nullptr};
    int advanced = 0;
    mpv_render_param create[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
                                 {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                 {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context *render = nullptr;
    if (mpv_render_context_create(&render, mpv, create) < 0)
        return 4;
    QElapsedTimer timer;
    renderNow = [&] {
        context.makeCurrent(&surface);
        const bool frame = mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME;
        mpv_opengl_fbo target{int(fbo.handle()), fbo.width(), fbo.height(), 0};
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target}, {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(render, params);
        if (!frame)
            return;
        context.functions()->glFinish();
        std::printf("first-frame-ms %.1f\n", double(timer.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        app.quit();
    };
    mpv_render_context_set_update_callback(render, onUpdate, nullptr);
    timer.start();
    StreamAddress address{argv[1], "hls"};
    if (services) {
        address = lookUpStream(QString::fromLocal8Bit(argv[2]), argv[3]);
        if (address.url.isEmpty())
            return 5;
        std::printf("loadfile-ms %.1f\n", double(timer.nsecsElapsed()) / 1e6);
    }
    const QByteArray format = "demuxer-lavf-format=" + address.hint;
    const char *load[] = {"loadfile", address.url.constData(), "replace", address.hint.isEmpty() ? nullptr : format.constData(), nullptr};
    mpv_command_async(mpv, 0, load);
    const int status = app.exec();
    context.makeCurrent(&surface);
    mpv_render_context_free(render);
    mpv_terminate_destroy(mpv);
    return status;
}
