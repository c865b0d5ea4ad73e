#include "platform/media/media_kit.h"

#include <clocale>
#include <mpv/client.h>

void MediaKit::useCNumbers()
{
    std::setlocale(LC_NUMERIC, "C");
}

bool MediaKit::ensureInitialized(QString *error)
{
    // libmpv refuses to create a player unless numbers are read the C way; that was set on
    // the UI thread at start-up, and is not set from here.
    if (mpv_client_api_version() < MPV_MAKE_VERSION(2, 0)) {
        if (error)
            *error = QStringLiteral("libmpv is too old (client API %1.%2)")
                         .arg(mpv_client_api_version() >> 16)
                         .arg(mpv_client_api_version() & 0xffff);
        return false;
    }
    mpv_handle *probe = mpv_create();
    if (!probe) {
        if (error)
            *error = QStringLiteral("libmpv could not create a player");
        return false;
    }
    mpv_set_option_string(probe, "config", "no");
    mpv_set_option_string(probe, "vo", "null");
    mpv_set_option_string(probe, "ao", "null");
    const int rc = mpv_initialize(probe);
    mpv_terminate_destroy(probe);
    if (rc < 0) {
        if (error)
            *error = QStringLiteral("libmpv could not be initialised: %1")
                         .arg(QString::fromUtf8(mpv_error_string(rc)));
        return false;
    }
    return true;
}
