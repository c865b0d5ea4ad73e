/*
 * Derives the step and the fade from the scheduler's time and wakes only when one of them is due
 * to change. refresh() computes both and signals changes; schedule() then sets one timer, whose
 * callback does the same pair again. The setters follow that order too, since schedule() reads the
 * fade that refresh() has just stored.
 */
#include "components/step_spinner_clock.h"

#include "utils/scheduler.h"

#include <algorithm>

namespace {
constexpr qint64 cycleMs = StepSpinnerClock::stepCount * StepSpinnerClock::stepMs;
}

StepSpinnerClock::StepSpinnerClock(QObject *parent) : QObject(parent), _origin(nowMs()) {}

bool StepSpinnerClock::isFilled(int step, int dot)
{
    // Step 3 fills dots 0 to 3, step 12 leaves 3 to 9 filled, and step 19 none.
    return step < dotCount ? dot <= step : dot > step - dotCount;
}

qint64 StepSpinnerClock::nowMs() const
{
    return Scheduler::instance().now().toMSecsSinceEpoch();
}

qreal StepSpinnerClock::fadeAt(qint64 now) const
{
    const qreal done = std::clamp(qreal(now - _fadeStart) / fadeMs, qreal(0), qreal(1));
    return _fadeFrom + (_fadeTo - _fadeFrom) * done;
}

bool StepSpinnerClock::isTicking() const
{
    return _tick && _tick->isActive();
}

void StepSpinnerClock::setRunning(bool running)
{
    if (running == _running)
        return;
    const qint64 now = nowMs();
    // Starting shifts the origin back by the kept place: stopped 730 ms into a cycle, it goes on
    // from step 7.
    if (running)
        _origin = now - _carry;
    else
        _carry = std::max<qint64>(0, now - _origin) % cycleMs;
    if (_complete) {
        // Turning round in mid-fade goes on from the opacity reached; it must be read before
        // _fadeStart is overwritten.
        _fadeFrom = fadeAt(now);
        _fadeStart = now;
    } else {
        _fadeFrom = running ? 1 : 0;
    }
    _fadeTo = running ? 1 : 0;
    _running = running;
    Q_EMIT runningChanged();
    refresh();
    schedule();
}

void StepSpinnerClock::setShown(bool shown)
{
    if (shown == _shown)
        return;
    _shown = shown;
    Q_EMIT shownChanged();
    refresh();
    schedule();
}

void StepSpinnerClock::componentComplete()
{
    _complete = true;
    refresh();
    schedule();
}

void StepSpinnerClock::refresh()
{
    const qint64 now = nowMs();
    if (_running) {
        if (now < _origin) // the clock was set back
            _origin = now;
        const int step = int((now - _origin) / stepMs % stepCount);
        if (step != _step) {
            _step = step;
            Q_EMIT stepChanged();
        }
    }
    const qreal fade = fadeAt(now);
    if (fade != _fade) {
        _fade = fade;
        Q_EMIT fadeChanged();
    }
}

void StepSpinnerClock::schedule()
{
    if (_tick) {
        _tick->cancel();
        _tick->deleteLater();
    }
    if (!_running || !_shown || !_complete)
        return;
    const qint64 now = nowMs();
    const qint64 elapsed = now - _origin;
    // Time left to the next step: 70 ms at 730 ms.
    qint64 delay = stepMs - elapsed % stepMs;
    // While fading, wake three times per step as well, on the same grid as the steps.
    if (_fade != _fadeTo) {
        // The next third of a step, rounded up so the wake-up does not come before it: at 40 ms it
        // is 67, a wait of 27 ms.
        const qint64 third = ((elapsed * 3 / stepMs + 1) * stepMs + 2) / 3;
        delay = std::min(delay, std::max<qint64>(1, third - elapsed));
    }
    _tick = Scheduler::instance().after(this, std::chrono::milliseconds(delay), [this] {
        refresh();
        schedule();
    });
}
