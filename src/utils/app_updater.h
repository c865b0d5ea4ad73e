#pragma once

#include "utils/json.h"
#include "utils/update_backend.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ScheduledTimer;
class UpdatePresenter;
struct AppVersionInfo;

// Keeps the application current: asks the service for a newer version, downloads its
// installer in the background (resuming where an earlier attempt stopped), checks its size
// and MD5, offers the update dialog on the sign-in page and, on request, opens the installer
// and ends the application. The version reply and the transfer are reached through the
// installed UpdateBackend; the holder the views watch, the dialog and the window through the
// installed UpdatePresenter.
class AppUpdater : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using DownloadProgress = UpdateBackend::Progress;
    using ExitFunction = std::function<void(int code)>;
    using DownloadDone = UpdateBackend::Done;

    static constexpr std::chrono::seconds checkInterval{60};
    static constexpr std::chrono::milliseconds installDelay{500};

    static AppUpdater &instance();
    static AppUpdater *create(QQmlEngine *, QJSEngine *);
    // Replaces the process-wide updater (tests); nullptr restores the real one.
    static void setInstance(AppUpdater *updater);

    // No default constructor: QML would make its own updater with one instead of using create().
    explicit AppUpdater(QObject *parent);
    ~AppUpdater() override;
    // The download ends unreported and the HTTP client goes with its worker thread, which must
    // not outlive the application object. Runs as it goes, for the process-wide updater.
    void endNetwork();

    // The user's own directory the installer is written to (created owner-only).
    QString installerDirectory() const;
    void setInstallerDirectory(const QString &directory) { _installerDirectory = directory; }
    // The installer's path with the platform's separators.
    QString installerPath() const;
    // How the process ends after the installer has been opened (tests replace it).
    void setExitFunction(ExitFunction exit) { _exit = std::move(exit); }

    static QString runningVersion();

    // The end of a sign-in page's first frame: one check now, then the periodic check.
    Q_INVOKABLE void startFromSignInPage(QObject *page);
    // One version check; `context` is remembered for the periodic check and the dialog.
    Q_INVOKABLE void checkUpdate(QObject *context);
    // A check every 60 seconds with the remembered context; once per process.
    Q_INVOKABLE void startPeriodicCheck();
    bool isPeriodicCheckRunning() const;
    // Opens the update dialog unless `context` is gone. Returns the dialog's route id or 0.
    quint64 showUpdateDialog(QObject *context, const AppVersionInfo &info);

    // The sign-in page's update strip: its button, and the rest of it. True when a dialog opened.
    Q_INVOKABLE bool tapStripButton(QObject *page);
    Q_INVOKABLE bool tapStrip(QObject *page);

    static DownloadProgress getDownloadProgress(const QString &version);
    static void saveDownloadProgress(const QString &version, qint64 progress, qint64 total);
    static void clearDownloadProgress(const QString &version);

    // Downloads the offered installer for the running `version`; `done` hears of the outcome.
    void _downloadExe(const QString &version, const AppVersionInfo &info, DownloadDone done);
    // Opens the downloaded installer at `path` once it passes its checks again, then after
    // 500 milliseconds minimises and closes the window and ends the process with code 0.
    bool installApk(const QString &path);

    // The offer the installer on disk was checked against, once a download has completed.
    const AppVersionInfo *installerInfo() const { return _download ? _download->checkedOffer() : nullptr; }

    // Whether the file at `path` has the offered size and MD5; the reason when it has not.
    static bool verifyInstaller(const QString &path, const AppVersionInfo &info, QString *why);

private:
    void onCheckResult(const QString &version, const Json &result);
    void failDownload(const QString &failure, const DownloadDone &done);
    void completeDownload(const QString &path, const DownloadDone &done);
    static UpdatePresenter &presenter();
    static UpdateBackend &backend();
    // Made on first use, so that no backend is needed before the updater runs.
    UpdateBackend::Download &download();

    QPointer<QObject> _context;
    QPointer<ScheduledTimer> _periodic;
    std::unique_ptr<UpdateBackend::Download> _download;
    QString _installerDirectory;
    ExitFunction _exit;
    bool _installing = false;
};
