#pragma once

#include "components/lesson/gesture_recognizer.h"

#include <QQuickItem>

// Hands the presses, moves and releases of the left mouse button (and of a touch, as Qt Quick
// turns it into one) to a GestureRecognizer and passes its gestures on. Only the gestures a
// view enables are told apart: without double taps a tap comes at the release, without long
// presses a held press is still a tap.
class GestureArea : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        bool doubleTapEnabled READ doubleTapEnabled WRITE setDoubleTapEnabled NOTIFY enabledGesturesChanged)
    Q_PROPERTY(
        bool longPressEnabled READ longPressEnabled WRITE setLongPressEnabled NOTIFY enabledGesturesChanged)
    Q_PROPERTY(DragAxis dragAxis READ dragAxis WRITE setDragAxis NOTIFY enabledGesturesChanged)
    Q_PROPERTY(bool pressed READ isPressed NOTIFY pressedChanged)
public:
    enum DragAxis { NoDrag, HorizontalDrag, AnyDrag };
    Q_ENUM(DragAxis)

    explicit GestureArea(QQuickItem *parent = nullptr);

    bool doubleTapEnabled() const { return _recognizer.doubleTapEnabled(); }
    void setDoubleTapEnabled(bool enabled);
    bool longPressEnabled() const { return _recognizer.longPressEnabled(); }
    void setLongPressEnabled(bool enabled);
    DragAxis dragAxis() const { return _dragAxis; }
    void setDragAxis(DragAxis axis);
    bool isPressed() const { return _pressed; }

    GestureRecognizer &recognizer() { return _recognizer; }

Q_SIGNALS:
    void enabledGesturesChanged();
    void pressedChanged();
    void pressedAt(QPointF position);
    void tapped(QPointF position);
    void doubleTapPressed(QPointF position);
    void doubleTapped(QPointF position);
    void longPressed(QPointF position);
    void longPressReleased(QPointF position);
    void dragStarted(QPointF position);
    void dragUpdated(QPointF position, QPointF offset);
    void dragEnded(QPointF offset);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void setPressed(bool pressed);

    GestureRecognizer _recognizer;
    DragAxis _dragAxis = NoDrag;
    bool _pressed = false;
};
