// libmpv, opened on first use. Linking it would load it and the codecs it pulls in (over two
// hundred libraries) before the first frame; the player is only needed later. Each function
// of the client API we call is defined here and forwards to the library's own (a call to any
// other fails to link: add it here).
#include <mpv/client.h>
#include <mpv/render.h>

#include <QtGlobal>
#include <dlfcn.h>

namespace {

void *library()
{
    static void *const handle = [] {
        void *h = dlopen(KALVO_MPV_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!h)
            qWarning("libmpv could not be opened: %s", dlerror());
        return h;
    }();
    return handle;
}

template <typename Function> Function resolve(const char *name)
{
    void *h = library();
    void *address = h ? dlsym(h, name) : nullptr;
    if (h && !address)
        qWarning("libmpv has no %s", name);
    return reinterpret_cast<Function>(address);
}

mpv_event noEvent = {}; // MPV_EVENT_NONE

} // namespace

// Forwards `name`, or answers `fallback` without the library. Functions that take a handle or a
// render context cannot be reached then (none could be created).
#define KALVO_MPV_FORWARD(result, name, params, args, fallback)                                              \
    extern "C" result name params                                                                            \
    {                                                                                                        \
        static const auto function = resolve<decltype(&::name)>(#name);                                      \
        return function ? function args : fallback;                                                          \
    }
#define KALVO_MPV_FORWARD_VOID(name, params, args)                                                           \
    extern "C" void name params                                                                              \
    {                                                                                                        \
        static const auto function = resolve<decltype(&::name)>(#name);                                      \
        if (function)                                                                                        \
            function args;                                                                                   \
    }

// Without the library the version built against is answered, so the check that follows,
// creating a player, fails and says why.
KALVO_MPV_FORWARD(unsigned long, mpv_client_api_version, (void), (), MPV_CLIENT_API_VERSION)
KALVO_MPV_FORWARD(mpv_handle *, mpv_create, (void), (), nullptr)
KALVO_MPV_FORWARD(const char *, mpv_error_string, (int error), (error), "libmpv is not available")
KALVO_MPV_FORWARD(int, mpv_initialize, (mpv_handle * ctx), (ctx), MPV_ERROR_UNINITIALIZED)
KALVO_MPV_FORWARD_VOID(mpv_terminate_destroy, (mpv_handle * ctx), (ctx))
KALVO_MPV_FORWARD(mpv_handle *, mpv_create_client, (mpv_handle * ctx, const char *name), (ctx, name), nullptr)
KALVO_MPV_FORWARD_VOID(mpv_destroy, (mpv_handle * ctx), (ctx))
KALVO_MPV_FORWARD(int, mpv_request_event, (mpv_handle * ctx, mpv_event_id event, int enable),
                  (ctx, event, enable), MPV_ERROR_UNINITIALIZED)
KALVO_MPV_FORWARD(int, mpv_set_option_string, (mpv_handle * ctx, const char *name, const char *data),
                  (ctx, name, data), MPV_ERROR_UNINITIALIZED)
KALVO_MPV_FORWARD(int, mpv_command_async, (mpv_handle * ctx, uint64_t reply_userdata, const char **args),
                  (ctx, reply_userdata, args), MPV_ERROR_UNINITIALIZED)
KALVO_MPV_FORWARD(int, mpv_get_property, (mpv_handle * ctx, const char *name, mpv_format format, void *data),
                  (ctx, name, format, data), MPV_ERROR_UNINITIALIZED)
KALVO_MPV_FORWARD(int, mpv_set_property_async,
                  (mpv_handle * ctx, uint64_t reply_userdata, const char *name, mpv_format format,
                   void *data),
                  (ctx, reply_userdata, name, format, data), MPV_ERROR_UNINITIALIZED)
KALVO_MPV_FORWARD(int, mpv_observe_property,
                  (mpv_handle * mpv, uint64_t reply_userdata, const char *name, mpv_format format),
                  (mpv, reply_userdata, name, format), MPV_ERROR_UNINITIALIZED)
KALVO_MPV_FORWARD(mpv_event *, mpv_wait_event, (mpv_handle * ctx, double timeout), (ctx, timeout), &noEvent)
KALVO_MPV_FORWARD_VOID(mpv_set_wakeup_callback, (mpv_handle * ctx, void (*cb)(void *d), void *d),
                       (ctx, cb, d))
KALVO_MPV_FORWARD_VOID(mpv_free_node_contents, (mpv_node * node), (node))
KALVO_MPV_FORWARD(int, mpv_render_context_create,
                  (mpv_render_context * *res, mpv_handle *mpv, mpv_render_param *params), (res, mpv, params),
                  MPV_ERROR_UNINITIALIZED)
KALVO_MPV_FORWARD_VOID(mpv_render_context_free, (mpv_render_context * ctx), (ctx))
KALVO_MPV_FORWARD(int, mpv_render_context_render, (mpv_render_context * ctx, mpv_render_param *params),
                  (ctx, params), MPV_ERROR_UNINITIALIZED)
KALVO_MPV_FORWARD_VOID(mpv_render_context_set_update_callback,
                       (mpv_render_context * ctx, mpv_render_update_fn callback, void *callback_ctx),
                       (ctx, callback, callback_ctx))
KALVO_MPV_FORWARD_VOID(mpv_render_context_report_swap, (mpv_render_context * ctx), (ctx))
KALVO_MPV_FORWARD(uint64_t, mpv_render_context_update, (mpv_render_context * ctx), (ctx), 0)
