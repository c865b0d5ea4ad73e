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
// eight 720p videos (9002): the CPU of S seconds of the first video playing (the pool full on
// "lessonList") beside a bare video view playing alone, then a walk by next to the end, back
// two and three items and a catalogue jump, with the longest time the UI thread went without
// turning its event loop during each move. Without a display it runs itself under xvfb-run.
//
//   kalvo_bench_earlier_pool [--runs N] [--seconds S]
//   kalvo_bench_earlier_pool --pages [--seconds S]

#include "base/fonts.h"
#include "base/provider_create.h"
#include "base/storage_service.h"
#include "bench/playback/media_bench.h"
#include "bench/support/stall_meter.h"
#include "pages/earlier/lesson_list_page_new_state.h"
#include "pages/earlier/lesson_windows_page_state.h"
#include "pages/earlier/player_pool.h"
#include "platform/media/media_player.h"
#include "platform/media/mpv_core.h"
#include "platform/screen_util.h"
#include "providers/lesson_provider.h"
#include "utils/agent.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>

using namespace media_bench;

namespace {

const char *sample = "bench_720p25.mp4";

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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
        cpuFrom = cpuSeconds();
        QTimer::singleShot(seconds * 1000, [&] {
            const double cpu = cpuSeconds() - cpuFrom;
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

double processCpu()
{
    return cpuSeconds();
}

// One page: its CPU playing, then the walk.
void walkPage(QQmlEngine &engine, QQuickWindow &window, const char *type, int seconds, double bareCpu)
{
    std::unique_ptr<QObject> shown =
        show(engine, window, QByteArray("import QtQuick\nimport Kalvo\n") + type + " { lessonId: 9002 }\n");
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
    const double before = processCpu();
    waitMs(seconds * 1000);
    const double cpu = processCpu() - before;
    std::printf("%s: CPU %.2f s playing (%d players alive) against %.2f s for a bare view alone = %.2f x "
                "(target 1.2)\n",
                type, cpu, livePlayers(page), bareCpu, bareCpu > 0 ? cpu / bareCpu : 0.0);

    // By next to the end, back two and three, and a catalogue jump to the start.
    QList<int> targets;
    for (int i = page->currentIndex() + 1; i < items; ++i)
        targets << i;
    targets << items - 3 << items - 4 << 0;
    double worst = 0;
    int over16 = 0;
    int most = 0;
    for (int target : targets) {
        const int from = page->currentIndex();
        StallMeter meter;
        meter.start();
        if (target == from + 1) {
            page->nextTapped();
        } else if (target == from - 1) {
            page->previousTapped();
        } else {
            holder.changeCatalogSubItem(target);
            page->catalogChoice();
        }
        waitFor([&] { return page->currentIndex() == target; }, 10000);
        waitMs(600);
        int longOnes = 0;
        const double longest = meter.stop(&longOnes);
        over16 += longOnes;
        worst = std::max(worst, longest);
        most = std::max(most, livePlayers(page));
        std::printf("  %d -> %d: longest UI-thread gap %.1f ms (its own work %.1f ms), %d players alive\n",
                    from, page->currentIndex(), longest, meter.busiest(), livePlayers(page));
        waitFor([&] { return page->itemPlayer(page->currentIndex()) && page->isPlaying(); }, 10000);
    }
    std::printf("%s: %d moves, longest UI-thread gap %.1f ms (target 16), gaps over 16 ms: %d, at most %d "
                "players alive\n",
                type, int(targets.size()), worst, over16, most);
    shown.reset();
    waitMs(500);
}

int pagesMain(int argc, char *argv[])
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
    const QString sample = serveSample(service, "hd/intro.mp4", 23500);
    if (sample.isEmpty())
        return 1;
    Agent::instance().setBase(QUrl(sample.left(sample.indexOf(QStringLiteral("/media/")))));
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
    std::printf(
        "the earlier pages with fresh and pooled players: %d s of playing in 1920 x 1080, load %.1f\n",
        seconds, loadAverage());

    std::unique_ptr<QObject> bare =
        show(engine, window,
             QByteArrayLiteral("import QtQuick\nimport Kalvo\nimport Kalvo.Core\nItem {\n"
                               "  property MediaPlayer player: MediaPlayer {}\n"
                               "  VideoView { anchors.fill: parent; player: parent.player }\n"
                               "  Component.onCompleted: player.open(\"") +
                 sample.toUtf8() + QByteArrayLiteral("\")\n}\n"));
    if (!bare || !waitFor(
                     [&] {
                         auto *p = bare->property("player").value<MediaPlayer *>();
                         return p && p->isPlaying() && p->position() > 1000;
                     },
                     20000)) {
        std::fprintf(stderr, "the bare view did not play\n");
        return 1;
    }
    const double before = processCpu();
    waitMs(seconds * 1000);
    const double bareCpu = processCpu() - before;
    bare.reset();
    waitMs(500);

    walkPage(engine, window, "LessonWindowsPage", seconds, bareCpu);
    walkPage(engine, window, "LessonListPageNew", seconds, bareCpu);
    service.kill();
    service.waitForFinished(2000);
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
