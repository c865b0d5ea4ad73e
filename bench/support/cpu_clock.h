#pragma once

// What the benchmarks measure time with: the process's processor time, and a wait that
// costs none of it.

#include <QEventLoop>
#include <QTimer>
#include <ctime>

namespace bench {

// The processor time of the whole process (every thread) so far, in seconds.
inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs the event loop for `ms` milliseconds of real time, asleep between events (a busy wait
// would count as the process's own processor time).
inline void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace bench
