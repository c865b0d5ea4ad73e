#pragma once

// What the media benchmarks share: a virtual display, the demo service serving the sample
// videos from a process of its own, and a few figures.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

#ifndef KALVO_SOURCE_DIR
#error "KALVO_SOURCE_DIR must name the repository"
#endif

namespace media_bench {

// Without a display, runs the program again under xvfb-run (1920 x 1080 x 24) and does not
// return; with one, returns.
inline void needDisplay(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    std::vector<char *> again{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                              const_cast<char *>("-s"),
                              const_cast<char *>("-screen 0 1920x1080x24 -nolisten tcp")};
    for (int i = 0; i < argc; ++i)
        again.push_back(argv[i]);
    again.push_back(nullptr);
    execvp("xvfb-run", again.data());
    std::perror("xvfb-run");
    std::exit(1);
}

// `--name N` among the arguments, or `fallback`.
inline int option(const QStringList &args, const char *name, int fallback)
{
    const qsizetype at = args.indexOf(QLatin1String(name));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

// Starts the demo service (built beside the benchmarks) in `service`, so that the player side
// does not pay for serving the file, and returns the address of the sample video `name`; empty,
// with the reason printed, when the video is missing or the service does not start.
inline QString serveSample(QProcess &service, const char *name, int basePort)
{
    if (!QFileInfo::exists(QStringLiteral(KALVO_SOURCE_DIR "/media/") + QLatin1String(name))) {
        std::fprintf(stderr, "the sample videos are missing: run scripts/make-sample-media\n");
        return {};
    }
    const QString demo = QCoreApplication::applicationDirPath() +
                         QStringLiteral("/../../tools/demo_service/kalvo_demo_service");
    const int port = basePort + int(getpid() % 80);
    service.start(demo, {QStringLiteral("--port"), QString::number(port)});
    if (!service.waitForReadyRead(5000)) {
        std::fprintf(stderr, "the demo service did not start (%s)\n", qPrintable(demo));
        return {};
    }
    return QStringLiteral("http://127.0.0.1:%1/media/%2").arg(port).arg(QLatin1String(name));
}

// The machine's one-minute load average: other work running beside a benchmark skews it.
inline double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace media_bench
