// Earlier lesson page benchmark: "lessonNew" on the demo's lesson of eight 720p videos
// (9002). First the CPU of S seconds of its first video playing with the second opened ahead,
// beside a bare video view playing one of the clips alone for as long; then a walk through
// the eight videos by next, by the end of a video (sought to just before it) and by catalogue
// choices, with the longest time the UI thread went without turning its event loop during each
// move. Figures only; it passes or fails nothing.
//
//   bench_earlier_pages [--seconds S]
//
// Without a display it runs itself again under xvfb-run (1920 x 1080 x 24).

#include "base/provider_create.h"
#include "bench/support/stall_meter.h"
#include "bench/support/video_page_bench.h"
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

    // The page, its first video playing with the second opened ahead.
    shown = setup.show("import QtQuick\nimport Kalvo\nLessonNewPage { lessonId: 9002 }\n");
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
    LessonProvider &holder = *ProviderCreate::get<LessonProvider>();
    const int items = holder.itemCount();
    double worst = 0;
    int over16 = 0;
    int mostPlayers = 0;
    const char *kinds[] = {"next", "end", "catalogue"};
    for (int move = 0; move < 2 * items; ++move) {
        const int kind = move % 3;
        const int from = page->currentIndex();
        int target = from + 1 < items ? from + 1 : 0;
        StallMeter meter;
        meter.start();
        if (kind == 0 && target > from) {
            page->nextTapped();
        } else if (kind == 1 && target > from && page->duration() > 2000) {
            page->sliderMoved(double(page->duration() - 800));
        } else {
            target = (from + 3) % items;
            holder.changeCatalogSubItem(target);
            page->catalogChoice();
        }
        waitFor([&] { return page->currentIndex() == target; }, 10000);
        waitMs(600);
        int longOnes = 0;
        const double longest = meter.stop(&longOnes);
        over16 += longOnes;
        worst = std::max(worst, longest);
        mostPlayers = std::max(mostPlayers, livePlayers(page));
        std::printf(
            "  %-9s %d -> %d: longest UI-thread gap %.1f ms (its own work %.1f ms), %d item players\n",
            kind == 0 && target == from + 1 ? "next"
                                            : (kind == 1 && target == from + 1 ? kinds[1] : kinds[2]),
            from, page->currentIndex(), longest, meter.busiest(), livePlayers(page));
        waitFor([&] { return page->itemPlayer(page->currentIndex()) && page->isPlaying(); }, 10000);
    }
    std::printf("moves: %d, longest UI-thread gap %.1f ms (target 16), gaps over 16 ms: %d, at most %d item "
                "players\n",
                2 * items, worst, over16, mostPlayers);
    shown.reset();
    waitMs(300);
    return 0;
}
