// Playback benchmark: ten seconds of the 1280 x 720, 25 fps H.264 sample in our video view,
// side by side with the mpv player itself on the same virtual display, both fetching the
// file over http from the demo service. Prints CPU time, peak memory, dropped frames, the
// CPU ratio and the time from open to the first drawn frame. Figures only; it passes or
// fails nothing.
//
// Both sides draw every frame: a run of ours that drops one does not count, and mpv is told not
// to drop any (on a busy machine it otherwise drops a few each second under a software
// renderer, and saves their drawing). mpv's run with its default dropping is shown beside, for
// reference only.
//
//   kalvo_bench_playback [--runs N] [--seconds S]
//
// Without a display it runs itself again under xvfb-run (1920 x 1080 x 24).

#include "bench/playback/media_bench.h"
#include "platform/media/media_player.h"
#include "platform/media/video_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace media_bench;

namespace {

const char *sample = "bench_720p25.mp4";

struct Figures
{
    double cpuSeconds = 0; // user + system of the whole process
    long peakKb = 0;       // largest resident set
    qint64 dropped = -1;   // frames dropped by the output and the decoder; -1 unknown
    double firstFrameMs = -1;
    int framesDrawn = -1; // our view: frames of video drawn, and windows frames swapped
    int swaps = -1;
    bool ok = false;
    QString note;
};

// Runs a child and waits for it, taking its own resource use.
Figures runChild(const QString &program, const QStringList &args,
                 const std::function<void(pid_t)> &whileRunning = {})
{
    Figures f;
    QByteArrayList storage;
    storage.append(program.toLocal8Bit());
    for (const QString &a : args)
        storage.append(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return f;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    if (whileRunning)
        whileRunning(pid);
    QByteArray output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    f.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    f.peakKb = usage.ru_maxrss;
    f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    f.note = QString::fromLocal8Bit(output);
    return f;
}

// The child that plays in our view and reports on its standard output.
int playInView(const QString &url, int seconds)
{
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(1280, 720);
    auto *view = new VideoView(window.contentItem());
    view->setSize(QSizeF(1280, 720));
    MediaPlayer player(MediaPlayer::Settings{true, false, false});
    view->setPlayer(&player);
    window.show();

    QElapsedTimer sinceOpen;
    double firstFrameMs = -1;
    std::atomic<int> swaps{0};
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&swaps] { ++swaps; }, Qt::DirectConnection);
    QObject::connect(view, &VideoView::framesDrawnChanged, [&] {
        if (firstFrameMs < 0)
            firstFrameMs = double(sinceOpen.nsecsElapsed()) / 1e6;
    });
    int exitCode = 0;
    QObject::connect(&player, &MediaPlayer::errorOccurred, [&](const QString &message) {
        std::fprintf(stderr, "playback error: %s\n", qPrintable(message));
        exitCode = 1;
        QCoreApplication::quit();
    });
    QObject::connect(&player, &MediaPlayer::positionChanged, [&](qint64 position) {
        if (position < seconds * 1000)
            return;
        player.pause();
        const qint64 dropped = player.mpvProperty(QStringLiteral("frame-drop-count")).toLongLong() +
                               player.mpvProperty(QStringLiteral("decoder-frame-drop-count")).toLongLong();
        QJsonObject report{{"firstFrameMs", firstFrameMs},
                           {"dropped", dropped},
                           {"frames", view->framesDrawn()},
                           {"swaps", swaps.load()}};
        std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    // Open once the window is up, as a page does, and the player's libmpv instance is made (the
    // first one loads libmpv itself), so that the first frame is timed from the open alone.
    QObject::connect(&player, &MediaPlayer::readyChanged, [&] {
        QTimer::singleShot(300, [&] {
            sinceOpen.start();
            player.open(url);
        });
    });
    const int code = QCoreApplication::exec();
    player.release();
    return code != 0 ? code : exitCode;
}

// Asks a running mpv for a property over its IPC socket; invalid when it does not answer.
QJsonValue askMpv(QLocalSocket &socket, const char *property)
{
    static int id = 0;
    const int mine = ++id;
    socket.write(QByteArray(R"({"command":["get_property",")") + property + R"("],"request_id":)" +
                 QByteArray::number(mine) + "}\n");
    socket.flush();
    static QByteArray pending;
    for (int i = 0; i < 20 && socket.state() == QLocalSocket::ConnectedState; ++i) {
        socket.waitForReadyRead(25);
        pending += socket.readAll();
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            const QJsonObject o = QJsonDocument::fromJson(pending.left(end)).object();
            pending.remove(0, end + 1);
            if (o.value("request_id").toInt() == mine)
                return o.value("data");
        }
    }
    return {};
}

// `dropFrames`: mpv's own default of dropping frames it finds late. Without it mpv draws every
// frame, as our view does when it drops none.
Figures runMpv(const QString &url, int seconds, bool dropFrames)
{
    const QString ipc = QDir::temp().filePath(QStringLiteral("kalvo-bench-mpv-%1").arg(getpid()));
    QFile::remove(ipc);
    qint64 dropped = -1;
    Figures f = runChild(
        QStringLiteral("mpv"),
        // The settings our players use (mpv_core.cpp): software decoding, the same
        // scaling filters, no scripts; the same window size as our view.
        {QStringLiteral("--no-config"), QStringLiteral("--vo=gpu"), QStringLiteral("--gpu-context=x11egl"),
         QStringLiteral("--ao=null"), QStringLiteral("--hwdec=no"), QStringLiteral("--gpu-hwdec-interop=no"),
         QStringLiteral("--scale=bilinear"), QStringLiteral("--dscale=bilinear"),
         QStringLiteral("--cscale=bilinear"), QStringLiteral("--load-scripts=no"),
         QStringLiteral("--ytdl=no"), QStringLiteral("--no-osc"),
         QString::fromLatin1(dropFrames ? "--framedrop=vo" : "--framedrop=no"),
         QStringLiteral("--length=") + QString::number(seconds), QStringLiteral("--geometry=1280x720"),
         QStringLiteral("--msg-time"), QStringLiteral("--msg-level=all=no,cplayer=v"),
         QStringLiteral("--input-ipc-server=") + ipc, url},
        [&](pid_t pid) {
            QLocalSocket socket;
            for (int i = 0; i < 200 && socket.state() != QLocalSocket::ConnectedState; ++i) {
                socket.connectToServer(ipc);
                if (!socket.waitForConnected(50))
                    QThread::msleep(50);
            }
            // mpv stops by itself after the given length; until then, keep
            // the latest drop counts.
            auto running = [pid] {
                siginfo_t info{};
                return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
            };
            while (socket.state() == QLocalSocket::ConnectedState && running()) {
                const QJsonValue vo = askMpv(socket, "frame-drop-count");
                const QJsonValue decoder = askMpv(socket, "decoder-frame-drop-count");
                if (vo.isDouble() && decoder.isDouble())
                    dropped = vo.toInteger() + decoder.toInteger();
                QThread::msleep(200);
            }
        });
    f.dropped = dropped;
    // mpv's log has its own times: from opening the address to its first frame.
    double opened = -1, shown = -1;
    static const QRegularExpression stamp(QStringLiteral(R"(^\[\s*([0-9.]+)\])"));
    for (const QString &line : f.note.split(u'\n')) {
        const auto m = stamp.match(line);
        if (!m.hasMatch())
            continue;
        if (opened < 0 && line.contains(QLatin1String("Opening")) && line.contains(QLatin1String("http")))
            opened = m.captured(1).toDouble();
        if (shown < 0 && line.contains(QLatin1String("first video frame")))
            shown = m.captured(1).toDouble();
    }
    if (opened >= 0 && shown >= 0)
        f.firstFrameMs = (shown - opened) * 1000;
    QFile::remove(ipc);
    return f;
}

std::pair<double, double> spread(const std::vector<double> &v)
{
    if (v.empty())
        return {0, 0};
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    return {*low, *high};
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList args = [&] {
        QStringList list;
        for (int i = 0; i < argc; ++i)
            list.append(QString::fromLocal8Bit(argv[i]));
        return list;
    }();
    const int seconds = option(args, "--seconds", 10);

    if (const qsizetype at = args.indexOf(QStringLiteral("--play")); at >= 0 && at + 1 < args.size()) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        QGuiApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return playInView(args.at(at + 1), seconds);
    }

    needDisplay(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = option(args, "--runs", 3);
    const QString self = QCoreApplication::applicationFilePath();
    // The demo service in a process of its own, so neither side pays for serving the file.
    QProcess service;
    const QString url = serveSample(service, sample, 17900);
    if (url.isEmpty())
        return 1;

    std::printf(
        "Playback of %s (1280x720, 25 fps H.264) for %d s on display %s, %d run(s) each, alternating\n",
        sample, seconds, qPrintable(qEnvironmentVariable("DISPLAY")), runs);
    std::printf("%-6s %-22s %10s %12s %9s %16s %7s\n", "run", "player", "CPU s", "peak MiB", "dropped",
                "first frame ms", "load");
    std::vector<double> oursCpu, mpvCpu, oursMem, mpvMem, oursFirst, mpvFirst, ratios;
    for (int run = 1; run <= runs; ++run) {
        const double loadBefore = loadAverage();
        Figures ours = runChild(
            self, {QStringLiteral("--play"), url, QStringLiteral("--seconds"), QString::number(seconds)});
        if (ours.ok) {
            const QJsonObject report =
                QJsonDocument::fromJson(ours.note.trimmed().split(u'\n').last().toUtf8()).object();
            ours.dropped = report.value("dropped").toInteger(-1);
            ours.firstFrameMs = report.value("firstFrameMs").toDouble(-1);
            ours.framesDrawn = report.value("frames").toInt(-1);
            ours.swaps = report.value("swaps").toInt(-1);
        }
        const double loadBetween = loadAverage();
        Figures theirs = runMpv(url, seconds, false);
        const double loadAfter = loadAverage();
        const Figures dropping = runMpv(url, seconds, true);
        auto line = [&](const char *who, const Figures &f, double load) {
            std::printf("%-6d %-22s %10.2f %12.1f %9lld %16.0f %7.2f%s\n", run, who, f.cpuSeconds,
                        f.peakKb / 1024.0, qlonglong(f.dropped), f.firstFrameMs, load,
                        f.ok ? "" : "   (failed: not counted)");
        };
        line("kalvo VideoView", ours, loadBefore);
        if (ours.ok)
            std::printf("       (kalvo: %d video frames drawn, %d window frames)\n", ours.framesDrawn,
                        ours.swaps);
        line("mpv --vo=gpu x11egl", theirs, loadBetween);
        line("  same, dropping late", dropping, loadAfter);
        // A run that drops frames does not count.
        if (ours.ok && ours.dropped == 0) {
            oursCpu.push_back(ours.cpuSeconds);
            oursMem.push_back(ours.peakKb / 1024.0);
            oursFirst.push_back(ours.firstFrameMs);
        } else if (ours.ok) {
            std::printf("       (kalvo run dropped frames: not counted)\n");
        }
        if (theirs.ok && theirs.dropped == 0) {
            mpvCpu.push_back(theirs.cpuSeconds);
            mpvMem.push_back(theirs.peakKb / 1024.0);
            mpvFirst.push_back(theirs.firstFrameMs);
        } else if (theirs.ok) {
            std::printf("       (mpv run dropped frames: not counted)\n");
        }
        if (ours.ok && ours.dropped == 0 && theirs.ok && theirs.dropped == 0) {
            ratios.push_back(ours.cpuSeconds / theirs.cpuSeconds);
            std::printf("       (CPU ratio of this run %.2f)\n", ratios.back());
        }
    }
    std::printf("Load average at the end: %.2f (above 1 or 2, other work shares the machine)\n",
                loadAverage());
    service.kill();
    service.waitForFinished();

    std::printf("\nMedians of the counted runs (kalvo %zu, mpv %zu):\n", oursCpu.size(), mpvCpu.size());
    if (oursCpu.empty() || mpvCpu.empty()) {
        std::printf("  not enough runs without dropped frames to compare\n");
        return 0;
    }
    const double ratio = median(oursCpu) / median(mpvCpu);
    const auto [oursLow, oursHigh] = spread(oursCpu);
    const auto [mpvLow, mpvHigh] = spread(mpvCpu);
    std::printf(
        "  CPU time:      kalvo %.2f s (%.2f-%.2f)   mpv %.2f s (%.2f-%.2f)   ratio %.2f (target <= 1.20)\n",
        median(oursCpu), oursLow, oursHigh, median(mpvCpu), mpvLow, mpvHigh, ratio);
    if (!ratios.empty()) {
        const auto [low, high] = spread(ratios);
        std::printf("  ratio of the runs both counted: median %.2f, %.2f-%.2f over %zu\n", median(ratios),
                    low, high, ratios.size());
    }
    std::printf("  peak memory:   kalvo %.1f MiB   mpv %.1f MiB\n", median(oursMem), median(mpvMem));
    std::printf("  first frame:   kalvo %.0f ms from open()   mpv %.0f ms from opening the address\n",
                median(oursFirst), median(mpvFirst));
    return 0;
}
