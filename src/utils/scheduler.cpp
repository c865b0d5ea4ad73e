/*
 * Supplies the process-wide scheduler and the timers of a normal run. Scheduler::instance()
 * returns the one set by setInstance(), else a SystemScheduler made on first use, whose start()
 * wraps a QTimer in a QtTimer parented to its owner.
 */
#include "utils/scheduler.h"

#include <QTimer>

namespace {

class QtTimer final : public ScheduledTimer
{
public:
    QtTimer(QObject *owner, std::chrono::milliseconds interval, bool repeating, std::function<void()> fn)
        : ScheduledTimer(owner), _fn(std::move(fn))
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setSingleShot(!repeating);
        _timer.setInterval(interval);
        QObject::connect(&_timer, &QTimer::timeout, this, [this] {
            // The callback may cancel or even delete its own timer; keep the function alive.
            auto keep = _fn;
            // cancel() empties the function, so a timeout that still arrives does nothing.
            if (keep)
                keep();
        });
        _timer.start();
    }
    void cancel() override
    {
        _timer.stop();
        // Releases what the callback captured; a callback that cancels its own timer runs on from
        // the copy made at the timeout.
        _fn = nullptr;
    }
    bool isActive() const override { return _timer.isActive(); }

private:
    QTimer _timer;
    std::function<void()> _fn;
};

SystemScheduler &systemScheduler()
{
    static SystemScheduler scheduler;
    return scheduler;
}

Scheduler *g_scheduler = nullptr;

} // namespace

Scheduler &Scheduler::instance()
{
    return g_scheduler ? *g_scheduler : systemScheduler();
}

void Scheduler::setInstance(Scheduler *scheduler)
{
    // Only the pointer is kept: the caller owns the scheduler and must reset this before
    // destroying it.
    g_scheduler = scheduler;
}

QDateTime SystemScheduler::now() const
{
    return QDateTime::currentDateTime();
}

ScheduledTimer *SystemScheduler::start(QObject *owner, std::chrono::milliseconds interval, bool repeating,
                                       std::function<void()> fn)
{
    return new QtTimer(owner, interval, repeating, std::move(fn));
}

#include "moc_scheduler.cpp"
