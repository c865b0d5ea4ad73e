#pragma once

#include <QDateTime>
#include <QObject>
#include <chrono>
#include <functional>

// A timer owned by a context object: it dies with its owner, and cancelling it twice is harmless.
class ScheduledTimer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Every timer and every reading of the wall clock goes through the scheduler, so tests can
// replace it with a manual one and move time forward by hand.
class Scheduler
{
public:
    virtual ~Scheduler() = default;

    static Scheduler &instance();
    // Replaces the process-wide scheduler (tests); nullptr restores the real one.
    static void setInstance(Scheduler *scheduler);

    virtual QDateTime now() const = 0;
    // Starts a timer owned by `owner`; `fn` runs on the owner's thread after each interval.
    virtual ScheduledTimer *start(QObject *owner, std::chrono::milliseconds interval, bool repeating,
                                  std::function<void()> fn) = 0;

    ScheduledTimer *every(QObject *owner, std::chrono::milliseconds interval, std::function<void()> fn)
    {
        return start(owner, interval, true, std::move(fn));
    }
    ScheduledTimer *after(QObject *owner, std::chrono::milliseconds delay, std::function<void()> fn)
    {
        return start(owner, delay, false, std::move(fn));
    }
};

// The scheduler of a normal run: QTimer and the system clock.
class SystemScheduler : public Scheduler
{
public:
    QDateTime now() const override;
    ScheduledTimer *start(QObject *owner, std::chrono::milliseconds interval, bool repeating,
                          std::function<void()> fn) override;
};
