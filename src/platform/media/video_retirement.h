#pragma once

#include "platform/media/mpv_core.h"

#include <QQuickWindow>
#include <QRunnable>
#include <memory>
#include <mpv/client.h>
#include <mpv/render_gl.h>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace VideoGl {

// Render contexts let go of while mpv's video output still draws through them. Freeing one then
// waits until mpv has taken that output down, tens to hundreds of milliseconds in which the
// window draws nothing, and the UI thread, syncing with the window at its next frame, stands
// still: at a page change, where views come and go, that is most of the hold-up. So a context
// let go of is retired instead: mpv is asked to change to no video output (on a client handle of
// its own, which hears the answer), and the context is freed on the render thread once mpv has
// done so, which takes a moment then; or, at the latest, when the window's scene graph goes.
class Retirement
{
public:
    // The one of `window`, on its render thread.
    static Retirement &of(QQuickWindow *window)
    {
        static std::mutex lock;
        static std::unordered_map<QQuickWindow *, Retirement *> all;
        std::lock_guard guard(lock);
        Retirement *&r = all[window];
        if (!r) {
            r = new Retirement(window);
            // On the render thread, its GL context current. A frame also frees what an answer's
            // job could not, the window being hidden then.
            QObject::connect(
                window, &QQuickWindow::beforeSynchronizing, window, [r] { r->collect(false); },
                Qt::DirectConnection);
            QObject::connect(
                window, &QQuickWindow::sceneGraphInvalidated, window, [r] { r->collect(true); },
                Qt::DirectConnection);
            QObject::connect(window, &QObject::destroyed, [window] {
                std::lock_guard held(lock);
                delete all[window];
                all.erase(window);
            });
        }
        return *r;
    }

    // On the render thread, the context's GL context current. `core` is kept until the context
    // has been freed: the instance must not end before.
    void retire(std::shared_ptr<MpvCore> core, mpv_render_context *context)
    {
        mpv_handle *watch = mpv_create_client(core->handle(), nullptr);
        if (!watch) {
            freeNow(core, context);
            return;
        }
        // Only the answer is of interest.
        for (int kind = MPV_EVENT_SHUTDOWN + 1; kind <= MPV_EVENT_HOOK; ++kind)
            mpv_request_event(watch, mpv_event_id(kind), kind == MPV_EVENT_SET_PROPERTY_REPLY);
        {
            std::lock_guard guard(_lock);
            _pending.push_back({std::move(core), context, watch});
        }
        mpv_set_wakeup_callback(watch, &Retirement::wakeup, this);
        const char *none = "null";
        mpv_set_property_async(watch, 0, "vo", MPV_FORMAT_STRING, &none);
    }

    // Whether a context of `core` still waits to be freed: mpv allows one at a time.
    bool holds(const MpvCore *core)
    {
        std::lock_guard guard(_lock);
        return std::any_of(_pending.begin(), _pending.end(),
                           [core](const Pending &p) { return p.core.get() == core; });
    }

private:
    struct Pending
    {
        std::shared_ptr<MpvCore> core;
        mpv_render_context *context;
        mpv_handle *watch;
        bool answered = false;
    };

    explicit Retirement(QQuickWindow *window) : _window(window) {}

    // On one of mpv's threads: the answer (or the end) has come. Freed on the render thread,
    // asked for by the UI thread, which owns the window; a window gone by then has freed it all.
    static void wakeup(void *self)
    {
        auto *r = static_cast<Retirement *>(self);
        QMetaObject::invokeMethod(
            r->_window,
            [r] {
                r->_window->scheduleRenderJob(QRunnable::create([r] { r->collect(false); }),
                                              QQuickWindow::NoStage);
            },
            Qt::QueuedConnection);
    }

    // On the render thread: frees what mpv has let go of, or everything.
    void collect(bool all)
    {
        std::vector<Pending> done;
        {
            std::lock_guard guard(_lock);
            if (_pending.empty())
                return;
            for (Pending &p : _pending) {
                while (!p.answered) {
                    const mpv_event *event = mpv_wait_event(p.watch, 0);
                    if (event->event_id == MPV_EVENT_NONE)
                        break;
                    p.answered = event->event_id == MPV_EVENT_SET_PROPERTY_REPLY ||
                                 event->event_id == MPV_EVENT_SHUTDOWN;
                }
            }
            const auto split = std::stable_partition(_pending.begin(), _pending.end(),
                                                     [all](const Pending &p) { return !all && !p.answered; });
            std::move(split, _pending.end(), std::back_inserter(done));
            _pending.erase(split, _pending.end());
        }
        for (Pending &p : done) {
            // No more wake-ups once it is destroyed.
            mpv_destroy(p.watch);
            freeNow(p.core, p.context);
        }
        // A view waiting for the instance can now take it up.
        if (!done.empty() && !all)
            _window->update();
    }

    static void freeNow(const std::shared_ptr<MpvCore> &core, mpv_render_context *context)
    {
        RedirectScope scope(nullptr);
        // Once this returns libmpv calls nothing of ours any more.
        mpv_render_context_free(context);
        core->unclaimRender();
        core->chooseVideoAgain();
    }

    QQuickWindow *_window;
    std::mutex _lock;
    std::vector<Pending> _pending;
};

} // namespace VideoGl
