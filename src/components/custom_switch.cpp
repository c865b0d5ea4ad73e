/*
 * Works out the thumb position from a start point and a start time whenever it is read, so no
 * timer runs here.
 */
#include "components/custom_switch.h"

#include "utils/scheduler.h"

namespace {
qint64 nowMs()
{
    return Scheduler::instance().now().toMSecsSinceEpoch();
}
} // namespace

CustomSwitchState::CustomSwitchState(QObject *parent) : QObject(parent) {}

void CustomSwitchState::componentComplete()
{
    _shown = true;
    _from = _value ? 1 : 0;
    _startedAt = nowMs();
}

void CustomSwitchState::setValue(bool value)
{
    if (value == _value)
        return;
    if (_shown) {
        // Must be read before _value changes, because position() takes its direction from it.
        _from = position();
        _startedAt = nowMs();
    } else {
        _from = value ? 1 : 0;
    }
    _value = value;
    Q_EMIT valueChanged();
    Q_EMIT positionChanged();
}

qreal CustomSwitchState::position() const
{
    const qreal target = _value ? 1 : 0;
    const qreal travelled = qreal(nowMs() - _startedAt) / slideMs;
    if (travelled <= 0)
        return _from;
    // From 0.4 towards 1, 50 ms adds 0.25; after 120 ms the target caps it.
    return _value ? qMin(target, _from + travelled) : qMax(target, _from - travelled);
}

bool CustomSwitchState::moving() const
{
    return position() != (_value ? 1 : 0);
}

#include "moc_custom_switch.cpp"
