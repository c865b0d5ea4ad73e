// Earlier lesson page benchmark: "lessonNew" on the demo's lesson of eight 720p videos
// (1099511627791). First the CPU of S seconds of its first video playing with the second opened ahead,
// beside a bare video view playing one of the clips alone for as long; then a walk through
// the eight videos by next, by the end of a video (sought to just before it) and by catalogue
// choices, with the longest time the UI thread went without turning its event loop during each
// move, beside the floor of the same window with a bare view (bench/support/page_walk.h).
// Figures only; it passes or fails nothing.
//
//   bench_earlier_pages [--seconds S]
//
// Without a display it runs itself again under xvfb-run (1920 x 1080 x 24).

#include "base/provider_create.h"
#include "bench/support/page_walk.h"
#include "pages/earlier/lesson_new_page_state.h"
#include "providers/lesson_provider.h"

#include <cstdio>
#include <memory>

using namespace media_bench;
using namespace bench;

int main(int argc, char *argv[])
{
    needDisplay(argc, argv);
    VideoPageBench setup(argc, argv);
    const int seconds = option(setup.app().arguments(), "--seconds", 10);
    const QString sample = setup.serve("hd/intro.mp4", 17980);
    if (sample.isEmpty())
        return 1;
    setup.openWindow();
    std::printf("bench/earlier_pages: %d s of playing in 1920 x 1080, load average %.1f\n", seconds,
                loadAverage());

    // One player alone in a view.
    std::unique_ptr<QObject> shown = setup.show(bareVideoQml(sample));
    if (!shown || !waitFor(
                      [&] {
                          auto *p = shown->property("player").value<MediaPlayer *>();
                          return p && p->isPlaying() && p->position() > 1000;
                      },
                      20000)) {
        std::fprintf(stderr, "the bare view did not play\n");
        return 1;
    }
    double before = processCpuSeconds();
    waitMs(seconds * 1000);
    const double bareCpu = processCpuSeconds() - before;
    shown.reset();
    waitMs(500);
    const RenderClock clock(setup.window());
    const Floor floor = measureFloor(setup, clock, sample);
    std::printf("%s\n", qPrintable(floor.text()));

    // The page, its first video playing with the second opened ahead.
    shown = setup.show("import QtQuick\nimport Kalvo\nLessonNewPage { lessonId: 1099511627791 }\n");
    LessonNewPageState *page = shown ? shown->findChild<LessonNewPageState *>() : nullptr;
    if (!page || !waitFor(
                     [&] {
                         MediaPlayer *p = page->itemPlayer(0);
                         return p && p->isPlaying() && p->position() > 1000 && page->itemPlayer(1);
                     },
                     20000)) {
        std::fprintf(stderr, "the page did not play its first video with the second opened ahead\n");
        return 1;
    }
    waitMs(1000);
    before = processCpuSeconds();
    waitMs(seconds * 1000);
    const double pageCpu = processCpuSeconds() - before;
    std::printf("CPU: one player alone %.2f s, lessonNew playing with one opened ahead %.2f s, ratio %.2f "
                "(target 1.2)\n",
                bareCpu, pageCpu, bareCpu > 0 ? pageCpu / bareCpu : 0.0);

    // Through the eight videos: next, ends and catalogue choices, waiting for each to play.
    const int items = ProviderCreate::get<LessonProvider>()->itemCount();
    const WalkResult walked = walk(*page, clock, floor, [&](int step, int from) -> std::optional<Move> {
        if (step >= 2 * items)
            return std::nullopt;
        const int kind = step % 3;
        if (kind == 0 && from + 1 < items)
            return Move{Move::Next, from + 1};
        if (kind == 1 && from + 1 < items && page->duration() > 2000)
            return Move{Move::End, from + 1};
        return Move{Move::Catalogue, (from + 3) % items};
    });
    std::printf(
        "moves: %d, longest UI-thread gap %.1f ms (target 16; floor at rest %.1f ms), at most %d item "
        "players\n",
        walked.moves, walked.worst.gap, floor.rest.gap, walked.mostPlayers);
    shown.reset();
    waitMs(300);
    return 0;
}
