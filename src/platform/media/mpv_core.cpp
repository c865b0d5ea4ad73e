#include "platform/media/mpv_core.h"

#include <clocale>
#include <mpv/client.h>

std::shared_ptr<MpvCore> MpvCore::create(const Settings &settings, const char **error)
{
    // libmpv refuses to start unless numbers are read the C way.
    std::setlocale(LC_NUMERIC, "C");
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
        {"ao", settings.audioOutput ? nullptr : "null"},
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
    return std::shared_ptr<MpvCore>(new MpvCore(h, settings));
}

MpvCore::~MpvCore() { mpv_terminate_destroy(_handle); }
