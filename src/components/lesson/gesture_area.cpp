/*
 * Feeds left-button mouse events to a gesture recogniser and passes its results on as the item's
 * own signals. A press sets _pressed and starts the recogniser; a release ends it normally. If the
 * grab is lost, or the item is hidden, disabled or taken out of its window during a press, the
 * recogniser is cancelled instead.
 */
#include "components/lesson/gesture_area.h"

#include <QMouseEvent>

GestureArea::GestureArea(QQuickItem *parent) : QQuickItem(parent)
{
    // Presses of other buttons are not taken and go on to the items below.
    setAcceptedMouseButtons(Qt::LeftButton);
    connect(&_recognizer, &GestureRecognizer::pressed, this, &GestureArea::pressedAt);
    connect(&_recognizer, &GestureRecognizer::tapped, this, &GestureArea::tapped);
    connect(&_recognizer, &GestureRecognizer::doubleTapPressed, this, &GestureArea::doubleTapPressed);
    connect(&_recognizer, &GestureRecognizer::doubleTapped, this, &GestureArea::doubleTapped);
    connect(&_recognizer, &GestureRecognizer::longPressed, this, &GestureArea::longPressed);
    connect(&_recognizer, &GestureRecognizer::longPressReleased, this, &GestureArea::longPressReleased);
    connect(&_recognizer, &GestureRecognizer::dragStarted, this, &GestureArea::dragStarted);
    connect(&_recognizer, &GestureRecognizer::dragUpdated, this, &GestureArea::dragUpdated);
    connect(&_recognizer, &GestureRecognizer::dragEnded, this, &GestureArea::dragEnded);
}

void GestureArea::setDoubleTapEnabled(bool enabled)
{
    if (enabled == doubleTapEnabled())
        return;
    _recognizer.setDoubleTapEnabled(enabled);
    Q_EMIT enabledGesturesChanged();
}

void GestureArea::setLongPressEnabled(bool enabled)
{
    if (enabled == longPressEnabled())
        return;
    _recognizer.setLongPressEnabled(enabled);
    Q_EMIT enabledGesturesChanged();
}

void GestureArea::setDragAxis(DragAxis axis)
{
    if (axis == _dragAxis)
        return;
    _dragAxis = axis;
    // A value other than AnyDrag or HorizontalDrag maps to None.
    _recognizer.setDragAxis(axis == AnyDrag          ? GestureRecognizer::DragAxis::Both
                            : axis == HorizontalDrag ? GestureRecognizer::DragAxis::Horizontal
                                                     : GestureRecognizer::DragAxis::None);
    Q_EMIT enabledGesturesChanged();
}

void GestureArea::setPressed(bool pressed)
{
    if (pressed == _pressed)
        return;
    _pressed = pressed;
    Q_EMIT pressedChanged();
}

void GestureArea::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes this item the mouse grabber, so the moves and the release arrive
    // here even outside its bounds.
    event->accept();
    // Set before the recogniser runs, so handlers of its signals already see the new pressed
    // state.
    setPressed(true);
    _recognizer.press(event->position());
}

void GestureArea::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    _recognizer.move(event->position());
}

void GestureArea::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Cleared first, so an ungrab that comes with or after the release does not cancel the
    // gesture.
    setPressed(false);
    _recognizer.release(event->position());
}

// The second press has been seen already; the double click must not reach what lies below.
void GestureArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void GestureArea::mouseUngrabEvent()
{
    // Without a press there is nothing to cancel; itemChange() relies on this when it calls here
    // for an idle area.
    if (!_pressed)
        return;
    setPressed(false);
    _recognizer.cancel();
}

void GestureArea::itemChange(ItemChange change, const ItemChangeData &value)
{
    // A press the area can no longer see the end of is given up.
    if ((change == ItemVisibleHasChanged && !value.boolValue) ||
        (change == ItemEnabledHasChanged && !value.boolValue) || (change == ItemSceneChange && !value.window))
        mouseUngrabEvent();
    QQuickItem::itemChange(change, value);
}

#include "moc_gesture_area.cpp"
