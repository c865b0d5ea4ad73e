// Time from process start to the first frame of the route host, beside the floor of a
// minimal Qt Quick window. Run on a display (scripts or with-display); prints medians and
// the ratio.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

static double timeToFirstFrame(const QString &program, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    while (process.waitForReadyRead(20000)) {
        if (process.readAllStandardOutput().contains("first frame")) {
            const double ms = clock.nsecsElapsed() / 1e6;
            process.waitForFinished(5000);
            return ms;
        }
    }
    process.kill();
    process.waitForFinished();
    return -1;
}

static double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 15;
    QTemporaryDir home; // a fresh settings store for every run of the application
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());

    QList<double> appTimes, floorTimes;
    for (int i = 0; i < runs + 2; ++i) {
        const double a = timeToFirstFrame(dir + QStringLiteral("/bench_startup_app"), env);
        const double f = timeToFirstFrame(dir + QStringLiteral("/bench_startup_floor"), env);
        if (a < 0 || f < 0) {
            std::fprintf(stderr, "a probe did not draw its first frame (is there a display?)\n");
            return 1;
        }
        if (i >= 2) { // the first runs warm the disk cache
            appTimes.append(a);
            floorTimes.append(f);
        }
    }
    const double a = median(appTimes), f = median(floorTimes);
    std::printf("start-up to first frame, median of %d runs\n", runs);
    std::printf("  application: %8.1f ms\n", a);
    std::printf("  floor:       %8.1f ms\n", f);
    std::printf("  ratio:       %8.2f (target <= 1.30)\n", a / f);
    return 0;
}
