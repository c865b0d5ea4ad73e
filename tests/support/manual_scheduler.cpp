/*
 * Runs timers on a simulated clock that moves only when told to. Starting a timer stores an entry
 * with its due time, and advance() steps the clock from one due entry to the next, running
 * callbacks until the target time is reached. Timer handles keep no state of their own: they pass
 * cancel and active queries back to the scheduler, which detaches them when it is destroyed.
 */
#include "tests/support/manual_scheduler.h"

#include <QCoreApplication>

class ManualTimer final : public ScheduledTimer
{
public:
    ManualTimer(QObject *owner, ManualScheduler *scheduler) : ScheduledTimer(owner), _scheduler(scheduler) {}
    void cancel() override
    {
        if (_scheduler)
            _scheduler->cancel(this);
    }
    bool isActive() const override { return _scheduler && _scheduler->isActive(this); }
    // The scheduler is gone (a test ended): the timer can never fire again.
    void detach() { _scheduler = nullptr; }

private:
    ManualScheduler *_scheduler;
};

ManualScheduler::ManualScheduler(QDateTime start) : _now(std::move(start)), _previous(&Scheduler::instance())
{
    Scheduler::setInstance(this);
}

ManualScheduler::~ManualScheduler()
{
    // Objects that outlive the test (process-wide ones) may still hold our timers.
    for (const QPointer<ScheduledTimer> &timer : std::as_const(_made)) {
        if (timer)
            static_cast<ManualTimer *>(timer.data())->detach();
    }
    Scheduler::setInstance(_previous == this ? nullptr : _previous);
}

ScheduledTimer *ManualScheduler::start(QObject *owner, std::chrono::milliseconds interval, bool repeating,
                                       std::function<void()> fn)
{
    auto *timer = new ManualTimer(owner, this);
    _made.removeIf([](const QPointer<ScheduledTimer> &t) { return t.isNull(); });
    _made.append(timer);
    _entries.append({timer, _now.addMSecs(interval.count()), interval, repeating, std::move(fn)});
    return timer;
}

void ManualScheduler::cancel(ScheduledTimer *timer)
{
    // Only marks the entry; advance() removes it on its next pass, so a callback may cancel any
    // timer, its own included.
    for (Entry &e : _entries) {
        if (e.timer == timer)
            e.cancelled = true;
    }
}

bool ManualScheduler::isActive(const ScheduledTimer *timer) const
{
    for (const Entry &e : _entries) {
        if (e.timer == timer)
            return !e.cancelled;
    }
    return false;
}

int ManualScheduler::activeTimers() const
{
    int n = 0;
    for (const Entry &e : _entries) {
        if (e.timer && !e.cancelled)
            ++n;
    }
    return n;
}

void ManualScheduler::advance(std::chrono::milliseconds by)
{
    const QDateTime target = _now.addMSecs(by.count());
    for (;;) {
        _entries.removeIf([](const Entry &e) { return !e.timer || e.cancelled; });
        qsizetype next = -1;
        for (qsizetype i = 0; i < _entries.size(); ++i) {
            // The strict comparison lets timers due at the same moment run in the order they were
            // started.
            if (_entries[i].due <= target && (next < 0 || _entries[i].due < _entries[next].due))
                next = i;
        }
        if (next < 0)
            break;
        Entry &e = _entries[next];
        _now = e.due;
        // Copied because the callback may start timers, and appending to the list can invalidate
        // the reference.
        auto fn = e.fn;
        if (e.repeating)
            e.due = e.due.addMSecs(qMax<qint64>(1, e.interval.count()));
        else
            e.cancelled = true;
        fn();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    _now = target;
}
