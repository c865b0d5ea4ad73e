#pragma once

#include <QString>

#include <functional>

class QObject;
class QQuickWindow;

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

    // The services of a normal run. There the video library is checked on a worker thread
    // once a student has signed in (the sign-in page shows no video): `initMedia` returns at
    // once and `checkMedia` starts the check.
    static StartupServices platformServices(std::function<void()> showRootView);
    // Starts the check on a worker thread; `failed` hears of a failure, with the message for
    // `fatal`, on the thread of `context`.
    static void checkMedia(QObject *context, std::function<void(const QString &message)> failed);
    // Runs `prepare` once, on the UI thread, after the first frame `window` draws while the
    // navigator holds a page other than the sign-in page. What only the later pages use (the
    // video library, the question cards' warm-up) is made then, not beside the sign-in page,
    // which would keep it in memory for as long as nobody signs in.
    static void afterSignIn(QQuickWindow *window, std::function<void()> prepare);
};
