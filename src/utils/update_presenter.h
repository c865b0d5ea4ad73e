#pragma once

#include <QString>
#include <QtGlobal>

class AppUpdater;
class QObject;
struct AppVersionInfo;

// What the updater shows and asks of the layers above it: the holder the sign-in page's strip
// and the dialog watch, the update dialog itself, whether the sign-in page is the current
// page, and the installer's start and the window's close. The updater sits at the bottom of
// the house; the dialog side implements this and main/ installs it.
class UpdatePresenter
{
public:
    virtual ~UpdatePresenter() = default;

    // The presenter the updater uses; fatal while none is installed.
    static UpdatePresenter &instance();
    // Installs `presenter` for the process (main/, and the tests' reset); not owned.
    static void install(UpdatePresenter *presenter);

    // The holder's state.
    virtual bool isDownloading() const = 0;
    virtual bool isDownloadCompleted() const = 0;
    virtual bool isDialogShown() const = 0;
    virtual qreal progress() const = 0;
    // The offered version, null when none; valid until the holder's version info changes.
    virtual const AppVersionInfo *versionInfo() const = 0;
    virtual void updateDownloadStatus(bool isDownloading) = 0;
    virtual void updateDownloadCompleted() = 0;
    virtual void updateApkPath(const QString &path) = 0;
    virtual void updateProgress(const QString &downloadedMB, const QString &totalMB, qreal progress) = 0;
    // `info` may be null; the holder keeps a copy.
    virtual void updateVersionInfo(bool hasNewVersion, const AppVersionInfo *info) = 0;

    // Whether the current page is the sign-in page.
    virtual bool isSignInPageShown() const = 0;
    // Marks the dialog shown and opens it over `context`'s page, installing through `updater`;
    // its route id, or 0 (and the mark taken back) when it could not open.
    virtual quint64 showUpdateDialog(QObject *context, const AppVersionInfo &info, AppUpdater *updater) = 0;
    // Opens the installer with the system's default program for it.
    virtual bool openInstaller(const QString &path, QString *why) = 0;
    // Minimises and closes the window.
    virtual void closeWindow() = 0;
};
