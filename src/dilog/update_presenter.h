#pragma once

#include "utils/update_presenter.h"

// The updater's presenter of the running application: UpdateProvider for the holder, the
// navigator for the dialog and the current page, the platform for the installer and window.
class UpdateDialogPresenter : public UpdatePresenter
{
public:
    // The one the process installs.
    static UpdateDialogPresenter &instance();

    bool isDownloading() const override;
    bool isDownloadCompleted() const override;
    bool isDialogShown() const override;
    qreal progress() const override;
    const AppVersionInfo *versionInfo() const override;
    void updateDownloadStatus(bool isDownloading) override;
    void updateDownloadCompleted() override;
    void updateApkPath(const QString &path) override;
    void updateProgress(const QString &downloadedMB, const QString &totalMB, qreal progress) override;
    void updateVersionInfo(bool hasNewVersion, const AppVersionInfo *info) override;

    bool isSignInPageShown() const override;
    quint64 showUpdateDialog(QObject *context, const AppVersionInfo &info, AppUpdater *updater) override;
    bool openInstaller(const QString &path, QString *why) override;
    void closeWindow() override;
};
