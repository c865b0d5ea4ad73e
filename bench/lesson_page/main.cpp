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
#include "bench/support/stall_meter.h"
#include "bench/support/video_page_bench.h"
#include "lesson_page_new_state.h"
#include "providers/lesson_new_provider.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

using namespace media_bench;
using namespace bench;

namespace {

// Frames the window has drawn so far (told on the render thread).
std::atomic<int> framesSwapped{0};

// CPU seconds used while `window` shows what `qml` makes, for `seconds`, once `ready` holds;
// the frames the window drew a second meanwhile into `fps`.
double cpuWhileShown(VideoPageBench &setup, const QByteArray &qml,
                     const std::function<bool(QObject *)> &ready, int seconds, std::unique_ptr<QObject> &keep,
                     double &fps)
{
    keep = setup.show(qml);
    if (!keep)
        return -1;
    if (!waitFor([&] { return ready(keep.get()); }, 20000)) {
        std::fprintf(stderr, "the view did not start playing\n");
        return -1;
    }
    waitMs(1000); // past the first frames and the buffering
    const double before = processCpuSeconds();
    const int framesBefore = framesSwapped;
    waitMs(seconds * 1000);
    fps = double(framesSwapped - framesBefore) / seconds;
    return processCpuSeconds() - before;
}

} // namespace

int main(int argc, char *argv[])
{
    needDisplay(argc, argv);
    VideoPageBench setup(argc, argv);
    const QStringList args = setup.app().arguments();
    const int seconds = option(args, "--seconds", 10);
    const int moves = option(args, "--moves", 50);

    if (setup.serve("lesson1_hd.mp4", 17900).isEmpty())
        return 1;
    setup.openWindow();
    QObject::connect(
        &setup.window(), &QQuickWindow::frameSwapped, &setup.window(), [] { ++framesSwapped; },
        Qt::DirectConnection);
    std::printf("bench/lesson_page: %d s of playing in 1920 x 1080, load average %.1f\n", seconds,
                loadAverage());

    std::unique_ptr<QObject> shown;
    double bareFps = 0, pageFps = 0;
    const QByteArray bare = bareVideoQml(setup.base() + QStringLiteral("/media/hd/lecture.mp4"));
    const double bareCpu = cpuWhileShown(
        setup, bare,
        [](QObject *o) {
            auto *p = o->property("player").value<MediaPlayer *>();
            return p && p->isPlaying() && p->position() > 0;
        },
        seconds, shown, bareFps);
    shown.reset();
    waitMs(500);

    // The demo lesson 2^32 + 501 (with a title icon and a catalogue).
    const QByteArray pageQml = "import QtQuick\nimport Kalvo\nLessonPageNew { lessonId: 4294967797 }\n";
    LessonNewProvider &holder = *ProviderCreate::get<LessonNewProvider>();
    LessonPageNewState *page = nullptr;
    const double pageCpu = cpuWhileShown(
        setup, pageQml,
        [&](QObject *o) {
            page = o->findChild<LessonPageNewState *>();
            return page && page->mediaPlayer() && page->mediaPlayer()->isPlaying() &&
                   page->mediaPlayer()->position() > 0;
        },
        seconds, shown, pageFps);
    std::printf("CPU: bare view %.2f s, lesson page %.2f s, ratio %.2f\n", bareCpu, pageCpu,
                bareCpu > 0 ? pageCpu / bareCpu : 0.0);
    std::printf("frames/s while playing: bare view %.1f, lesson page %.1f\n", bareFps, pageFps);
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
            page->changeCatalogSubItem((holder.currentIndex() + 2) % items);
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
    return 0;
}
