#pragma once

#include <QString>
#include <functional>

class WindowManager;
class WakeLock;
class SystemChrome;

// The start-up steps, in their fixed order. Each platform service can be replaced, so the
// order and the failure paths can be checked without a display.
struct StartupServices
{
    WindowManager *windowManager = nullptr;
    WakeLock *wakeLock = nullptr;
    SystemChrome *systemChrome = nullptr;
    std::function<bool(QString *error)> openSettings;
    std::function<bool(QString *error)> initMedia;
    std::function<void()> showRootView;
};

class Startup
{
public:
    // Runs the steps. Returns once the orientation request has been made; the title and the
    // root view follow when it completes. Without the settings store or the video library
    // nothing can work: `fatal` is told which and the root view is never shown.
    static void run(const StartupServices &services,
                    const std::function<void(const QString &message)> &fatal);

    // The services of a normal run. There the video library is checked on a worker thread:
    // `initMedia` starts the check and returns at once, and the root view, once its modules are
    // compiled, waits for the verdict (`awaitMediaCheck`) before any of it is created.
    static StartupServices platformServices(std::function<void()> showRootView);
    // The verdict of the check a normal run started. False with the message for `fatal`.
    static bool awaitMediaCheck(QString *fatalMessage);
};
