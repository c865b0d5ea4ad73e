/*
 * Backs the update dialog with the offered version and the download progress held by
 * UpdateProvider. Progress isn't copied: each read asks the provider, whose change signal is
 * forwarded so that the button and close control are re-evaluated. attach() must follow the
 * opening of the route, as it finds the page below and ties the state's deletion to the route's
 * removal.
 */
#include "dilog/update_dialog.h"

#include "base/provider_create.h"
#include "providers/update_provider.h"
#include "routes/navigator.h"
#include "utils/app_updater.h"

UpdateDialogState::UpdateDialogState(AppVersionInfo info, AppUpdater *updater)
    : _info(std::move(info)), _updater(updater)
{
    connect(ProviderCreate::get<UpdateProvider>(), &Provider::changed, this, &UpdateDialogState::changed);
}

UpdateDialogState::~UpdateDialogState() = default;

QVariant UpdateDialogState::infoValue() const
{
    return json::toVariant(_info.toJson());
}

qreal UpdateDialogState::progress() const
{
    return ProviderCreate::get<UpdateProvider>()->progress();
}

bool UpdateDialogState::ready() const
{
    return progress() == 1.0;
}

bool UpdateDialogState::closeVisible() const
{
    // A forced update at progress 0.5 still shows the control; at 1.0 it is hidden. Optional
    // updates show it throughout.
    return !(_info.forceUpdate && progress() >= 1.0);
}

void UpdateDialogState::attach(quint64 routeId)
{
    _routeId = routeId;
    const QList<NavRoute> routes = Navigator::instance().routes();
    // Starts at 1 because the bottom route has nothing beneath it.
    for (qsizetype i = 1; i < routes.size(); ++i) {
        if (routes[i].id == routeId) {
            if (const NavEntry *below = Navigator::instance().entry(routes[i - 1].id))
                _pageBelow = below->view;
        }
    }
    Q_EMIT pageBelowChanged();
    // The state goes with its route, however the route is taken away; a dialog that is
    // gone is no longer shown.
    connect(&Navigator::instance(), &Navigator::stackChanged, this, [this] {
        if (Navigator::instance().contains(_routeId))
            return;
        UpdateProvider *holder = ProviderCreate::get<UpdateProvider>();
        // tapClose() has cleared the flag already; this covers routes removed in other ways.
        if (holder->isDialogShown())
            holder->changeIsShow(false);
        deleteLater();
    });
}

void UpdateDialogState::tapButton()
{
    if (progress() != 1.0)
        return;
    _installApk();
}

void UpdateDialogState::tapClose()
{
    if (!closeVisible())
        return;
    ProviderCreate::get<UpdateProvider>()->changeIsShow(false);
    Navigator::instance().removeRoute(_routeId);
}

void UpdateDialogState::_installApk()
{
    // Falls back to the shared updater when none was given or the given one has been destroyed.
    AppUpdater *updater = _updater ? _updater.data() : &AppUpdater::instance();
    updater->installApk(ProviderCreate::get<UpdateProvider>()->apkPath());
}

#include "moc_update_dialog.cpp"
