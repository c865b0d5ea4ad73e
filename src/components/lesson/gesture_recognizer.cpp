/*
 * Sorts one pointer's presses, moves and releases into gestures with a state machine: press(),
 * move() and release() advance _phase, and a timer makes the decisions that depend on time
 * passing. The long-press limit and the double-tap wait share that timer, so a phase that is left
 * early cancels it. Callers send a press, its moves and then a release or cancel(); the results go
 * out as signals.
 */
#include "components/lesson/gesture_recognizer.h"

#include <QLineF>

GestureRecognizer::GestureRecognizer(QObject *parent) : QObject(parent) {}

void GestureRecognizer::setDoubleTapEnabled(bool enabled)
{
    _doubleTapEnabled = enabled;
    if (!enabled && _phase == Phase::WaitingSecond)
        doubleTapTimeout(); // the held-back tap goes out now
}

void GestureRecognizer::setLongPressEnabled(bool enabled)
{
    _longPressEnabled = enabled;
    // In WaitingSecond the same timer is holding back a tap, so it may be cancelled here only
    // during a first press.
    if (!enabled && _phase == Phase::Pressed)
        _timer.cancel();
}

bool GestureRecognizer::beyond(QPointF a, QPointF b, qreal distance)
{
    // Strictly greater: with a slop of 18, a move of (12, 12) is about 17 long and still a tap,
    // one of (15, 12) is about 19 and no longer one.
    return QLineF(a, b).length() > distance;
}

void GestureRecognizer::press(QPointF position)
{
    switch (_phase) {
    case Phase::WaitingSecond:
        _timer.cancel();
        if (!beyond(position, _firstTapAt, doubleTapSlop)) {
            _phase = Phase::SecondPressed;
            _pressAt = _lastAt = position;
            Q_EMIT pressed(position);
            Q_EMIT doubleTapPressed(position);
            return;
        }
        // Too far from the first: that was a tap of its own, and this press starts anew.
        _phase = Phase::Idle;
        Q_EMIT tapped(_firstTapAt);
        break;
    case Phase::Idle:
        break;
    default:
        return; // a second pointer while one is down: only the first one counts
    }
    _phase = Phase::Pressed;
    _pressAt = _lastAt = position;
    if (_longPressEnabled)
        _timer.start(this, std::chrono::milliseconds(longPressMs), [this] { longPressTimeout(); });
    Q_EMIT pressed(position);
}

void GestureRecognizer::move(QPointF position)
{
    _lastAt = position;
    switch (_phase) {
    case Phase::Pressed: {
        if (!beyond(position, _pressAt, slop))
            return;
        _timer.cancel();
        const QPointF offset = position - _pressAt;
        // A tie counts as sideways, so (15, 15) starts a horizontal drag.
        const bool sideways = qAbs(offset.x()) >= qAbs(offset.y());
        if (_dragAxis == DragAxis::Both || (_dragAxis == DragAxis::Horizontal && sideways)) {
            _phase = Phase::Dragging;
            // The drag starts at the press point and its first update carries the whole offset, so
            // the way covered within the slop is not lost.
            Q_EMIT dragStarted(_pressAt);
            Q_EMIT dragUpdated(position, offset);
        } else {
            _phase = Phase::Claimed;
        }
        return;
    }
    case Phase::SecondPressed:
        if (beyond(position, _pressAt, slop))
            _phase = Phase::Claimed; // the double tap has begun, but is not completed
        return;
    case Phase::Dragging:
        Q_EMIT dragUpdated(position, position - _pressAt);
        return;
    default:
        return;
    }
}

void GestureRecognizer::release(QPointF position)
{
    _lastAt = position;
    const Phase phase = _phase;
    // Idle is set before any signal goes out, so a handler that calls back in does not meet the
    // finished phase.
    _phase = Phase::Idle;
    switch (phase) {
    case Phase::Pressed:
        _timer.cancel();
        if (_doubleTapEnabled) {
            _phase = Phase::WaitingSecond;
            _firstTapAt = _pressAt;
            _timer.start(this, std::chrono::milliseconds(doubleTapMs), [this] { doubleTapTimeout(); });
        } else {
            Q_EMIT tapped(_pressAt);
        }
        return;
    case Phase::SecondPressed:
        Q_EMIT doubleTapped(position);
        return;
    case Phase::LongPressing:
        Q_EMIT longPressReleased(position);
        return;
    case Phase::Dragging:
        Q_EMIT dragEnded(position - _pressAt);
        return;
    case Phase::WaitingSecond: // a release without its press: keep waiting
        _phase = phase;
        return;
    default:
        return;
    }
}

void GestureRecognizer::cancel()
{
    const Phase phase = _phase;
    if (phase == Phase::WaitingSecond)
        return; // no pointer is down; the held-back tap still comes
    // Pressed, SecondPressed and Claimed end here without a signal.
    _phase = Phase::Idle;
    _timer.cancel();
    if (phase == Phase::LongPressing)
        Q_EMIT longPressReleased(_lastAt);
    else if (phase == Phase::Dragging)
        Q_EMIT dragEnded(_lastAt - _pressAt);
}

void GestureRecognizer::longPressTimeout()
{
    if (_phase != Phase::Pressed)
        return;
    _phase = Phase::LongPressing;
    Q_EMIT longPressed(_pressAt);
}

void GestureRecognizer::doubleTapTimeout()
{
    if (_phase != Phase::WaitingSecond)
        return;
    // Needed when setDoubleTapEnabled() calls this before the timer has run out.
    _timer.cancel();
    _phase = Phase::Idle;
    Q_EMIT tapped(_firstTapAt);
}

#include "moc_gesture_recognizer.cpp"
