// Player lifecycle benchmark: the longest time the UI thread is held up while 20 players are
// made and ended in turn, as a lesson page that makes a player per item does when moved
// through. Each player opens a 720p sample over http from the demo service (in a process of
// its own), plays until its first position, and is released and deleted.
//
//   before  the libmpv instance made and ended on the UI thread itself, as the player used to
//   now     the player as it is: instance made and ended on workers
//   view    the same, each player shown by a video view in a window (render context included)
//
// A probe timer ticks every millisecond on the UI thread; the longest gap between two ticks is
// the longest block. Figures only; it passes or fails nothing.
//
//   kalvo_bench_player_lifecycle [--players N] [--rounds R]
//
// Without a display it runs itself again under xvfb-run (1920 x 1080 x 24).

#include "bench/playback/media_bench.h"
#include "platform/media/media_player.h"
#include "platform/media/mpv_core.h"
#include "platform/media/video_view.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <mpv/client.h>
#include <vector>

using namespace media_bench;

namespace {

const char *sample = "lesson1_hd.mp4";

// Gaps between the ticks of a 1 ms timer on the UI thread.
class BlockProbe
{
public:
    BlockProbe()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _gaps.push_back(double(now - _last) / 1e6);
            _last = now;
        });
    }
    void start()
    {
        _gaps.clear();
        _clock.start();
        _last = 0;
        _timer.start();
    }
    void stop() { _timer.stop(); }
    double longest() const { return _gaps.empty() ? 0 : *std::max_element(_gaps.begin(), _gaps.end()); }
    // Blocks above 16 ms (a frame at 60 Hz).
    int overAFrame() const
    {
        return int(std::count_if(_gaps.begin(), _gaps.end(), [](double g) { return g > 16; }));
    }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    std::vector<double> _gaps;
};

struct Figures
{
    std::vector<double> make; // the call that makes a player, ms
    std::vector<double> end;  // the calls that end it
    double longestBlock = 0;
    int overAFrame = 0;
    int failed = 0;
};

double timed(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

// Turns the event loop until `done`, at most `timeoutMs`.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

const MediaPlayer::Settings headless{false, false, false};

// The way it was: mpv_create and mpv_initialize in the player's constructor, and
// mpv_terminate_destroy in its release, on the calling thread.
Figures runBefore(const QString &url, int players)
{
    Figures f;
    BlockProbe probe;
    probe.start();
    for (int i = 0; i < players; ++i) {
        std::shared_ptr<MpvCore> core;
        f.make.push_back(timed([&] { core = MpvCore::create(headless, nullptr); }));
        if (!core) {
            ++f.failed;
            continue;
        }
        mpv_handle *h = core->handle();
        mpv_observe_property(h, 1, "time-pos", MPV_FORMAT_DOUBLE);
        const QByteArray address = url.toUtf8();
        const char *load[] = {"loadfile", address.constData(), nullptr};
        mpv_command_async(h, 0, load);
        bool playing = false;
        if (!waitUntil([&] {
                for (mpv_event *e = mpv_wait_event(h, 0); e->event_id != MPV_EVENT_NONE;
                     e = mpv_wait_event(h, 0)) {
                    const auto *p = static_cast<const mpv_event_property *>(e->data);
                    if (e->event_id == MPV_EVENT_PROPERTY_CHANGE && p->format == MPV_FORMAT_DOUBLE &&
                        *static_cast<const double *>(p->data) > 0)
                        playing = true;
                }
                return playing;
            }))
            ++f.failed;
        f.end.push_back(timed([&] {
            core.reset();
            MpvCore::waitForWorkers(); // the ending, waited for as it was
        }));
    }
    probe.stop();
    f.longestBlock = probe.longest();
    f.overAFrame = probe.overAFrame();
    return f;
}

Figures runNow(const QString &url, int players, VideoView *view)
{
    Figures f;
    BlockProbe probe;
    probe.start();
    for (int i = 0; i < players; ++i) {
        MediaPlayer *player = nullptr;
        const MediaPlayer::Settings settings = view ? MediaPlayer::Settings{true, false, false} : headless;
        f.make.push_back(timed([&] { player = new MediaPlayer(settings); }));
        if (view)
            view->setPlayer(player);
        player->open(url);
        const int framesBefore = view ? view->framesDrawn() : 0;
        if (!waitUntil(
                [&] { return player->position() > 0 && (!view || view->framesDrawn() > framesBefore); }))
            ++f.failed;
        f.end.push_back(timed([&] {
            player->release();
            delete player;
        }));
    }
    probe.stop();
    f.longestBlock = probe.longest();
    f.overAFrame = probe.overAFrame();
    MpvCore::waitForWorkers();
    return f;
}

double maxOf(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

void print(const char *name, const Figures &f)
{
    std::printf(
        "  %-8s make %6.2f ms (median %5.2f)   end %6.2f ms (median %5.2f)   longest UI-thread block %6.1f ms"
        "   blocks over 16 ms: %d%s\n",
        name, maxOf(f.make), median(f.make), maxOf(f.end), median(f.end), f.longestBlock, f.overAFrame,
        f.failed ? qPrintable(QStringLiteral("   (%1 did not play)").arg(f.failed)) : "");
}

} // namespace

int main(int argc, char *argv[])
{
    needDisplay(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = app.arguments();
    const int players = option(args, "--players", 20);
    const int rounds = option(args, "--rounds", 3);
    QProcess service;
    const QString url = serveSample(service, sample, 17980);
    if (url.isEmpty())
        return 1;

    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(1280, 720);
    auto *view = new VideoView(window.contentItem());
    view->setSize(QSizeF(1280, 720));
    window.show();
    bool swapped = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&swapped] { swapped = true; });
    waitUntil([&] { return swapped; }); // the window's own start is not counted either

    // libmpv and its codecs are loaded by the first instance: not counted.
    MpvCore::create(headless, nullptr).reset();
    MpvCore::waitForWorkers();

    std::printf("Making and ending %d players in turn, each playing %s over http until its first position;\n"
                "%d round(s), load average %.2f at the start\n",
                players, sample, rounds, loadAverage());
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d\n", round);
        print("before", runBefore(url, players));
        print("now", runNow(url, players, nullptr));
        print("view", runNow(url, players, view));
    }
    std::printf("Load average at the end: %.2f (above 1 or 2, other work shares the machine)\n",
                loadAverage());
    service.kill();
    service.waitForFinished();
    return 0;
}
