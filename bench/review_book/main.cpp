// The review book with a lesson of 50 wrong questions with formulas, as the demo service
// serves it on loopback: from the tap on the lesson to its cards on screen, from the answer
// switch to the answers on screen, and the longest UI-thread stall while the cards are flicked
// to the end. A first round converts the formulas, so the rounds after it read them from the
// formula cache.
//
//   bench_review_book [--rounds N] [--when] [--shots DIR [--size W H]]
//
// --when prints when the busiest turn of each flick was, to look it up in a profile.
//
// With --shots it takes pictures of the page instead (the first lesson, the lesson the home
// page opens, the 50-question lesson with its answer card, an empty lesson) and measures nothing.
#include "bench/support/quick_app.h"
#include "bench/support/quick_items.h"
#include "bench/support/route_host_view.h"
#include "bench/support/stall_meter.h"
#include "pages/review_book_page_state.h"
#include "platform/html/html_layout.h"
#include "platform/html/tex_renderer.h"
#include "routes/navigator.h"
#include "tools/demo_service/demo_content.h"
#include "tools/demo_service/demo_service.h"
#include "utils/agent.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <cstdio>

using bench::find;
using bench::waitFor;
using bench::waitMs;

namespace {

constexpr int fullLesson = 3; // the demo's lesson of 50 wrong questions

} // namespace

int main(int argc, char *argv[])
{
    bench::QuickApp quick(argc, argv);
    QGuiApplication &app = quick.app();
    int rounds = 4;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at >= 0 && at + 1 < args.size())
        rounds = qMax(2, args.at(at + 1).toInt());

    QString shots;
    int width = 1920, height = 1080;
    if (const qsizetype at = args.indexOf(QStringLiteral("--shots")); at >= 0 && at + 1 < args.size())
        shots = args.at(at + 1);
    if (const qsizetype at = args.indexOf(QStringLiteral("--size")); at >= 0 && at + 2 < args.size()) {
        width = args.at(at + 1).toInt();
        height = args.at(at + 2).toInt();
    }

    DemoService service;
    if (!service.listen(0)) {
        std::printf("the demo content does not listen\n");
        return 1;
    }
    Agent::instance().setBase(service.server().baseUrl());

    QQuickView view;
    if (!bench::addRouteHost(view, QSize(width, height), QColor(0x12, 0x17, 0x33)))
        return 1;
    view.show();
    waitMs(300);

    Navigator::instance().pushNamed(
        QStringLiteral("review"),
        Json{{"textbookId", demo::textbookIdBase}, {"subject", "数学"}, {"lessonId", nullptr}});
    ReviewBookPageState *page = nullptr;
    if (!waitFor([&] {
            auto *top = Navigator::instance().top() ? Navigator::instance().top()->view.data() : nullptr;
            page = top ? top->findChild<ReviewBookPageState *>() : nullptr;
            return page && !page->holder()->isLoading() && page->lessons()->rowCount() > fullLesson;
        })) {
        std::printf("the review book did not load\n");
        return 1;
    }
    QQuickItem *list = find(view.contentItem(), QStringLiteral("cardList"));

    if (!shots.isEmpty()) {
        auto shot = [&](const QString &name) {
            waitMs(300);
            waitFor([] { return HtmlLayout::allSettled() && TexRenderer::instance().isIdle(); }, 30000);
            waitMs(300);
            view.grabWindow().save(shots +
                                   QStringLiteral("/review_%1_%2x%3.png").arg(name).arg(width).arg(height));
        };
        shot(QStringLiteral("first"));
        page->lessonTapped(2);
        shot(QStringLiteral("third"));
        page->answerSwitchChanged(true);
        shot(QStringLiteral("third_answers"));
        page->lessonTapped(fullLesson);
        page->answerSwitchChanged(true);
        shot(QStringLiteral("fifty_answers"));
        page->lessonTapped(1);
        shot(QStringLiteral("no_name"));
        page->lessonTapped(7);
        shot(QStringLiteral("empty"));
        return 0;
    }

    QElapsedTimer clock;
    qint64 swapped = -1;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [&] { swapped = clock.nsecsElapsed(); });
    // From `act` to the frame that shows its result.
    auto timed = [&](const std::function<void()> &act) {
        waitMs(200);
        clock.start();
        swapped = -1;
        act();
        waitFor([&] { return swapped >= 0; });
        return swapped / 1e6;
    };

    for (int round = 0; round < rounds; ++round) {
        const char *cache = round == 0 ? "cold" : "warm";
        page->lessonTapped(0);
        waitMs(300);
        const double select = timed([&] { page->lessonTapped(fullLesson); });
        const double answers = timed([&] { page->answerSwitchChanged(true); });
        std::printf(
            "round %d (%s formula cache): selecting the 50-question lesson %.1f ms, the answer card on "
            "%.1f ms [targets with a warm cache: 100 ms each]\n",
            round + 1, cache, select, answers);

        waitMs(300);
        StallMeter meter;
        meter.start();
        QElapsedTimer flicking;
        flicking.start();
        // The sign that moves the content towards its end is found by trying.
        qreal velocity = -4000;
        qreal before = list->property("contentY").toReal();
        // The estimated content height moves while cards are made: the end is where a flick
        // no longer takes the list any further.
        bool moved = false;
        int flicks = 0;
        while (flicking.elapsed() < 20000 && flicks < 12) {
            if (!list->property("flicking").toBool() && !list->property("moving").toBool()) {
                const qreal now = list->property("contentY").toReal();
                if (moved && now <= before + 1)
                    break;
                moved = moved || now > before + 1;
                if (!moved)
                    velocity = -velocity;
                before = now;
                ++flicks;
                QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, velocity));
            }
            waitMs(16);
        }
        int over16 = 0;
        const double stall = meter.stop(&over16);
        std::printf("round %d: the list at %.0f of %.0f (view %.0f high)\n", round + 1,
                    list->property("contentY").toReal(), list->property("contentHeight").toReal(),
                    list->height());
        std::printf("round %d (%s formula cache): %d flicks towards the end in %.0f ms, longest UI-thread "
                    "stall %.1f ms "
                    "(its own work %.1f ms), %d over 16 ms [target: none over 16 ms]\n",
                    round + 1, cache, flicks, double(flicking.elapsed()), stall, meter.busiest(), over16);
        if (args.contains(QStringLiteral("--when")))
            std::printf(
                "round %d: the busiest turn from %.6f to %.6f s (CLOCK_MONOTONIC, for perf -k mono)\n",
                round + 1, meter.busiestStart() / 1e9, meter.busiestEnd() / 1e9);
        page->answerSwitchChanged(false);
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    }
    return 0;
}
