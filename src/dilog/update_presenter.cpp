/*
 * Forwards the updater's calls to the objects that do the work and keeps no state of its own.
 * Reads and updates of the download go through holder(), which asks ProviderCreate for the
 * provider at each call. Opening the dialog is the step with an order to keep: the provider is
 * marked as showing before the navigator is asked, and the mark is taken back when no dialog comes
 * up.
 */
#include "dilog/update_presenter.h"

#include "base/provider_create.h"
#include "dilog/update_dialog.h"
#include "platform/file_opener.h"
#include "platform/window_manager.h"
#include "providers/update_provider.h"
#include "routes/my_navigator_observer.h"
#include "routes/navigator.h"

namespace {
// The callers use the result at once, so the provider must be obtainable before they run.
UpdateProvider *holder()
{
    return ProviderCreate::get<UpdateProvider>();
}
} // namespace

UpdateDialogPresenter &UpdateDialogPresenter::instance()
{
    static UpdateDialogPresenter presenter;
    return presenter;
}

bool UpdateDialogPresenter::isDownloading() const
{
    return holder()->isDownloading();
}

bool UpdateDialogPresenter::isDownloadCompleted() const
{
    return holder()->isDownloadCompleted();
}

bool UpdateDialogPresenter::isDialogShown() const
{
    return holder()->isDialogShown();
}

qreal UpdateDialogPresenter::progress() const
{
    return holder()->progress();
}

// Points into the provider's own optional, or is null when that is empty. A later
// updateVersionInfo() may change what it points to, so copy what must last.
const AppVersionInfo *UpdateDialogPresenter::versionInfo() const
{
    const std::optional<AppVersionInfo> &info = holder()->versionInfo();
    return info ? &*info : nullptr;
}

void UpdateDialogPresenter::updateDownloadStatus(bool isDownloading)
{
    holder()->updateDownloadStatus(isDownloading);
}

void UpdateDialogPresenter::updateDownloadCompleted()
{
    holder()->updateDownloadCompleted();
}

void UpdateDialogPresenter::updateApkPath(const QString &path)
{
    holder()->updateApkPath(path);
}

void UpdateDialogPresenter::updateProgress(const QString &downloadedMB, const QString &totalMB,
                                           qreal progress)
{
    holder()->updateProgress(downloadedMB, totalMB, progress);
}

// Null becomes an empty optional; otherwise the value is copied before the provider is called, so
// a pointer from versionInfo() can be passed back in.
void UpdateDialogPresenter::updateVersionInfo(bool hasNewVersion, const AppVersionInfo *info)
{
    holder()->updateVersionInfo(hasNewVersion, info ? std::optional(*info) : std::nullopt);
}

bool UpdateDialogPresenter::isSignInPageShown() const
{
    return MyNavigatorObserver::instance().currentPage() == QLatin1String("login");
}

quint64 UpdateDialogPresenter::showUpdateDialog(QObject *context, const AppVersionInfo &info,
                                                AppUpdater *updater)
{
    // A copy first: `info` may be the holder's own, and the holder's listeners hear of the mark.
    auto *state = new UpdateDialogState(info, updater);
    holder()->changeIsShow(true);
    // Keeps the QML engine's garbage collector from deleting the state, whose lifetime C++
    // manages.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    const quint64 id = Navigator::instance().showDialog(
        QStringLiteral("UpdateDialog"), {{QStringLiteral("dialog"), QVariant::fromValue(state)}}, context);
    // An id of 0 means that no dialog opened: the state was never attached, so it is deleted here.
    if (!id) {
        delete state;
        holder()->changeIsShow(false);
        return 0;
    }
    // The id exists only once the navigator has opened the dialog, so the state learns it
    // afterwards.
    state->attach(id);
    return id;
}

bool UpdateDialogPresenter::openInstaller(const QString &path, QString *why)
{
    return FileOpener::instance().open(path, why);
}

void UpdateDialogPresenter::closeWindow()
{
    WindowManager::instance().minimize();
    WindowManager::instance().close();
}
