#pragma once

#include "utils/scheduler.h"

#include <QList>
#include <QPointer>

// A scheduler whose time moves only when the test says so. It replaces the process-wide
// scheduler for as long as it lives.
class ManualScheduler : public Scheduler
{
public:
    explicit ManualScheduler(QDateTime start = QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
    ~ManualScheduler() override;

    QDateTime now() const override { return _now; }
    ScheduledTimer *start(QObject *owner, std::chrono::milliseconds interval, bool repeating,
                          std::function<void()> fn) override;

    // Moves time forward, running every timer that falls due on the way in time order, each
    // followed by the events it posted (as its own turn of the event loop would).
    void advance(std::chrono::milliseconds by);
    // Moves the clock without running anything in between (the date line, midnight).
    void setNow(const QDateTime &now) { _now = now; }
    int activeTimers() const;

private:
    friend class ManualTimer;
    struct Entry
    {
        QPointer<ScheduledTimer> timer;
        QDateTime due;
        std::chrono::milliseconds interval;
        bool repeating;
        std::function<void()> fn;
        bool cancelled = false;
    };
    void cancel(ScheduledTimer *timer);
    bool isActive(const ScheduledTimer *timer) const;

    QDateTime _now;
    QList<Entry> _entries;
    QList<QPointer<ScheduledTimer>> _made; // every timer still alive, cancelled ones too
    Scheduler *_previous;
};
