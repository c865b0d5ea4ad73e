// Memory (PSS) of the application on each page at rest, beside the floor: a bare Qt Quick window
// with one full-window picture (bench_idle_floor). Uses the probes of bench/idle and serves the
// demo content itself on a loopback port. Run on a display
// (xvfb-run -a -s "-screen 0 1920x1080x24").
//
//   bench_memory [--runs N] [login] [index] [list] [lesson]   (all pages when none is named)
//
// Each figure is the median of N runs (3 by default), read 3 s after the page is at rest. Besides
// the total it prints what the sign-in page's memory is made of: anonymous memory (the heap and
// the threads' malloc arenas, pictures, the renderer's buffers), mapped files, and the libraries
// mapped (the video library's tree among them or not).
#include "bench/support/demo_port.h"
#include "tools/demo_service/demo_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Memory
{
    double pss = 0, anon = 0, file = 0; // MB
    int libraries = 0;
    bool videoLibrary = false;
};

Memory memoryOf(qint64 pid)
{
    Memory m;
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() < 2)
                continue;
            const double mb = f.at(1).toDouble() / 1024;
            if (f.at(0) == "Pss:")
                m.pss = mb;
            else if (f.at(0) == "Pss_Anon:")
                m.anon = mb;
            else if (f.at(0) == "Pss_File:")
                m.file = mb;
        }
    }
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (maps.open(QIODevice::ReadOnly)) {
        QSet<QByteArray> libraries;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const qsizetype at = line.indexOf('/');
            if (at < 0 || !line.contains(".so"))
                continue;
            const QByteArray path = line.mid(at);
            libraries.insert(path);
            if (path.contains("libmpv"))
                m.videoLibrary = true;
        }
        m.libraries = int(libraries.size());
    }
    return m;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Starts `program`, waits for its "ready", lets it rest and reads its memory.
bool measure(const QString &program, const QStringList &args, const QProcessEnvironment &env, Memory *out)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bool ready = false;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [&] {
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == "ready")
                ready = true;
        }
    });
    process.start(program, args);
    QElapsedTimer clock;
    clock.start();
    while (!ready && process.state() != QProcess::NotRunning && clock.elapsed() < 120000)
        waitMs(50);
    if (!ready)
        return false;
    waitMs(3000);
    *out = memoryOf(process.processId());
    process.kill();
    process.waitForFinished(5000);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv); // the demo service draws pictures
    QStringList pages = app.arguments().mid(1);
    int runs = 3;
    if (const qsizetype at = pages.indexOf(QLatin1String("--runs")); at >= 0 && at + 1 < pages.size()) {
        runs = qMax(1, pages.at(at + 1).toInt());
        pages.remove(at, 2);
    }
    if (pages.isEmpty())
        pages = {QStringLiteral("login"), QStringLiteral("index"), QStringLiteral("list"),
                 QStringLiteral("lesson")};

    DemoService demo;
    const quint16 port = bench::listenOnFreePort(demo);
    if (!port) {
        std::fprintf(stderr, "no free port for the demo service\n");
        return 1;
    }
    QObject::disconnect(&demo.server(), nullptr, &demo, nullptr); // its log of every request
    QTemporaryDir config, data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    const QString probes = QCoreApplication::applicationDirPath() + QStringLiteral("/../idle/");

    QList<double> floorPss;
    for (int i = 0; i < runs; ++i) {
        Memory m;
        if (!measure(probes + QStringLiteral("bench_idle_floor"), {}, env, &m)) {
            std::fprintf(stderr, "the floor did not draw\n");
            return 1;
        }
        floorPss.append(m.pss);
    }
    const double floor = median(floorPss);
    std::printf(
        "PSS at rest, median of %d runs; floor (a bare window with one full-window picture): %.1f MB\n", runs,
        floor);
    for (const QString &page : pages) {
        QList<double> pss, anon, file;
        Memory last;
        for (int i = 0; i < runs; ++i) {
            if (!measure(probes + QStringLiteral("bench_idle_app"),
                         {QStringLiteral("--port"), QString::number(port), QStringLiteral("--page"), page},
                         env, &last)) {
                std::fprintf(stderr, "the application did not reach the page %s\n", qPrintable(page));
                return 1;
            }
            pss.append(last.pss), anon.append(last.anon), file.append(last.file);
        }
        const double p = median(pss);
        std::printf(
            "  %-7s %6.1f MB  %4.2f x the floor%s | anonymous %6.1f MB, files %6.1f MB, %d libraries, "
            "video library %s\n",
            qPrintable(page), p, p / floor, page == QLatin1String("login") ? " [target <= 2.5]" : "",
            median(anon), median(file), last.libraries, last.videoLibrary ? "mapped" : "not mapped");
        std::fflush(stdout);
    }
    return 0;
}
