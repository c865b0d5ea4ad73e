// Players of the pooled lesson page against one player alone, on the 1280 x 720, 25 fps
// sample served by the demo service, headless (no picture, no sound device):
//  - CPU: the pool full (the shown player playing, four paused ones waiting, the idle shared
//    player) over one player playing alone, over the same seconds;
//  - memory: what one playing player adds, and what each paused pooled player adds, lean (as
//    the pool keeps them) and with mpv's own limits.
// Each figure comes from a process of its own (the median of the runs). Figures only; it passes
// or fails nothing.
//
// With --pages: "lessonWindows" and "lessonList" drawn at 1920 x 1080 on the demo's lesson of
// eight 720p videos (1099511627791): the CPU of S seconds of the first video playing (the pool full on
// "lessonList") beside a bare video view playing alone, then a walk by next, a video's end,
// previous and catalogue jumps back and forth, with the longest time the UI thread went without
// turning its event loop during each move, beside the floor of the same window with a bare view
// (bench/support/page_walk.h). Without a display it runs itself under xvfb-run.
//
//   kalvo_bench_earlier_pool [--runs N] [--seconds S]
//   kalvo_bench_earlier_pool --pages [--seconds S]

#include "base/provider_create.h"
#include "bench/support/page_walk.h"
#include "pages/earlier/lesson_list_page_new_state.h"
#include "pages/earlier/lesson_windows_page_state.h"
#include "pages/earlier/player_pool.h"
#include "platform/media/mpv_core.h"
#include "providers/lesson_provider.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>
#include <malloc.h>
#include <memory>

using namespace media_bench;
using namespace bench;

namespace {

const char *sample = "bench_720p25.mp4";

// Proportional set size of this process, in kB, once freed memory has gone back.
long pssKb()
{
    malloc_trim(0);
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// One child: the players of `mode`, settled for two seconds, then `seconds` measured.
//   none         no player (the process itself)
//   alone        one player playing
//   alone+idle   one playing and an idle player that opens nothing
//   pool         the pool of five around the shown item, lean, and the idle shared player
//   pool-plain   the same with mpv's own limits for the paused ones
int child(const QString &mode, const QString &url, int seconds)
{
    MediaPlayer::setDefaultSettings({false, false, false});
    std::unique_ptr<PlayerPool> pool;
    std::unique_ptr<MediaPlayer> alone;
    std::unique_ptr<MediaPlayer> idle;
    if (mode.startsWith(QLatin1String("alone"))) {
        alone = std::make_unique<MediaPlayer>();
        alone->open(url);
    }
    if (mode == QLatin1String("alone+idle") || mode.startsWith(QLatin1String("pool")))
        idle = std::make_unique<MediaPlayer>();
    if (mode.startsWith(QLatin1String("pool"))) {
        pool = std::make_unique<PlayerPool>();
        pool->setItems(QList<PlayerPool::Item>(5, {true, url}));
        pool->initPlayers(2);
        pool->follow(2, 1.0);
        if (mode == QLatin1String("pool-plain")) {
            for (int index : pool->indexes()) {
                if (index != 2)
                    pool->player(index)->setLean(false);
            }
        }
    }
    double cpuFrom = 0;
    long pss = 0;
    QTimer::singleShot(2000, [&] {
        pss = pssKb();
        cpuFrom = processCpuSeconds();
        QTimer::singleShot(seconds * 1000, [&] {
            const double cpu = processCpuSeconds() - cpuFrom;
            MediaPlayer *shown = alone ? alone.get() : pool ? pool->player(2) : nullptr;
            const bool playing = !shown || shown->isPlaying();
            QJsonObject report{{"cpu", cpu}, {"pssKb", double(pss)}, {"playing", playing}};
            std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
    const int code = QCoreApplication::exec();
    pool.reset();
    alone.reset();
    idle.reset();
    MpvCore::waitForWorkers();
    return code;
}

struct Run
{
    double cpu = 0;
    double pssKb = 0;
    bool ok = false;
};

Run runChild(const QString &mode, const QString &url, int seconds)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), mode, QStringLiteral("--url"), url, QStringLiteral("--seconds"),
                   QString::number(seconds)});
    process.waitForFinished(120000);
    Run run;
    const QJsonObject report = QJsonDocument::fromJson(process.readAllStandardOutput().trimmed()).object();
    run.cpu = report.value("cpu").toDouble();
    run.pssKb = report.value("pssKb").toDouble();
    run.ok = process.exitCode() == 0 && report.value("playing").toBool();
    return run;
}

// One page: its CPU playing, then the walk.
void walkPage(VideoPageBench &setup, const RenderClock &clock, const Floor &floor, const char *type,
              int seconds, double bareCpu)
{
    std::unique_ptr<QObject> shown =
        setup.show(QByteArray("import QtQuick\nimport Kalvo\n") + type + " { lessonId: 1099511627791 }\n");
    EarlierPageState *page = shown ? shown->findChild<EarlierPageState *>() : nullptr;
    auto *pool = qobject_cast<LessonListPageNewState *>(page);
    const auto full = [&] {
        MediaPlayer *p = page->itemPlayer(0);
        return p && p->isPlaying() && p->position() > 1000 && (!pool || livePlayers(page) >= 3);
    };
    if (!page || !waitFor(full, 20000)) {
        std::fprintf(stderr, "%s did not play its first video\n", type);
        return;
    }
    LessonProvider &holder = *ProviderCreate::get<LessonProvider>();
    const int items = holder.itemCount();
    if (pool) {
        // The pool full: two items on each side of the one shown.
        holder.changeCatalogSubItem(2);
        page->catalogChoice();
        waitFor(
            [&] { return page->itemPlayer(2) && page->itemPlayer(2)->isPlaying() && livePlayers(page) >= 6; },
            20000);
    }
    waitMs(1500);
    const double before = processCpuSeconds();
    waitMs(seconds * 1000);
    const double cpu = processCpuSeconds() - before;
    std::printf("%s: CPU %.2f s playing (%d players alive) against %.2f s for a bare view alone = %.2f x "
                "(target 1.2)\n",
                type, cpu, livePlayers(page), bareCpu, bareCpu > 0 ? cpu / bareCpu : 0.0);

    // By next to the last but one, the last by the end of a video, back two by the catalogue,
    // one by previous, three by the catalogue, a jump to the end and one to the start.
    QList<Move> moves;
    for (int i = page->currentIndex() + 1; i < items - 1; ++i)
        moves.append({Move::Next, i});
    moves.append({Move::End, items - 1});
    moves.append({Move::Catalogue, items - 3});
    moves.append({Move::Previous, items - 4});
    if (items - 7 >= 0)
        moves.append({Move::Catalogue, items - 7});
    moves.append({Move::Catalogue, items - 1});
    moves.append({Move::Catalogue, 0});
    const WalkResult walked = walk(*page, clock, floor, [&](int step, int) -> std::optional<Move> {
        return step < moves.size() ? std::optional<Move>(moves.at(step)) : std::nullopt;
    });
    std::printf("%s: %d moves, longest UI-thread gap %.1f ms (target 16; floor at rest %.1f ms), at most %d "
                "players alive\n",
                type, walked.moves, walked.worst.gap, floor.rest.gap, walked.mostPlayers);
    shown.reset();
    waitMs(500);
}

int pagesMain(int argc, char *argv[])
{
    needDisplay(argc, argv);
    VideoPageBench setup(argc, argv);
    const int seconds = option(setup.app().arguments(), "--seconds", 10);
    const QString sample = setup.serve("hd/intro.mp4", 23500);
    if (sample.isEmpty())
        return 1;
    setup.openWindow();
    std::printf(
        "the earlier pages with fresh and pooled players: %d s of playing in 1920 x 1080, load %.1f\n",
        seconds, loadAverage());

    std::unique_ptr<QObject> bare = setup.show(bareVideoQml(sample));
    if (!bare || !waitFor(
                     [&] {
                         auto *p = bare->property("player").value<MediaPlayer *>();
                         return p && p->isPlaying() && p->position() > 1000;
                     },
                     20000)) {
        std::fprintf(stderr, "the bare view did not play\n");
        return 1;
    }
    const double before = processCpuSeconds();
    waitMs(seconds * 1000);
    const double bareCpu = processCpuSeconds() - before;
    bare.reset();
    waitMs(500);
    const RenderClock clock(setup.window());
    const Floor floor = measureFloor(setup, clock, sample);
    std::printf("%s\n", qPrintable(floor.text()));

    walkPage(setup, clock, floor, "LessonWindowsPage", seconds, bareCpu);
    walkPage(setup, clock, floor, "LessonListPageNew", seconds, bareCpu);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--pages") == 0)
            return pagesMain(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = option(args, "--seconds", 8);
    if (const qsizetype at = args.indexOf(QLatin1String("--child")); at >= 0) {
        const QString url = args.value(args.indexOf(QLatin1String("--url")) + 1);
        return child(args.value(at + 1), url, seconds);
    }
    const int runs = option(args, "--runs", 5);

    QProcess service;
    const QString url = serveSample(service, sample, 23400);
    if (url.isEmpty())
        return 1;
    std::printf("pooled players on %s, %d s measured, %d runs, load %.1f\n", sample, seconds, runs,
                loadAverage());

    const QStringList modes{"none", "alone", "alone+idle", "pool", "pool-plain"};
    QHash<QString, std::vector<double>> cpu, pss;
    for (int run = 0; run < runs; ++run) {
        for (const QString &mode : modes) {
            const Run r = runChild(mode, url, seconds);
            if (!r.ok) {
                std::fprintf(stderr, "%s: the run failed\n", qPrintable(mode));
                continue;
            }
            cpu[mode].push_back(r.cpu);
            pss[mode].push_back(r.pssKb);
        }
    }
    auto cpuOf = [&](const char *mode) { return median(cpu.value(QLatin1String(mode))); };
    auto pssOf = [&](const char *mode) { return median(pss.value(QLatin1String(mode))) / 1024.0; };

    std::printf("CPU over %d s: one player alone %.2f s, the pool full %.2f s = %.2f x (lean), "
                "%.2f s = %.2f x (mpv's own limits)\n",
                seconds, cpuOf("alone"), cpuOf("pool"), cpuOf("pool") / cpuOf("alone"), cpuOf("pool-plain"),
                cpuOf("pool-plain") / cpuOf("alone"));
    const double playing = pssOf("alone") - pssOf("none");
    const double idle = pssOf("alone+idle") - pssOf("alone");
    const double lean = (pssOf("pool") - pssOf("alone+idle")) / 4;
    const double plain = (pssOf("pool-plain") - pssOf("alone+idle")) / 4;
    std::printf("memory (PSS): a playing player adds %.1f MB, an idle one %.1f MB, each paused pooled one "
                "%.1f MB lean = %.0f %% of a playing one (%.1f MB with mpv's own limits)\n",
                playing, idle, lean, 100.0 * lean / playing, plain);
    service.kill();
    service.waitForFinished();
    return 0;
}
