/*
 * Brings the program up through replaceable services and puts the costly video check off until
 * later. The start-up sequence ends early when settings or video cannot be had, and otherwise
 * leaves the title and root view to the orientation callback. The video check passes its verdict
 * from a worker to a polling timer through one file-level future. Work for later pages waits for a
 * route change and then for a swapped frame.
 */
#include "main/startup.h"

#include "base/storage_service.h"
#include "platform/media/media_kit.h"
#include "platform/system_chrome.h"
#include "platform/wake_lock.h"
#include "platform/window_manager.h"
#include "routes/navigator.h"
#include "utils/scheduler.h"

#include <QDebug>
#include <QPointer>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <utility>

namespace {

QString mediaFailure(const QString &error)
{
    return QStringLiteral("无法初始化视频播放：%1").arg(error);
}

// Loading the library and creating a player take long: they run beside the first views.
std::future<std::pair<bool, QString>> mediaCheck;

} // namespace

void Startup::run(const StartupServices &services, const std::function<void(const QString &)> &fatal)
{
    QString error;
    // A failure here is only logged, and the steps below still run.
    if (!services.windowManager->ensureInitialized(&error))
        qDebug().noquote() << QStringLiteral(
                                  "Window manager initialization failed (not critical on mobile): ") +
                                  error;

    services.wakeLock->enable();
    services.systemChrome->hideSystemBarsImmersiveSticky();

    if (!services.openSettings(&error)) {
        fatal(QStringLiteral("无法打开设置存储：%1").arg(error));
        return;
    }
    if (!services.initMedia(&error)) {
        fatal(mediaFailure(error));
        return;
    }

    // Both are copied out of `services`, because the callback may run after that struct is gone.
    WindowManager *windowManager = services.windowManager;
    const auto showRootView = services.showRootView;
    services.systemChrome->setPreferredOrientations(
        {SystemChrome::Orientation::LandscapeLeft, SystemChrome::Orientation::LandscapeRight},
        [windowManager, showRootView] {
            windowManager->setTitle(QStringLiteral("禾嘉学堂"));
            showRootView();
        });
}

StartupServices Startup::platformServices(std::function<void()> showRootView)
{
    StartupServices services;
    services.windowManager = &WindowManager::instance();
    services.wakeLock = &WakeLock::instance();
    services.systemChrome = &SystemChrome::instance();
    services.openSettings = [](QString *error) { return StorageService::init(error); };
    services.initMedia = [](QString *) { return true; }; // checked after the first frame
    services.showRootView = std::move(showRootView);
    return services;
}

void Startup::checkMedia(QObject *context, std::function<void(const QString &message)> failed)
{
    // One flag for the whole process: a second call returns at once and its `failed` is dropped.
    static bool started = false;
    if (started)
        return;
    started = true;
    // The future is kept at file level because one from std::async waits for its task when
    // destroyed; a local one would hold up this call until the library had loaded.
    mediaCheck = std::async(std::launch::async, [] {
        QString error;
        const bool ok = MediaKit::ensureInitialized(&error);
        return std::make_pair(ok, error);
    });
    // The callback must cancel its own timer, which exists only once `every` has returned, so it
    // reaches it through this shared holder.
    auto timer = std::make_shared<QPointer<ScheduledTimer>>();
    *timer = Scheduler::instance().every(
        context, std::chrono::milliseconds(50), [timer, failed = std::move(failed)] {
            // A zero wait only asks for the state; calling get() too early would block this
            // thread.
            if (mediaCheck.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return;
            // get() empties the future, so it may be called once only; the timer is cancelled
            // before another tick can ask again.
            const std::pair<bool, QString> verdict = mediaCheck.get();
            const auto report = failed; // the timer goes with this function
            if (*timer)
                (*timer)->cancel();
            if (!verdict.first)
                report(mediaFailure(verdict.second));
        });
}

void Startup::afterSignIn(QQuickWindow *window, std::function<void()> prepare)
{
    // Lives with the window; goes once `prepare` has run.
    auto *waiter = new QObject(window);
    // Looks at the whole stack: "login" alone or an unnamed route does not count, but "login" with
    // another named page above it does.
    auto pastSignIn = [] {
        const QList<NavRoute> routes = Navigator::instance().routes();
        return std::any_of(routes.begin(), routes.end(), [](const NavRoute &route) {
            return route.name && *route.name != QLatin1String("login");
        });
    };
    // Shared, because the connection below holds its own copy of `arm`, and both copies must see
    // the same flag.
    auto armed = std::make_shared<bool>(false);
    auto arm = [window, waiter, armed, pastSignIn, prepare = std::move(prepare)] {
        if (*armed || !pastSignIn())
            return;
        *armed = true;
        // With `waiter` as context, the call is queued to its thread even when the render thread
        // emits the signal.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, waiter,
            [waiter, prepare] {
                waiter->deleteLater();
                prepare();
            },
            Qt::SingleShotConnection);
        // An idle window may draw nothing more, so a frame is asked for.
        window->update();
    };
    QObject::connect(&Navigator::instance(), &Navigator::stackChanged, waiter, arm);
    // Covers a stack that is already past the sign-in page, for which no change may follow.
    arm();
}
