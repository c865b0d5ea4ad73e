#pragma once

// The walk through an earlier lesson page that the page benchmarks share: moves by next,
// previous, a video's end and catalogue choices, each measured as the UI thread lives it (the
// longest time without a turn of its event loop and its own work in it, with the window's
// longest frame in that time), and printed beside the floor: the same window with a bare video
// view, playing with nothing moving, and opening and closing a player of its own. What a move
// costs over the floor is the page's; the floor is the window and the renderer.

#include "base/provider_create.h"
#include "bench/support/render_clock.h"
#include "bench/support/stall_meter.h"
#include "bench/support/video_page_bench.h"
#include "pages/earlier/earlier_page_state.h"
#include "providers/lesson_provider.h"

#include <QList>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace bench {

// One measured stretch: the longest gap of the UI thread, its own work in that gap, the most
// own work in any gap, and the window's longest frame overlapping the longest gap.
struct Stall
{
    double gap = 0;
    double gapOwn = 0;
    double busiest = 0;
    RenderClock::Frame frame;

    static Stall worst(const Stall &a, const Stall &b)
    {
        Stall s = a.gap >= b.gap ? a : b;
        s.busiest = std::max(a.busiest, b.busiest);
        return s;
    }
    QString text() const
    {
        QString line = QStringLiteral("gap %1 ms (own work %2 ms), busiest own work %3 ms")
                           .arg(gap, 0, 'f', 1)
                           .arg(gapOwn, 0, 'f', 1)
                           .arg(busiest, 0, 'f', 1);
        if (frame.begin)
            line += QStringLiteral("; a frame of %1 ms in it (sync %2, draw %3, swap %4)")
                        .arg(frame.ms(), 0, 'f', 1)
                        .arg(frame.syncMs(), 0, 'f', 1)
                        .arg(frame.renderMs(), 0, 'f', 1)
                        .arg(frame.swapMs(), 0, 'f', 1);
        return line;
    }
};

// Measures what `run` does, and `settleMs` after it, on the UI thread.
inline Stall measure(const RenderClock &clock, const std::function<void()> &run, int settleMs)
{
    StallMeter meter;
    meter.start();
    run();
    waitMs(settleMs);
    Stall s;
    s.gap = meter.stop();
    s.gapOwn = meter.longestOwn();
    s.busiest = meter.busiest();
    s.frame = clock.longestWithin(meter.longestStart(), meter.longestEnd());
    return s;
}

// How long a move is watched after the page has reached its item: the page view's slide ends,
// the new player opens and shows its first frames.
constexpr int moveSettleMs = 600;

// The floor, in the benchmark's window: a bare video view playing `url` with nothing else
// moving, watched in stretches as long as a move's; and the same view opening a player of its
// own until it plays, and closing it.
struct Floor
{
    Stall rest;
    Stall open;
    Stall close;

    QString text() const
    {
        return QStringLiteral(
                   "floor: at rest %1 / %2 ms (a frame of %7 ms), open %3 / %4 ms, close %5 / %6 ms "
                   "(longest gap / own work in it)")
            .arg(rest.gap, 0, 'f', 1)
            .arg(rest.gapOwn, 0, 'f', 1)
            .arg(open.gap, 0, 'f', 1)
            .arg(open.gapOwn, 0, 'f', 1)
            .arg(close.gap, 0, 'f', 1)
            .arg(close.gapOwn, 0, 'f', 1)
            .arg(rest.frame.ms(), 0, 'f', 1);
    }
};

inline bool plays(QObject *bare)
{
    auto *p = bare ? bare->property("player").value<MediaPlayer *>() : nullptr;
    return p && p->isPlaying() && p->position() > 500;
}

inline Floor measureFloor(VideoPageBench &setup, const RenderClock &clock, const QString &url)
{
    Floor floor;
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<QObject> bare;
        floor.open = Stall::worst(floor.open, measure(
                                                  clock,
                                                  [&] {
                                                      bare = setup.show(bareVideoQml(url));
                                                      waitFor([&] { return plays(bare.get()); }, 10000);
                                                  },
                                                  moveSettleMs));
        for (int stretch = 0; stretch < 2; ++stretch)
            floor.rest = Stall::worst(floor.rest, measure(
                                                      clock, [] {}, moveSettleMs + 300));
        floor.close = Stall::worst(floor.close, measure(
                                                    clock, [&] { bare.reset(); }, moveSettleMs));
    }
    return floor;
}

// A move of a walk.
struct Move
{
    enum Kind { Next, Previous, End, Catalogue };
    Kind kind;
    int target;

    const char *name() const
    {
        switch (kind) {
        case Next:
            return "next";
        case Previous:
            return "previous";
        case End:
            return "end";
        case Catalogue:
            return "catalogue";
        }
        return "";
    }
};

struct WalkResult
{
    Stall worst;
    int moves = 0;
    int mostPlayers = 0;
};

// Runs the moves `plan` gives, step by step from the item on screen, until it gives none; each
// move waits for the page to reach its item and for the item's player to play before the next.
// Every move is printed beside `floor`.
inline WalkResult walk(EarlierPageState &page, const RenderClock &clock, const Floor &floor,
                       const std::function<std::optional<Move>(int step, int from)> &plan)
{
    LessonProvider &holder = *ProviderCreate::get<LessonProvider>();
    WalkResult result;
    for (int step = 0;; ++step) {
        const int from = page.currentIndex();
        const std::optional<Move> move = plan(step, from);
        if (!move)
            break;
        const Stall s = measure(
            clock,
            [&] {
                switch (move->kind) {
                case Move::Next:
                    page.nextTapped();
                    break;
                case Move::Previous:
                    page.previousTapped();
                    break;
                case Move::End:
                    page.sliderMoved(double(page.duration() - 800));
                    break;
                case Move::Catalogue:
                    holder.changeCatalogSubItem(move->target);
                    page.catalogChoice();
                    break;
                }
                waitFor([&] { return page.currentIndex() == move->target; }, 10000);
            },
            moveSettleMs);
        result.worst = Stall::worst(result.worst, s);
        ++result.moves;
        result.mostPlayers = std::max(result.mostPlayers, livePlayers(&page));
        std::printf("  %-9s %d -> %d: %s; %d players alive\n", move->name(), from, page.currentIndex(),
                    qPrintable(s.text()), livePlayers(&page));
        waitFor([&] { return page.itemPlayer(page.currentIndex()) && page.isPlaying(); }, 10000);
    }
    std::printf("  %s\n", qPrintable(floor.text()));
    return result;
}

} // namespace bench
