#include "platform/wake_lock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
} // namespace

WakeLock &WakeLock::instance()
{
    static WakeLock lock;
    return lock;
}

void WakeLock::enable()
{
    if (_enabled)
        return;
    _enabled = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Inhibit"));
    call << QStringLiteral("kalvo") << QStringLiteral("A lesson is being studied");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [this](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<uint> reply = *w;
        if (!reply.isError()) {
            if (_enabled)
                _cookie = reply.value();
            else // disabled while the request was on its way
                QDBusConnection::sessionBus().asyncCall(
                    QDBusMessage::createMethodCall(service, path, service, QStringLiteral("UnInhibit")) << reply.value());
        }
        w->deleteLater();
    });
}

void WakeLock::disable()
{
    if (!_enabled)
        return;
    _enabled = false;
    if (_cookie == 0)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.asyncCall(QDBusMessage::createMethodCall(service, path, service, QStringLiteral("UnInhibit")) << _cookie);
    _cookie = 0;
}
