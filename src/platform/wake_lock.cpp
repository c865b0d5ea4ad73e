/*
 * Turns the enabled flag and the holder count into one inhibition on the session bus. Each change
 * of either ends in apply(), which compares what is wanted with _inhibited and acts only on a
 * difference. The cookie from the reply is kept, as it is needed to end the inhibition.
 */
#include "platform/wake_lock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");

void uninhibit(unsigned cookie)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.asyncCall(QDBusMessage::createMethodCall(service, path, service, QStringLiteral("UnInhibit"))
                      << cookie);
}
} // namespace

WakeLock &WakeLock::instance()
{
    static WakeLock lock;
    return lock;
}

void WakeLock::enable()
{
    _enabled = true;
    apply();
}

void WakeLock::disable()
{
    _enabled = false;
    apply();
}

void WakeLock::acquire()
{
    ++_holders;
    apply();
}

void WakeLock::release()
{
    if (_holders == 0)
        return;
    --_holders;
    apply();
}

void WakeLock::apply()
{
    const bool wanted = isHeld();
    if (wanted == _inhibited)
        return;
    // This records the wish, not the grant: it is set before the reply comes and stays set where
    // there is no bus.
    _inhibited = wanted;
    if (!wanted) {
        // Zero means that no cookie has arrived; the reply handler then gives the inhibition back
        // itself.
        if (_cookie != 0)
            uninhibit(_cookie);
        _cookie = 0;
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Inhibit"));
    call << QStringLiteral("kalvo") << QStringLiteral("A lesson is being studied");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [this](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<uint> reply = *w;
        if (!reply.isError()) {
            // Switching on, off and on again quickly can leave two requests out: the first cookie
            // is kept and the second is given back.
            if (_inhibited && _cookie == 0)
                _cookie = reply.value();
            else // no longer wanted (or already held) by the time the answer came
                uninhibit(reply.value());
        }
        w->deleteLater();
    });
}
