// libmpv is opened when the first core is made, not at start: with its codecs and outputs it
// brings some two hundred libraries, which would cost every start tens of milliseconds and
// about 50 MB before any video is wanted. Each function of its API that the app calls forwards
// below to the library's own, found on its first call; a new call needs its line here (the
// linker says so, since libmpv itself is not linked).
#include "core/log.h"

#include <QLibrary>
#include <mpv/client.h>
#include <mpv/render.h>
#include <type_traits>

namespace {
QLibrary *library()
{
    static QLibrary *const loaded = [] {
        auto *lib = new QLibrary(QStringLiteral("mpv"), 2);
        if (!lib->load())
            qCWarning(lcPlayer).noquote() << "libmpv could not be loaded:" << lib->errorString();
        return lib;
    }();
    return loaded;
}

template <auto Declared>
auto resolved(const char *name)
{
    static const auto function = reinterpret_cast<decltype(Declared)>(library()->resolve(name));
    return function;
}

// Calls `function`, or answers the type's empty value when the library has no such function.
template <typename R, typename... A>
R callOr(R (*function)(A...), std::type_identity_t<A>... args)
{
    if (!function) {
        if constexpr (!std::is_void_v<R>)
            return R{};
        else
            return;
    }
    return function(args...);
}
}

#define KETRA_MPV_FORWARD(ret, name, params, ...) \
    extern "C" ret name params { return callOr(resolved<&name>(#name) __VA_OPT__(, ) __VA_ARGS__); }

KETRA_MPV_FORWARD(const char *, mpv_error_string, (int error), error)
KETRA_MPV_FORWARD(void, mpv_free, (void *data), data)
KETRA_MPV_FORWARD(mpv_handle *, mpv_create, (void))
KETRA_MPV_FORWARD(int, mpv_initialize, (mpv_handle *ctx), ctx)
KETRA_MPV_FORWARD(void, mpv_terminate_destroy, (mpv_handle *ctx), ctx)
KETRA_MPV_FORWARD(int, mpv_set_option_string, (mpv_handle *ctx, const char *name, const char *data), ctx, name, data)
KETRA_MPV_FORWARD(int, mpv_command_async, (mpv_handle *ctx, uint64_t reply_userdata, const char **args), ctx, reply_userdata, args)
KETRA_MPV_FORWARD(int, mpv_set_property_async, (mpv_handle *ctx, uint64_t reply_userdata, const char *name, mpv_format format, void *data), ctx, reply_userdata, name, format, data)
KETRA_MPV_FORWARD(char *, mpv_get_property_string, (mpv_handle *ctx, const char *name), ctx, name)
KETRA_MPV_FORWARD(int, mpv_observe_property, (mpv_handle *mpv, uint64_t reply_userdata, const char *name, mpv_format format), mpv, reply_userdata, name, format)
KETRA_MPV_FORWARD(int, mpv_request_log_messages, (mpv_handle *ctx, const char *min_level), ctx, min_level)
KETRA_MPV_FORWARD(mpv_event *, mpv_wait_event, (mpv_handle *ctx, double timeout), ctx, timeout)
KETRA_MPV_FORWARD(void, mpv_set_wakeup_callback, (mpv_handle *ctx, void (*cb)(void *d), void *d), ctx, cb, d)
KETRA_MPV_FORWARD(int, mpv_render_context_create, (mpv_render_context **res, mpv_handle *mpv, mpv_render_param *params), res, mpv, params)
KETRA_MPV_FORWARD(void, mpv_render_context_set_update_callback, (mpv_render_context *ctx, mpv_render_update_fn callback, void *callback_ctx), ctx, callback, callback_ctx)
KETRA_MPV_FORWARD(uint64_t, mpv_render_context_update, (mpv_render_context *ctx), ctx)
KETRA_MPV_FORWARD(int, mpv_render_context_render, (mpv_render_context *ctx, mpv_render_param *params), ctx, params)
KETRA_MPV_FORWARD(void, mpv_render_context_free, (mpv_render_context *ctx), ctx)
