/*
 * Counts an item's time limit down once a second and passes the request to show its answers on to
 * the lesson provider. The limit is looked up when QML construction completes, so the index must
 * be set by then; a later index does not restart the count, but showAnswers() does use it.
 */
#include "components/video_components/countdown_widget_state.h"

#include "base/provider_create.h"
#include "providers/lesson_provider.h"
#include "utils/scheduler.h"
#include "utils/time_text.h"

#include <chrono>

using namespace std::chrono_literals;

CountdownWidgetState::CountdownWidgetState(QObject *parent) : QObject(parent) {}

void CountdownWidgetState::componentComplete()
{
    _complete = true;
    start();
}

void CountdownWidgetState::setIndex(int index)
{
    if (_index == index)
        return;
    _index = index;
    Q_EMIT indexChanged();
}

bool CountdownWidgetState::isCounting() const
{
    return _countdownTimer && _countdownTimer->isActive();
}

void CountdownWidgetState::start()
{
    const Json &item = ProviderCreate::get<LessonProvider>()->item(_index);
    // A limit that is missing or no whole number counts as none.
    _remainingSeconds = int(json::integer(json::member(item, "total_time_limit")).value_or(0));
    Q_EMIT remainingChanged();
    _countdownTimer = Scheduler::instance().every(this, 1s, [this] { tick(); });
}

void CountdownWidgetState::tick()
{
    // The timer is cancelled one tick after zero is reached: a limit of 2 shows 1, then 0, and the
    // third tick cancels.
    if (_remainingSeconds <= 0) {
        if (_countdownTimer)
            _countdownTimer->cancel();
        return;
    }
    --_remainingSeconds;
    Q_EMIT remainingChanged();
}

QString CountdownWidgetState::formatTime(int seconds)
{
    return time_text::paddedMinutesSeconds(seconds);
}

void CountdownWidgetState::showAnswers()
{
    ProviderCreate::get<LessonProvider>()->showAnswers(_index);
}

#include "moc_countdown_widget_state.cpp"
