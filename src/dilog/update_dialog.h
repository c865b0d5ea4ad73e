#pragma once

#include "entity/app_version_entity.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

class AppUpdater;
class UpdateProvider;

// The state of the open update dialog: the version it offers, whether its button can
// install yet, and its close control. The button and the close control follow the
// updater's holder as it changes.
class UpdateDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by AppUpdater::showUpdateDialog")
    Q_PROPERTY(QVariant info READ infoValue CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString remindWord READ remindWord CONSTANT)
    Q_PROPERTY(bool forceUpdate READ forceUpdate CONSTANT)
    // The installer is complete: the button is coloured and installs.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool closeVisible READ closeVisible NOTIFY changed)
    // The view of the route under the dialog, drawn blurred behind it.
    Q_PROPERTY(QObject *pageBelow READ pageBelow NOTIFY pageBelowChanged)
public:
    UpdateDialogState(AppVersionInfo info, AppUpdater *updater);
    ~UpdateDialogState() override;

    quint64 routeId() const { return _routeId; }
    void attach(quint64 routeId);

    const AppVersionInfo &info() const { return _info; }
    QVariant infoValue() const;
    QString version() const { return _info.version; }
    QString remindWord() const { return _info.remindWord; }
    bool forceUpdate() const { return _info.forceUpdate; }
    bool ready() const;
    bool closeVisible() const;
    QObject *pageBelow() const { return _pageBelow; }

    // "立即更新": installs once the download is complete; otherwise nothing.
    Q_INVOKABLE void tapButton();
    // The close control, while it is shown.
    Q_INVOKABLE void tapClose();
    // A tap beside the panel closes nothing.
    Q_INVOKABLE void tapOutside() {}

    // Opens the installer the holder names now (not when the dialog was made).
    void _installApk();

Q_SIGNALS:
    void changed();
    void pageBelowChanged();

private:
    qreal progress() const;

    AppVersionInfo _info;
    QPointer<AppUpdater> _updater;
    quint64 _routeId = 0;
    QPointer<QObject> _pageBelow;
};
