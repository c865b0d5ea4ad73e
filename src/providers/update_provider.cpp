/*
 * Stores the updater's progress, offered version and dialog state, and notifies the listeners
 * after every update, even when the value is unchanged.
 */
#include "providers/update_provider.h"

#include "base/provider_create.h"

UpdateProvider *UpdateProvider::create(QQmlEngine *, QJSEngine *)
{
    return exposeToQml(ProviderCreate::get<UpdateProvider>());
}

QVariant UpdateProvider::versionInfoValue() const
{
    // With no version offered the result is an invalid QVariant, not an empty map.
    return _versionInfo ? json::toVariant(_versionInfo->toJson()) : QVariant();
}

void UpdateProvider::updateDownloadStatus(bool isDownloading)
{
    // Changes this flag alone; progress, path and completion keep what an earlier download left.
    _isDownloading = isDownloading;
    notifyListeners();
}

void UpdateProvider::updateDownloadCompleted()
{
    _isDownloadCompleted = true;
    notifyListeners();
}

void UpdateProvider::updateApkPath(const QString &path)
{
    _apkPath = path;
    notifyListeners();
}

void UpdateProvider::updateProgress(const QString &downloadedMB, const QString &totalMB, qreal progress)
{
    _downloadedMB = downloadedMB;
    _totalMB = totalMB;
    _progress = progress;
    notifyListeners();
}

void UpdateProvider::updateVersionInfo(bool hasNewVersion, const std::optional<AppVersionInfo> &info)
{
    _hasNewVersion = hasNewVersion;
    // An empty `info` clears a version offered earlier.
    _versionInfo = info;
    notifyListeners();
}

void UpdateProvider::changeIsShow(bool isDialogShown)
{
    _isDialogShown = isDialogShown;
    notifyListeners();
}

#include "moc_update_provider.cpp"
