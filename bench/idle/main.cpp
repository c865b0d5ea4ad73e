// CPU of the application's pages at rest, each beside the floor (a bare Qt Quick window with
// one full-window picture zooming 1.0 to 1.5 over 20 s) run at the same time on the same
// display, so that the machine's other load weighs on both alike. Serves the demo content
// itself on a loopback port. Run on a display (xvfb-run -a -s "-screen 0 1920x1080x24").
//
//   bench_idle [--seconds S] [login] [dialog] [index] [list]   (all pages when none is named)
//   bench_idle shots <dir> [--at MS]      the sign-in page and its update dialog, clock stopped
//   bench_idle compare a.png b.png [x y w h]   how far two screenshots differ (in the rect)
#include "bench/support/demo_port.h"
#include "tools/demo_service/demo_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Turns the event loop for `ms` without spinning: this process shares the machine with the two
// it measures.
void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// User and system CPU of a process so far, in seconds (/proc/PID/stat).
double cpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

struct Probe
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    bool ready = false;
    qint64 frames = 0; // drawn so far, as last told

    void start(const QString &program, const QStringList &args, const QProcessEnvironment &env)
    {
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(process.get(), &QProcess::readyReadStandardOutput, process.get(), [this] {
            while (process->canReadLine()) {
                const QByteArray line = process->readLine().trimmed();
                if (line == "ready")
                    ready = true;
                else if (line.startsWith("frames "))
                    frames = line.mid(7).toLongLong();
            }
        });
        process->start(program, args);
    }
    ~Probe()
    {
        process->kill();
        process->waitForFinished(5000);
    }
};

int measure(const QStringList &pages, int seconds)
{
    DemoService demo;
    const quint16 port = bench::listenOnFreePort(demo);
    if (!port) {
        std::fprintf(stderr, "no free port for the demo service\n");
        return 1;
    }
    QObject::disconnect(&demo.server(), nullptr, &demo, nullptr); // its log of every request
    QTemporaryDir config, data; // the settings store, and the installer shared by the runs
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    const QString dir = QCoreApplication::applicationDirPath();

    std::printf("CPU at rest over %d s in %% of one core, and per frame drawn (each page beside the floor, "
                "at the same time)\n",
                seconds);
    for (const QString &page : pages) {
        Probe app, floor;
        app.start(dir + QStringLiteral("/bench_idle_app"),
                  {QStringLiteral("--port"), QString::number(port), QStringLiteral("--page"), page}, env);
        QElapsedTimer clock;
        clock.start();
        while (!app.ready && app.process->state() != QProcess::NotRunning && clock.elapsed() < 120000)
            waitMs(50);
        if (!app.ready) {
            std::fprintf(stderr, "the application did not reach the page %s\n", qPrintable(page));
            return 1;
        }
        floor.start(dir + QStringLiteral("/bench_idle_floor"), {}, env);
        while (!floor.ready && floor.process->state() != QProcess::NotRunning && clock.elapsed() < 150000)
            waitMs(50);
        if (!floor.ready) {
            std::fprintf(stderr, "the floor did not draw\n");
            return 1;
        }
        const double load = loadAverage();
        const double app0 = cpuSeconds(app.process->processId()),
                     floor0 = cpuSeconds(floor.process->processId());
        const qint64 appFrames = app.frames, floorFrames = floor.frames;
        waitMs(seconds * 1000);
        const double appCpu = (cpuSeconds(app.process->processId()) - app0) / seconds * 100;
        const double floorCpu = (cpuSeconds(floor.process->processId()) - floor0) / seconds * 100;
        const bool signIn = page == QLatin1String("login") || page == QLatin1String("dialog");
        // A page that draws less often than the floor under the same load is not cheaper for it:
        // the ratio is of the CPU per frame drawn while both draw.
        const double appFps = double(app.frames - appFrames) / seconds;
        const double floorFps = double(floor.frames - floorFrames) / seconds;
        const double perFrame = appFps > 0 ? appCpu * 10 / appFps : 0,
                     floorPerFrame = floorFps > 0 ? floorCpu * 10 / floorFps : 0;
        if (signIn)
            std::printf("  %-7s %6.1f %% %5.1f frames/s %6.1f ms a frame | floor %6.1f %% %5.1f frames/s "
                        "%6.1f ms a frame"
                        " | ratio a frame %5.2f [target <= 1.5] | load %.1f\n",
                        qPrintable(page), appCpu, appFps, perFrame, floorCpu, floorFps, floorPerFrame,
                        floorPerFrame > 0 ? perFrame / floorPerFrame : 0.0, load);
        else
            std::printf("  %-7s %6.1f %% %5.1f frames/s [target < 2 %%] | floor %6.1f %% %5.1f frames/s | "
                        "load %.1f\n",
                        qPrintable(page), appCpu, appFps, floorCpu, floorFps, load);
        std::fflush(stdout);
    }
    return 0;
}

int shots(const QString &dir, int atMs)
{
    QDir().mkpath(dir);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_idle_app");
    QTemporaryDir config, data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    for (const bool dialog : {false, true}) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList args{QStringLiteral("--shot"),
                         dir + (dialog ? QStringLiteral("/dialog.png") : QStringLiteral("/login.png")),
                         QStringLiteral("--at"), QString::number(atMs)};
        if (dialog)
            args << QStringLiteral("--dialog");
        process.start(program, args);
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return 1;
    }
    return 0;
}

// The largest, the mean and the 99.9th percentile of the pixels' largest channel difference,
// in 1/255, and where the largest is.
int compare(const QString &a, const QString &b, QRect rect)
{
    const QImage left = QImage(a).convertToFormat(QImage::Format_RGB32);
    const QImage right = QImage(b).convertToFormat(QImage::Format_RGB32);
    if (left.isNull() || left.size() != right.size()) {
        std::fprintf(stderr, "the pictures cannot be compared (missing, or not of one size)\n");
        return 1;
    }
    rect = rect.isEmpty() ? left.rect() : rect.intersected(left.rect());
    QList<qint64> histogram(256, 0);
    double sum = 0;
    int largest = -1;
    QPoint worst;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = left.pixel(x, y), q = right.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            ++histogram[d];
            sum += d;
            if (d > largest)
                largest = d, worst = QPoint(x, y);
        }
    }
    const qint64 count = qint64(rect.width()) * rect.height();
    int percentile = 0;
    for (qint64 seen = 0; percentile < 255 && (seen += histogram[percentile]) < count * 999 / 1000;)
        ++percentile;
    std::printf("%d x %d at %d,%d: largest difference %d/255 (at %d,%d), mean %.2f, 99.9th percentile %d\n",
                rect.width(), rect.height(), rect.x(), rect.y(), largest, worst.x(), worst.y(),
                sum / double(count), percentile);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 4 && qstrcmp(argv[1], "compare") == 0) {
        QCoreApplication app(argc, argv);
        const QStringList args = app.arguments().mid(1);
        QRect rect;
        if (args.size() >= 7)
            rect = QRect(args.at(3).toInt(), args.at(4).toInt(), args.at(5).toInt(), args.at(6).toInt());
        return compare(args.at(1), args.at(2), rect);
    }
    QGuiApplication app(argc, argv); // the demo service draws pictures
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("shots") && args.size() >= 2) {
        const qsizetype at = args.indexOf(QLatin1String("--at"));
        return shots(args.at(1), at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 7000);
    }
    int seconds = 20;
    if (const qsizetype at = args.indexOf(QLatin1String("--seconds")); at >= 0 && at + 1 < args.size()) {
        seconds = qMax(1, args.at(at + 1).toInt());
        args.remove(at, 2);
    }
    if (args.isEmpty())
        args = {QStringLiteral("login"), QStringLiteral("dialog"), QStringLiteral("index"),
                QStringLiteral("list")};
    return measure(args, seconds);
}
