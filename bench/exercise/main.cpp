// The exercise item's costs, in a 1920 x 1080 window:
//  - the explanation dialog playing the 720p sample for 10 s, against a bare video view with
//    its player playing the same, one after the other in this process: the process's processor
//    time (decoding included) and their ratio [target: within 1.2x];
//  - the answer review of ten questions with formulas and a figure appearing and each solution
//    opening in turn, against the same HTML drawn as plain open cards in a list: the UI
//    thread's processor time and their ratio [target: within 1.3x], and the longest gap of the
//    UI thread's event loop [target: no gap over 16 ms].
//
//   bench_exercise [--seconds N]      (runs itself under xvfb-run when there is no display)
#include "base/provider_create.h"
#include "bench/playback/media_bench.h"
#include "bench/support/quick_app.h"
#include "bench/support/stall_meter.h"
#include "platform/media/media_player.h"
#include "platform/screen_util.h"
#include "providers/lesson_new_provider.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sys/resource.h>

namespace {

// Returns no sooner than `ms`, with timers, rendering and posted calls running meanwhile. The 5 ms
// limits how long one call goes on taking events, but cannot cut a handler short, so a slow one
// makes the wait run over.
void waitMs(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// User and system time summed over all threads of the process, so decoder and render threads count
// too; child processes such as the sample's server do not. 1 s + 250000 us of user time and 0 s +
// 500000 us of system time give 1.75.
double processCpuS()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Counts only the thread that calls it, so both readings of a difference must be taken on the UI
// thread. Time spent blocked adds nothing. 2 s and 500000000 ns give 2500.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + t.tv_nsec / 1e6;
}

// Builds the QML text into an object the caller owns: `setParentItem` only places it in the
// window's scene, so dropping the pointer takes the view off the window. A QML error is printed
// and gives null, which callers must check. The size is copied once and does not follow a later
// resize.
std::unique_ptr<QObject> make(QQmlEngine &engine, const QByteArray &qml, QQuickWindow &window)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/View.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    if (auto *item = qobject_cast<QQuickItem *>(object.get())) {
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
    }
    return object;
}

// Processor seconds of the process while `qml` plays `url` for `seconds`.
double playFor(QQmlEngine &engine, QQuickWindow &window, const QByteArray &qml, const QString &url,
               int seconds)
{
    auto view = make(engine, qml, window);
    // No time used can be negative, so -1 stands for a view that was not built.
    if (!view)
        return -1;
    // The url has to be in place before `begin`: the bare view opens it in that very call, and the
    // dialog's lists are bound to it when the loader makes them.
    view->setProperty("url", url);
    QMetaObject::invokeMethod(view.get(), "begin");
    waitMs(1500); // opening and the first frames are not counted
    const double before = processCpuS();
    waitMs(seconds * 1000);
    const double used = processCpuS() - before;
    // The player goes away after the reading was taken, and the wait lets what its end posted run
    // before the next view is measured.
    view.reset();
    waitMs(300);
    return used;
}

// The floor for the dialog: one player and one view, with no controls around them. `begin` and
// `url` are the names `playFor` uses, so both scenes must offer them.
const QByteArray bareQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Item {
    property string url
    function begin() { player.open(url, true) }
    MediaPlayer { id: player }
    VideoView {
        x: 180; y: 40; width: 1600; height: 900
        player: player
    }
}
)";

// The loader starts inactive, so making this scene does not yet make the dialog; `begin` does,
// once `url` is known. Both quality lists hold the same address, so the sample played is the same
// whichever list is used.
const QByteArray dialogQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Item {
    id: root
    property string url
    function begin() { loader.active = true }
    Loader {
        id: loader
        anchors.fill: parent
        active: false
        sourceComponent: ExerciseVideo {
            hdUrls: [root.url]
            sdUrls: [root.url]
            startIndex: 0
            isHD: true
            showTitle: true
            titleIcon: "explain"
        }
    }
}
)";

// `lessonId` must match the id of the lesson that `main` stores before this view is made, and
// `review` finds the widget by its `objectName`.
const QByteArray reviewQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Item {
    AnswerRegardNewWidget {
        objectName: "review"
        x: 40; y: 130; width: 1380; height: 910
        index: 0
        lessonId: 1
    }
}
)";

// The same HTML as plain cards, every one open, in a list.
const QByteArray cardsQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Item {
    property var questions: []
    ListView {
        x: 70; y: 160; width: 1320; height: 850
        spacing: 20
        model: parent.questions
        delegate: Column {
            required property var modelData
            width: ListView.view.width
            spacing: 18
            SolutionHtmlWidget { width: parent.width; html: modelData.solution; color: "#84FFA5" }
            SolutionHtmlWidget { width: parent.width; html: modelData.caption; color: "white"; fontFamily: "Italic" }
            OptionLayoutWidget { width: parent.width; options: modelData.options }
            SolutionHtmlWidget { width: parent.width; html: modelData.explains; color: "#84FFA5"; fontFamily: "Italic" }
        }
    }
}
)";

// The numbers come from `n`, so each question has formulas of its own: n = 0 gives a = 2 and b =
// 3, hence \frac{2x+1}{x-3}, and n = 1 gives \frac{3x+1}{x-4}.
Json questionOf(int n, const QString &figure)
{
    const std::string a = std::to_string(n + 2), b = std::to_string(n + 3);
    std::string caption = "<p>已知 <tex>f(x)=\\frac{" + a + "x+1}{x-" + b + "}</tex>，且 <tex>\\sqrt{x^2+" +
                          a + "}=" + b + "</tex>，求 <tex>f(" + a + ")</tex> 的值。</p>";
    // Only the first question carries the figure.
    if (n == 0)
        caption += "<p><img src=\"" + figure.toStdString() + "\" width=\"240\"></p>";
    // Lists of name and value pairs become JSON objects, while the four plain strings under
    // `options` become an array, which `cards` walks in order.
    return {{"question_id", std::to_string(7000 + n)},
            {"content",
             {{"type", "单选题"},
              {"solution", "A"},
              {"explains", "<p>由 <tex>x^2+" + a + "=" + b + "^2</tex> 得 <tex>x=\\pm\\sqrt{" + b + "^2-" +
                               a + "}</tex>。故选 A。</p>"},
              {"content",
               {{"caption", caption},
                {"options",
                 {"<tex>\\frac{" + a + "}{" + b + "}</tex>", "<tex>" + a + "\\sqrt{" + b + "}</tex>",
                  "<tex>-\\frac{" + b + "}{" + a + "}</tex>", "<tex>" + a + "^{" + b + "}</tex>"}}}}}}};
}

struct UiCost
{
    double cpuMs = 0;
    double longestGapMs = 0;
    int over16 = 0;
};

// The review appearing, then each solution opened in turn (the list scrolls to it).
UiCost review(QQmlEngine &engine, QQuickWindow &window, int count)
{
    // The meter starts before the view is made, so the gap caused by building it counts as well.
    StallMeter stalls;
    UiCost cost;
    const double before = threadCpuMs();
    stalls.start();
    auto view = make(engine, reviewQml, window);
    waitMs(600);
    QQuickItem *widget =
        view ? qobject_cast<QQuickItem *>(view.get())->findChild<QQuickItem *>("review") : nullptr;
    // Stays null when the view, the widget or its state object is missing; the loop below then
    // opens nothing and the figures cover the appearing alone.
    QObject *state = widget ? widget->property("review").value<QObject *>() : nullptr;
    for (int i = 0; state && i < count; ++i) {
        QMetaObject::invokeMethod(state, "toggleSolution", Q_ARG(int, i), Q_ARG(bool, true));
        waitMs(800);
    }
    // Both readings come before the view is destroyed, which keeps its teardown out of the cost.
    cost.longestGapMs = stalls.stop(&cost.over16);
    cost.cpuMs = threadCpuMs() - before;
    view.reset();
    waitMs(200);
    return cost;
}

UiCost cards(QQmlEngine &engine, QQuickWindow &window, const Json &questions, int count)
{
    // The rows are converted before the clock and the meter start, so turning JSON into variants
    // is not charged to the cards. The keys are the names the delegate reads from `modelData`.
    QVariantList rows;
    for (const Json &q : questions) {
        const Json &c = q["content"];
        QStringList options;
        for (const Json &o : c["content"]["options"])
            options << QString::fromStdString(o.get<std::string>());
        rows << QVariantMap{{"solution", QString::fromStdString(c["solution"].get<std::string>())},
                            {"caption", QString::fromStdString(c["content"]["caption"].get<std::string>())},
                            {"options", options},
                            {"explains", QString::fromStdString(c["explains"].get<std::string>())}};
    }
    StallMeter stalls;
    UiCost cost;
    const double before = threadCpuMs();
    stalls.start();
    auto view = make(engine, cardsQml, window);
    if (view)
        view->setProperty("questions", rows);
    // As long as the review's run: it appears, then stands while the review would open solutions.
    waitMs(600 + 800 * count);
    cost.longestGapMs = stalls.stop(&cost.over16);
    cost.cpuMs = threadCpuMs() - before;
    view.reset();
    waitMs(200);
    return cost;
}

} // namespace

int main(int argc, char *argv[])
{
    // Comes before the application object, which needs a display as soon as it is constructed.
    media_bench::needDisplay(argc, argv);
    bench::QuickApp quick(argc, argv);
    QGuiApplication &app = quick.app();
    const QStringList args = app.arguments().mid(1);
    const int seconds = media_bench::option(args, "--seconds", 10);
    const int count = 10;

    QProcess service;
    const QString url = media_bench::serveSample(service, "bench_720p25.mp4", 18600);
    if (url.isEmpty())
        return 1;
    // Changes only the sound and keeps the other defaults. It is done before either view makes its
    // player, so both play under the same settings.
    MediaPlayer::Settings settings = MediaPlayer::defaultSettings();
    settings.audioOutput = false;
    MediaPlayer::setDefaultSettings(settings);

    // Declared ahead of the window and outside the measuring functions, so the engine outlives
    // every view made with it.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.setColor(QColor(0x0b, 0x1f, 0x4f));
    window.resize(1920, 1080);
    ScreenUtil::instance().setScreenSize(1920, 1080);
    window.show();
    waitMs(300);
    std::printf("bench/exercise: load average %.1f (other work skews the figures)\n",
                media_bench::loadAverage());

    const double bare = playFor(engine, window, bareQml, url, seconds);
    const double dialog = playFor(engine, window, dialogQml, url, seconds);
    // The ratio is dialog over bare: 6.0 s against 5.0 s prints 1.20x. A bare figure of zero or -1
    // prints 0.00x instead of dividing.
    std::printf(
        "dialog playing the 720p sample for %d s: %.2f s of processor time, a bare video view %.2f s: "
        "%.2fx [target within 1.2x]\n",
        seconds, dialog, bare, bare > 0 ? dialog / bare : 0.0);

    // One array feeds both sides: it goes into the stored lesson for the review and straight to
    // `cards`, so the texts compared are identical.
    Json questions = Json::array();
    // Swaps the last part of the sample's address, so one ending in /a.mp4 gives one ending in
    // /figures/triangle.png. The server must therefore still be running during the review and the
    // cards.
    const QString figure = url.left(url.lastIndexOf(u'/')) + QStringLiteral("/figures/triangle.png");
    for (int i = 0; i < count; ++i)
        questions.push_back(questionOf(i, figure));
    const Json lesson = {{"list",
                          {{{"id", 1},
                            {"name", "练"},
                            {"duration", 60},
                            {"knowledges",
                             {{{"id", 1},
                               {"name", "变式训练"},
                               {"type", "exercise"},
                               {"duration", 60},
                               {"data", questions}}}}}}}};
    ProviderCreate::get<LessonNewProvider>()->storeLesson(lesson);
    review(engine, window, count); // converts the formulas once: the runs below take them from the cache
    const UiCost r = review(engine, window, count);
    const UiCost c = cards(engine, window, questions, count);
    std::printf("review of %d questions appearing and each solution opening in turn: UI thread %.0f ms, the "
                "same HTML as open cards %.0f ms: %.2fx [target within 1.3x]\n",
                count, r.cpuMs, c.cpuMs, c.cpuMs > 0 ? r.cpuMs / c.cpuMs : 0.0);
    std::printf("longest gap of the UI thread: review %.1f ms (%d over 16 ms), cards %.1f ms (%d over 16 ms) "
                "[target no gap over 16 ms]\n",
                r.longestGapMs, r.over16, c.longestGapMs, c.over16);
    // Killed only after the last view that loads from it is gone; the wait lets the process end
    // before `service` is destroyed.
    service.kill();
    service.waitForFinished();
    return 0;
}
