#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <ctime>

namespace bench {

// The monotonic clock, in ns: the stall meter and the render clock read the same one.
inline qint64 monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace bench

// The longest time the UI thread went without turning its event loop while measuring,
// and the most processor time the UI thread itself used within one such gap: the rest
// of a gap is time it waited (for the render thread at a frame) or was not scheduled.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        connect(&_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        _gaps.clear();
        _busiest = 0;
        _longest = 0;
        _longestStart = _longestEnd = 0;
        _busiestStart = _busiestEnd = 0;
        _last = bench::monotonicNs();
        _lastCpu = threadCpuNs();
        _timer.start(1);
    }
    // Longest gap, in ms; `over16` gets the number of gaps longer than 16 ms.
    double stop(int *over16 = nullptr)
    {
        tick();
        _timer.stop();
        if (over16)
            *over16 =
                int(std::count_if(_gaps.cbegin(), _gaps.cend(), [](qint64 g) { return g > 16'000'000; }));
        return _longest / 1e6;
    }
    // The UI thread's own work in its busiest gap, in ms (after stop()).
    double busiest() const { return _busiest / 1e6; }
    // Its own work in the longest gap, in ms.
    double longestOwn() const { return _longestCpu / 1e6; }
    // When the longest gap began and ended (bench::monotonicNs()).
    qint64 longestStart() const { return _longestStart; }
    qint64 longestEnd() const { return _longestEnd; }
    // When the busiest gap began and ended (bench::monotonicNs()).
    qint64 busiestStart() const { return _busiestStart; }
    qint64 busiestEnd() const { return _busiestEnd; }

private:
    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    void tick()
    {
        const qint64 now = bench::monotonicNs();
        const qint64 cpu = threadCpuNs();
        const qint64 gap = now - _last;
        _gaps << gap;
        if (cpu - _lastCpu > _busiest) {
            _busiestStart = _last;
            _busiestEnd = now;
        }
        _busiest = std::max(_busiest, cpu - _lastCpu);
        if (gap > _longest) {
            _longest = gap;
            _longestCpu = cpu - _lastCpu;
            _longestStart = _last;
            _longestEnd = now;
        }
        _last = now;
        _lastCpu = cpu;
    }
    QTimer _timer;
    qint64 _last = 0;
    qint64 _lastCpu = 0;
    qint64 _busiest = 0;
    qint64 _longest = 0;
    qint64 _longestCpu = 0;
    qint64 _longestStart = 0;
    qint64 _longestEnd = 0;
    qint64 _busiestStart = 0;
    qint64 _busiestEnd = 0;
    QList<qint64> _gaps;
};
