#pragma once

#include "components/lesson/timer_slot.h"

#include <QColor>
#include <QQuickItem>
#include <QRectF>
#include <QVector>
#include <array>
#include <functional>
#include <memory>

class MarkNodeLink;
class StepperFrames;

// The clock of an item that moves without end, stepped on the frames the window draws anyway.
// While something else has the window draw frames (a playing video), it asks for no frame of
// its own: on each frame the window draws, `onFrame` is called when the frame is synchronised
// (on the render thread, the UI thread waiting), to set the scene graph to the motion at that
// frame's time. Only when no frame has come for a while does it ask for one. With nothing else
// drawing it steps at `stepHz`. Stopped, it asks for nothing.
class FrameStepper
{
public:
    static constexpr int stepHz = 30;

    FrameStepper(QQuickItem *item, std::function<void()> onFrame);
    ~FrameStepper();
    FrameStepper(const FrameStepper &) = delete;
    FrameStepper &operator=(const FrameStepper &) = delete;

    // The window whose frames drive the motion (none: watches nothing).
    void watch(QQuickWindow *window);
    // Starts the motion from 0 ms, or stops it.
    void setMoving(bool moving);
    bool isMoving() const { return _moving; }
    // Milliseconds of motion on the scheduler's clock since it last started; -1 while stopped.
    qint64 elapsed() const;

private:
    void step();
    void frameSynchronised();

    QQuickItem *_item;
    std::function<void()> _onFrame;
    bool _moving = false;
    qint64 _startedAt = 0;
    TimerSlot _step;
    std::shared_ptr<StepperFrames> _frames;
    QMetaObject::Connection _syncConnection;
};

// Small marks that move without end (the playing bars, the answering dots), drawn as rounded
// shapes of one colour. The motion is a function of the time since the mark started, on the
// scheduler's clock, so it looks the same however often it is drawn; a `FrameStepper` draws
// it. Hidden or stopped, the mark asks for nothing and keeps what it showed last.
class SteppedMarkItem : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
public:
    struct Shape
    {
        QRectF rect;
        qreal radius = 0;
        qreal opacity = 1;
    };
    static constexpr int shapeCount = 3;
    using Shapes = std::array<Shape, shapeCount>;

    explicit SteppedMarkItem(QQuickItem *parent = nullptr);
    ~SteppedMarkItem() override;

    QColor color() const { return _color; }
    void setColor(const QColor &color);
    bool isRunning() const { return _running; }
    void setRunning(bool running);
    // Moving now: running, shown and in a window.
    bool isMoving() const { return _stepper.isMoving(); }
    // Milliseconds of motion since the mark last started; -1 while it stands.
    qint64 elapsed() const { return _stepper.elapsed(); }

Q_SIGNALS:
    void colorChanged();
    void runningChanged();

protected:
    // The shapes at `elapsed` ms of motion (-1: standing), in item coordinates.
    virtual Shapes shapesAt(qint64 elapsed) const = 0;
    // The motion stops at `elapsed`: what it shows then is where it goes on from next time.
    virtual void holdAt(qint64 elapsed) = 0;

    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void updateMoving();
    void updateMoving(QQuickWindow *window);
    void frameSynchronised();

    QColor _color = QColor(0x1E, 0xF9, 0xFF);
    bool _running = true;
    std::shared_ptr<MarkNodeLink> _link;
    FrameStepper _stepper;
};

// The "now playing" mark: three bars, 5/21 of the width each with 1/7 between them, standing
// on the bottom and rising and falling out of step. Each bar waits 160 ms times its number,
// rises to the full height in 320 ms, falls to 0.3 of it in 320 ms and waits the rest of the
// 960 ms cycle (easing in and out on a sine). It starts from 0.4 of the height.
class MarkBars : public SteppedMarkItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr int cycleMs = 960;
    explicit MarkBars(QQuickItem *parent = nullptr) : SteppedMarkItem(parent) {}
    // The height of bar `bar` over the mark's height after `elapsed` ms of motion that started
    // from `from` (-1 ms: standing at `from`).
    static qreal level(int bar, qint64 elapsed, qreal from);
    Q_INVOKABLE qreal barLevel(int bar) const;

protected:
    Shapes shapesAt(qint64 elapsed) const override;
    void holdAt(qint64 elapsed) override;

private:
    std::array<qreal, shapeCount> _from{0.4, 0.4, 0.4};
};

// The "still writing" mark: three dots of `dot` with 0.8 `dot` between them, centred in a row
// twice `dot` high, swelling one after the other. Each dot waits 200 ms times its number,
// brightens from 0.35 to full in 300 ms, fades back to 0.35 in 300 ms and waits the rest of the
// 1000 ms cycle (easing in and out on a square).
class MarkDots : public SteppedMarkItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal dot READ dot WRITE setDot NOTIFY dotChanged)
public:
    static constexpr int cycleMs = 1000;
    explicit MarkDots(QQuickItem *parent = nullptr);
    qreal dot() const { return _dot; }
    void setDot(qreal dot);
    static qreal opacityAt(int index, qint64 elapsed, qreal from);
    Q_INVOKABLE qreal dotOpacity(int index) const;

Q_SIGNALS:
    void dotChanged();

protected:
    Shapes shapesAt(qint64 elapsed) const override;
    void holdAt(qint64 elapsed) override;

private:
    qreal _dot = 10;
    std::array<qreal, shapeCount> _from{1, 1, 1};
};
