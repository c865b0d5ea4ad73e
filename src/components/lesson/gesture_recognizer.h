#pragma once

#include "components/lesson/timer_slot.h"

#include <QObject>
#include <QPointF>

// Tells the gestures of one pointer apart, on the scheduler's time:
// - a tap, reported when the press is released, or, while double taps are listened to, only
//   once the double-tap interval has passed without a second press;
// - a double tap, its first signal on the second press and its second on that release;
// - a long press, once the pointer has been held still for the long-press time, and its
//   release (also when the pointer is taken away, so a held state is always undone);
// - a drag, once the pointer has moved further than the slop: sideways only, or any way, or
//   none (a drag then only keeps the press from counting as a tap or long press).
// A press that becomes a long press or a drag is not a tap; the second press of a double tap
// belongs to the double tap alone.
class GestureRecognizer : public QObject
{
    Q_OBJECT
public:
    enum class DragAxis { None, Horizontal, Both };

    static constexpr int doubleTapMs = 300;
    static constexpr int longPressMs = 500;
    // Movement in logical pixels after which a press is a drag.
    static constexpr qreal slop = 18;
    // Greatest distance between the two presses of a double tap.
    static constexpr qreal doubleTapSlop = 100;

    explicit GestureRecognizer(QObject *parent = nullptr);

    bool doubleTapEnabled() const { return _doubleTapEnabled; }
    void setDoubleTapEnabled(bool enabled);
    bool longPressEnabled() const { return _longPressEnabled; }
    void setLongPressEnabled(bool enabled);
    DragAxis dragAxis() const { return _dragAxis; }
    void setDragAxis(DragAxis axis) { _dragAxis = axis; }

    void press(QPointF position);
    void move(QPointF position);
    void release(QPointF position);
    // The pointer was taken away (another handler grabbed it, the view went).
    void cancel();

Q_SIGNALS:
    void pressed(QPointF position);
    void tapped(QPointF position);
    void doubleTapPressed(QPointF position);
    void doubleTapped(QPointF position);
    void longPressed(QPointF position);
    void longPressReleased(QPointF position);
    void dragStarted(QPointF position);
    // `offset` is the way from the press to `position`.
    void dragUpdated(QPointF position, QPointF offset);
    void dragEnded(QPointF offset);

private:
    enum class Phase {
        Idle,
        Pressed,       // first press, nothing decided yet
        WaitingSecond, // released; a second press may make it a double tap
        SecondPressed, // the second press of a double tap
        LongPressing,
        Dragging,
        Claimed, // moved, but not as a drag anyone listens to
    };

    void longPressTimeout();
    void doubleTapTimeout();
    static bool beyond(QPointF a, QPointF b, qreal distance);

    Phase _phase = Phase::Idle;
    QPointF _pressAt;
    QPointF _lastAt;
    QPointF _firstTapAt;
    TimerSlot _timer;
    bool _doubleTapEnabled = true;
    bool _longPressEnabled = false;
    DragAxis _dragAxis = DragAxis::None;
};
