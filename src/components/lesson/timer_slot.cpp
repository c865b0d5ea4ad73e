/*
 * Holds at most one pending scheduler timer, cancelling and dropping the old one before each
 * start.
 */
#include "components/lesson/timer_slot.h"

#include "utils/scheduler.h"

void TimerSlot::start(QObject *owner, std::chrono::milliseconds delay, std::function<void()> fn)
{
    cancel();
    _timer = Scheduler::instance().after(owner, delay, [this, fn = std::move(fn)] {
        // Dropped before the call, so that `fn` may start this slot again without its new timer
        // being deleted.
        drop();
        fn();
    });
}

void TimerSlot::cancel()
{
    if (_timer)
        _timer->cancel();
    drop();
}

bool TimerSlot::isActive() const
{
    return _timer && _timer->isActive();
}

void TimerSlot::drop()
{
    if (_timer)
        _timer->deleteLater();
    _timer = nullptr;
}
