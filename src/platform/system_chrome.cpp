/*
 * Leaves bars and orientation alone, and reports an orientation request as done from a zero-delay
 * timer, not inside the call.
 */
#include "platform/system_chrome.h"

#include <QCoreApplication>
#include <QTimer>

SystemChrome &SystemChrome::instance()
{
    static SystemChrome chrome;
    return chrome;
}

void SystemChrome::hideSystemBarsImmersiveSticky() {}

void SystemChrome::setPreferredOrientations(const QList<Orientation> &, std::function<void()> done)
{
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
}
