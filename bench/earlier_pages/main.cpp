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

#include "base/fonts.h"
#include "base/provider_create.h"
#include "base/storage_service.h"
#include "bench/playback/media_bench.h"
#include "bench/support/stall_meter.h"
#include "pages/earlier/lesson_new_page_state.h"
#include "platform/media/media_player.h"
#include "platform/screen_util.h"
#include "providers/lesson_provider.h"
#include "utils/agent.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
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

std::unique_ptr<QObject> show(QQmlEngine &engine, QQuickWindow &window, const QByteArray &qml)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/View.qml")));
    std::unique_ptr<QObject> made(component.create());
    auto *item = qobject_cast<QQuickItem *>(made.get());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return {};
    }
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    return made;
}

int livePlayers(QObject *root)
{
    int live = 0;
    for (MediaPlayer *player : root->findChildren<MediaPlayer *>())
        live += player->isReleased() ? 0 : 1;
    return live;
}

} // namespace

int main(int argc, char *argv[])
{
    needDisplay(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Fonts::registerFamilies();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    Fonts::keepRegistered(app);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int seconds = option(app.arguments(), "--seconds", 10);

    QProcess service;
    const QString sample = serveSample(service, "hd/intro.mp4", 17980);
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
    std::printf("bench/earlier_pages: %d s of playing in 1920 x 1080, load average %.1f\n", seconds,
                loadAverage());

    // One player alone in a view.
    std::unique_ptr<QObject> shown =
        show(engine, window,
             QByteArrayLiteral("import QtQuick\nimport Kalvo\nimport Kalvo.Core\nItem {\n"
                               "  property MediaPlayer player: MediaPlayer {}\n"
                               "  VideoView { anchors.fill: parent; player: parent.player }\n"
                               "  Component.onCompleted: player.open(\"") +
                 sample.toUtf8() + QByteArrayLiteral("\")\n}\n"));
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
    shown = show(engine, window, "import QtQuick\nimport Kalvo\nLessonNewPage { lessonId: 9002 }\n");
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
    service.kill();
    service.waitForFinished(2000);
    return 0;
}
