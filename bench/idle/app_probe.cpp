// The application, brought to one page and left there at rest:
//   bench_idle_app --port P --page login|dialog|index|list|lesson
// signs in against the service on loopback port P when the page needs it, waits for the
// update's download and its dialog (closed again unless the page is "dialog"), then prints
// "ready" and runs until it is ended. Or, with no service and the clock stopped:
//   bench_idle_app --shot FILE --at MS [--dialog]
// saves the sign-in page (under the update dialog) as it stands MS into its first slide.
// Once a second it prints "frames N", the frames drawn so far.
#include "entity/app_version_entity.h"
#include "main/application.h"
#include "routes/navigator.h"
#include "utils/agent.h"
#include "utils/app_updater.h"
#include "utils/scheduler.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <functional>

namespace {

// Wall time stands still unless moved; timers run on the system's clock.
class StoppedClock : public Scheduler
{
public:
    QDateTime now() const override { return _now; }
    ScheduledTimer *start(QObject *owner, std::chrono::milliseconds interval, bool repeating,
                          std::function<void()> fn) override
    {
        return _system.start(owner, interval, repeating, std::move(fn));
    }
    void setNow(const QDateTime &now) { _now = now; }

private:
    SystemScheduler _system;
    QDateTime _now = QDateTime(QDate(2026, 3, 4), QTime(9, 0));
};

// Runs `step` once `done` holds (looked at every 50 ms), or fails after `ms`.
void when(const std::function<bool()> &done, int ms, const char *what, const std::function<void()> &step)
{
    auto *clock = new QElapsedTimer;
    clock->start();
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        if (done()) {
            timer->deleteLater();
            delete clock;
            step();
        } else if (clock->elapsed() > ms) {
            std::fprintf(stderr, "gave up waiting for %s\n", what);
            std::_Exit(2);
        }
    });
    timer->start(50);
}

void later(int ms, const std::function<void()> &step)
{
    QTimer::singleShot(ms, qApp, step);
}

QObject *topView()
{
    const NavEntry *top = Navigator::instance().top();
    return top ? top->view.data() : nullptr;
}

bool topIs(const QString &viewType)
{
    const NavEntry *top = Navigator::instance().top();
    return top && top->viewType == viewType && top->view;
}

// Frames are swapped on the render thread.
void countFrames(QQuickWindow *window)
{
    static std::atomic<qint64> frames{0};
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [] { ++frames; }, Qt::DirectConnection);
    auto *timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, timer, [] {
        std::printf("frames %lld\n", static_cast<long long>(frames.load()));
        std::fflush(stdout);
    });
    timer->start(1000);
}

void ready()
{
    std::printf("ready\n");
    std::fflush(stdout);
}

void signIn(const std::function<void()> &then)
{
    QObject *page = topView();
    page->findChild<QObject *>(QStringLiteral("phoneField"))
        ->setProperty("text", QStringLiteral("13800000001"));
    page->findChild<QObject *>(QStringLiteral("passwordField"))
        ->setProperty("text", QStringLiteral("xuetang123"));
    QMetaObject::invokeMethod(page->property("pageState").value<QObject *>(), "toLogin");
    when([] { return topIs(QStringLiteral("IndexPage")); }, 20000, "the home page",
         [then] { later(3000, then); });
}

void atRest(const QString &page)
{
    // Every page waits for the download, which draws while it runs, and its dialog.
    when([] { return topIs(QStringLiteral("UpdateDialog")); }, 60000, "the update dialog",
         [page] {
             if (page == QLatin1String("dialog")) {
                 later(1000, ready);
                 return;
             }
             QMetaObject::invokeMethod(topView()->property("dialog").value<QObject *>(), "tapClose");
             when([] { return topIs(QStringLiteral("LoginPage")); }, 5000, "the dialog to close",
                  [page] {
                      if (page == QLatin1String("login"))
                          return later(1000, ready);
                      signIn([page] {
                          if (page == QLatin1String("index"))
                              return ready();
                          if (page == QLatin1String("lesson")) {
                              Json arguments = Json::object();
                              arguments["lessonId"] = 501;
                              arguments["lesson_name"] = "行程问题";
                              arguments["subject"] = "初中数学";
                              Navigator::instance().pushNamed(QStringLiteral("lessonPageNew"), arguments);
                              when([] { return topIs(QStringLiteral("LessonPageNew")); }, 10000,
                                   "the lesson page", [] { later(5000, ready); });
                              return;
                          }
                          Json arguments = Json::object();
                          arguments["sectionId"] = 20;
                          arguments["subjectId"] = 2;
                          arguments["isShowInfo"] = true;
                          arguments["subject"] = "初中数学";
                          Navigator::instance().pushNamed(QStringLiteral("list"), arguments);
                          when([] { return topIs(QStringLiteral("ListPage")); }, 10000, "the course list",
                               [] { later(3000, ready); });
                      });
                  });
         });
}

void shoot(QQuickWindow *window, StoppedClock *clock, const QString &file, int atMs, bool dialog)
{
    when([] { return topIs(QStringLiteral("LoginPage")); }, 20000, "the sign-in page",
         [=] {
             later(1500, [=] { // the first pictures are in
                 clock->setNow(clock->now().addMSecs(atMs));
                 if (dialog) {
                     AppVersionInfo info;
                     info.version = QStringLiteral("1.1.0");
                     info.remindWord =
                         QStringLiteral("1. 新增错题本打印\n2. 课程列表加载更快\n3. 修复已知问题");
                     AppUpdater::instance().showUpdateDialog(topView(), info);
                 }
                 later(1000, [=] {
                     const bool saved = window->grabWindow().save(file);
                     std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
                     std::fflush(stdout);
                     std::_Exit(saved ? 0 : 1);
                 });
             });
         });
}

} // namespace

int main(int argc, char *argv[])
{
    Application::prepareProcess();
    QGuiApplication app(argc, argv);
    Application::configure(app);
    const QStringList args = app.arguments();
    auto value = [&args](const char *name) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    };
    const QString shot = value("--shot");
    StoppedClock clock;
    if (!shot.isEmpty()) {
        Scheduler::setInstance(&clock);
        Agent::instance().setBase(QUrl(QStringLiteral("http://127.0.0.1:1"))); // no update offered
    } else {
        Agent::instance().setBase(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(value("--port"))));
    }
    const QString page = value("--page");
    const int atMs = value("--at").toInt();
    const bool dialog = args.contains(QLatin1String("--dialog"));
    return Application::exec(app, [&](QQuickWindow *window) {
        if (!shot.isEmpty())
            shoot(window, &clock, shot, atMs, dialog);
        else
            countFrames(window), atRest(page);
    });
}
