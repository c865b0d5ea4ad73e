/*
 * Keeps the state of an app update in one object that QML can bind to. The update methods
 * overwrite the private fields and the getters read them back; all properties share the `changed`
 * signal, so one update makes bindings on the others evaluate again too. The update methods are
 * not invokable, which leaves QML reading the state and C++ writing it.
 */
#pragma once

#include "base/provider.h"
#include "entity/app_version_entity.h"

#include <QVariant>
#include <optional>

// State of the updater, shown by the sign-in page's update strip and the update dialog.
// Every setter notifies the listeners.
class UpdateProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal progress READ progress NOTIFY changed)
    Q_PROPERTY(QString downloadedMB READ downloadedMB NOTIFY changed)
    Q_PROPERTY(QString totalMB READ totalMB NOTIFY changed)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY changed)
    Q_PROPERTY(bool hasNewVersion READ hasNewVersion NOTIFY changed)
    // The offered version as a map of its keys, or null.
    Q_PROPERTY(QVariant versionInfo READ versionInfoValue NOTIFY changed)
    Q_PROPERTY(QString apkPath READ apkPath NOTIFY changed)
    Q_PROPERTY(bool isDownloadCompleted READ isDownloadCompleted NOTIFY changed)
    Q_PROPERTY(bool isDialogShown READ isDialogShown NOTIFY changed)
public:
    static UpdateProvider *create(QQmlEngine *, QJSEngine *);

    qreal progress() const { return _progress; }
    // Both sizes are texts that the caller has formatted; they are stored as given.
    QString downloadedMB() const { return _downloadedMB; }
    QString totalMB() const { return _totalMB; }
    bool isDownloading() const { return _isDownloading; }
    bool hasNewVersion() const { return _hasNewVersion; }
    // For C++ callers; QML gets the same version as a map through `versionInfoValue`.
    const std::optional<AppVersionInfo> &versionInfo() const { return _versionInfo; }
    QVariant versionInfoValue() const;
    QString apkPath() const { return _apkPath; }
    bool isDownloadCompleted() const { return _isDownloadCompleted; }
    bool isDialogShown() const { return _isDialogShown; }

    void updateDownloadStatus(bool isDownloading);
    // Sets completion only, so ending a download also takes `updateDownloadStatus(false)`.
    void updateDownloadCompleted();
    void updateApkPath(const QString &path);
    // Sets all three before notifying once, so that listeners do not see a new size beside an old
    // progress.
    void updateProgress(const QString &downloadedMB, const QString &totalMB, qreal progress);
    void updateVersionInfo(bool hasNewVersion, const std::optional<AppVersionInfo> &info);
    void changeIsShow(bool isDialogShown);

private:
    friend class ProviderCreate;
    // Private, so that the QML engine has to go through `create` instead of constructing an
    // instance itself.
    UpdateProvider() = default;

    qreal _progress = 0.0;
    QString _downloadedMB = QStringLiteral("0");
    QString _totalMB = QStringLiteral("0");
    bool _isDownloading = false;
    bool _hasNewVersion = false;
    // Set together with `_hasNewVersion`, but neither is checked against the other.
    std::optional<AppVersionInfo> _versionInfo;
    QString _apkPath;
    bool _isDownloadCompleted = false;
    bool _isDialogShown = false;
};
