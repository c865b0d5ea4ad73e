#include "platform/media/mpv_core.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <clocale>
#include <cstring>
#include <mpv/client.h>

namespace {

std::atomic<int> liveInstances{0};

// Making goes ahead of ending: a page waits for the player it has just made, nobody waits
// for one it has let go of.
constexpr int makePriority = 1;
constexpr int endPriority = 0;

QThreadPool &workers()
{
    static QThreadPool pool;
    static const bool configured = [] {
        // Several at once: ending one takes tens of milliseconds, mostly waiting for its threads.
        pool.setMaxThreadCount(4);
        pool.setObjectName(QStringLiteral("mpv workers"));
        // Instances still ending when the application ends are waited for while it still exists.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { pool.waitForDone(); });
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

// libmpv refuses to start unless numbers are read the C way. Set on the caller's thread, and
// only when it is not so already: the locale is the whole process's.
void useCNumbers()
{
    const char *now = std::setlocale(LC_NUMERIC, nullptr);
    if (!now || std::strcmp(now, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
}

} // namespace

void MpvCore::createAsync(const Settings &settings, Ready ready)
{
    useCNumbers();
    workers().start(
        [settings, ready = std::move(ready)] {
            const char *error = nullptr;
            std::shared_ptr<MpvCore> core = create(settings, &error);
            ready(std::move(core), error);
        },
        makePriority);
}

std::shared_ptr<MpvCore> MpvCore::create(const Settings &settings, const char **error)
{
    useCNumbers();
    mpv_handle *h = mpv_create();
    if (!h) {
        if (error)
            *error = "libmpv could not create a player";
        return nullptr;
    }
    const struct
    {
        const char *name;
        const char *value;
    } options[] = {
        // Nothing from the user's mpv setup, no scripts, no downloader, no keys of mpv's own.
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"terminal", "no"},
        // A file that ends stays on its last frame, paused, until told otherwise.
        {"keep-open", "yes"},
        {"idle", "yes"},
        {"force-window", "no"},
        {"audio-client-name", "kalvo"},
        // Video is drawn by a view; until one has its render context ready, it goes undrawn.
        {"vo", "null"},
        // A frame is handed to the view when it is due, not ahead of it: drawing it then never
        // waits for its time, which held up the window's frame (and the UI thread's sync with
        // it) by up to 50 ms.
        {"video-timing-offset", "0"},
        // Only outputs that fail cleanly without a sound server or device; mpv's own list would
        // go on to SDL's, which crashed when several players opened at once with nothing to
        // play on, and JACK's, whose client library keeps one message thread for the process
        // and hung a player now and then when several opened at once with no JACK server.
        {"ao", settings.audioOutput ? "pipewire,pulse,alsa,null" : "null"},
        {"hwdec", settings.hardwareDecoding ? "auto-safe" : "no"},
        {"gpu-hwdec-interop", settings.hardwareDecoding ? nullptr : "no"},
        // The view fits the picture in its box and gives mpv exactly the picture's rectangle:
        // mpv fills it, with no bands of its own.
        {"keepaspect", "no"},
        // Cheapest scaling; the view shows lessons, not films.
        {"scale", "bilinear"},
        {"dscale", "bilinear"},
        {"cscale", "bilinear"},
    };
    for (const auto &option : options) {
        if (option.value)
            mpv_set_option_string(h, option.name, option.value);
    }
    if (const int rc = mpv_initialize(h); rc < 0) {
        if (error)
            *error = mpv_error_string(rc);
        mpv_terminate_destroy(h);
        return nullptr;
    }
    ++liveInstances;
    // The last reference may go on any thread (the render thread, for a view): it only queues
    // the ending.
    return std::shared_ptr<MpvCore>(new MpvCore(h, settings), [](MpvCore *core) {
        workers().start([core] { delete core; }, endPriority);
    });
}

void MpvCore::chooseVideoAgain()
{
    const char *none = "no";
    const char *chosen = "auto";
    mpv_set_property_async(_handle, 0, "vid", MPV_FORMAT_STRING, &none);
    mpv_set_property_async(_handle, videoChosenReply, "vid", MPV_FORMAT_STRING, &chosen);
}

int MpvCore::instances()
{
    return liveInstances;
}

void MpvCore::waitForWorkers()
{
    workers().waitForDone();
}

MpvCore::~MpvCore()
{
    mpv_terminate_destroy(_handle);
    --liveInstances;
}
