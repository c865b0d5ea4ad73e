/*
 * Keeps the process-wide presenter pointer; install() must come before instance(), which otherwise
 * ends the process.
 */
#include "utils/update_presenter.h"

namespace {
UpdatePresenter *g_presenter = nullptr;
}

UpdatePresenter &UpdatePresenter::instance()
{
    if (!g_presenter)
        qFatal("The updater's presenter is not installed");
    return *g_presenter;
}

void UpdatePresenter::install(UpdatePresenter *presenter)
{
    g_presenter = presenter;
}
