#pragma once

#include <QPointer>
#include <chrono>
#include <functional>

class QObject;
class ScheduledTimer;

// The one pending single-shot timer of an owner, on the scheduler: starting it again
// replaces the one pending, and a timer that has fired or was cancelled is deleted, so an
// owner that runs for hours keeps none behind. The timer dies with its owner.
class TimerSlot
{
public:
    void start(QObject *owner, std::chrono::milliseconds delay, std::function<void()> fn);
    void cancel();
    bool isActive() const;

private:
    void drop();

    QPointer<ScheduledTimer> _timer;
};
