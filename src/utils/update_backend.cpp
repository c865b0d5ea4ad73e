/*
 * Keeps the process-wide backend pointer; install() must come before instance(), which otherwise
 * ends the process.
 */
#include "utils/update_backend.h"

namespace {
UpdateBackend *g_backend = nullptr;
}

UpdateBackend &UpdateBackend::instance()
{
    if (!g_backend)
        qFatal("The updater's backend is not installed");
    return *g_backend;
}

void UpdateBackend::install(UpdateBackend *backend)
{
    g_backend = backend;
}
