// Lesson page benchmark: a demo lesson played on the lesson page for S seconds, beside a bare
// video view playing the same clip for as long, both over http from the demo service; then 50
// moves between the lesson's items (next, previous, a catalogue tap, a slider choice), with the
// longest time the UI thread went without turning its event loop. Prints CPU seconds of both
// runs, their ratio, and the stalls. Figures only; it passes or fails nothing.
//
//   bench_lesson_page [--seconds S] [--moves N]
//
// Without a display it runs itself again under xvfb-run (1920 x 1080 x 24).

#include "base/provider_create.h"
#include "base/storage_service.h"
#include "bench/playback/media_bench.h"
#include "bench/support/quick_app.h"
#include "bench/support/stall_meter.h"
#include "lesson_page_new_state.h"
#include "platform/media/media_player.h"
#include "platform/media/video_view.h"
#include "platform/screen_util.h"
#include "providers/lesson_new_provider.h"
#include "utils/agent.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

using namespace media_bench;

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void waitMs(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// CPU seconds used while `window` shows what `qml` makes, for `seconds`, once `ready` holds.
double cpuWhileShown(QQmlEngine &engine, QQuickWindow &window, const QByteArray &qml,
                     const std::function<bool(QObject *)> &ready, int seconds, std::unique_ptr<QObject> &keep)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/View.qml")));
    keep.reset(component.create());
    auto *item = qobject_cast<QQuickItem *>(keep.get());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return -1;
    }
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    if (!waitFor([&] { return ready(keep.get()); }, 20000)) {
        std::fprintf(stderr, "the view did not start playing\n");
        return -1;
    }
    waitMs(1000); // past the first frames and the buffering
    const double before = processCpuSeconds();
    waitMs(seconds * 1000);
    return processCpuSeconds() - before;
}

} // namespace

int main(int argc, char *argv[])
{
    needDisplay(argc, argv);
    bench::QuickApp quick(argc, argv);
    QGuiApplication &app = quick.app();
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = app.arguments();
    const int seconds = option(args, "--seconds", 10);
    const int moves = option(args, "--moves", 50);

    QProcess service;
    const QString sample = serveSample(service, "lesson1_hd.mp4", 17900);
    if (sample.isEmpty())
        return 1;
    const QString base = sample.left(sample.indexOf(QStringLiteral("/media/")));
    Agent::instance().setBase(QUrl(base));
    QTemporaryDir settings;
    StorageService::init(nullptr, settings.filePath(QStringLiteral("settings.ini")));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(1920, 1080);
    ScreenUtil::instance().setScreenSize(1920, 1080);
    window.show();
    waitMs(300);
    std::printf("bench/lesson_page: %d s of playing in 1920 x 1080, load average %.1f\n", seconds,
                loadAverage());

    std::unique_ptr<QObject> shown;
    const QByteArray bare = QByteArrayLiteral("import QtQuick\nimport Kalvo\nimport Kalvo.Core\nItem {\n"
                                              "  property MediaPlayer player: MediaPlayer {}\n"
                                              "  VideoView { anchors.fill: parent; player: parent.player }\n"
                                              "  Component.onCompleted: player.open(\"") +
                            base.toUtf8() + QByteArrayLiteral("/media/hd/lecture.mp4\")\n}\n");
    const double bareCpu = cpuWhileShown(
        engine, window, bare,
        [](QObject *o) {
            auto *p = o->property("player").value<MediaPlayer *>();
            return p && p->isPlaying() && p->position() > 0;
        },
        seconds, shown);
    shown.reset();
    waitMs(500);

    const QByteArray pageQml = "import QtQuick\nimport Kalvo\nLessonPageNew { lessonId: 501 }\n";
    LessonNewProvider &holder = *ProviderCreate::get<LessonNewProvider>();
    LessonPageNewState *page = nullptr;
    const double pageCpu = cpuWhileShown(
        engine, window, pageQml,
        [&](QObject *o) {
            page = o->findChild<LessonPageNewState *>();
            return page && page->mediaPlayer() && page->mediaPlayer()->isPlaying() &&
                   page->mediaPlayer()->position() > 0;
        },
        seconds, shown);
    std::printf("CPU: bare view %.2f s, lesson page %.2f s, ratio %.2f\n", bareCpu, pageCpu,
                bareCpu > 0 ? pageCpu / bareCpu : 0.0);
    if (!page)
        return 1;

    StallMeter meter;
    meter.start();
    const int items = holder.itemCount();
    for (int i = 0; i < moves; ++i) {
        switch (i % 4) {
        case 0:
            page->nextTapped();
            break;
        case 1:
            page->previousTapped();
            break;
        case 2:
            holder.changeCatalogSubItem((holder.currentIndex() + 2) % items);
            page->catalogChoice();
            break;
        default:
            holder.changePage((holder.currentIndex() + 1) % items);
            page->seekTo(5);
            break;
        }
        waitMs(300);
    }
    int over16 = 0;
    const double longest = meter.stop(&over16);
    std::printf("moves: %d, longest UI-thread gap %.1f ms (its own work %.1f ms), gaps over 16 ms: %d\n",
                moves, longest, meter.busiest(), over16);
    shown.reset();
    waitMs(300);
    service.kill();
    service.waitForFinished(2000);
    return 0;
}
