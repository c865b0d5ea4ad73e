#pragma once

#include "components/lesson/timer_slot.h"

#include <QColor>
#include <QQuickItem>
#include <QRectF>
#include <QVector>
#include <array>
#include <memory>

class MarkNodeLink;

// Small marks that move without end (the playing bars, the answering dots), drawn as rounded
// shapes of one colour. The motion is a function of the time since the mark started, on the
// scheduler's clock, so it looks the same however often it is drawn.
//
// While something else has the window draw frames anyway (a playing video), the mark asks for
// no frame of its own: each frame the window draws shows the mark as it is at that frame's time,
// set on the scene graph when the frame is synchronised. Only when no frame has come for a
// while does the mark ask for one. With nothing else drawing it steps at `stepHz`. Hidden or
// stopped, it asks for nothing and keeps what it showed last.
class SteppedMarkItem : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
public:
    static constexpr int stepHz = 30;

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
    bool isMoving() const { return _moving; }
    // Milliseconds of motion since the mark last started; -1 while it stands.
    qint64 elapsed() const;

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
    void step();
    void frameSynchronised();
    void watchWindow(QQuickWindow *window);
    qint64 nowMs() const;

    QColor _color = QColor(0x1E, 0xF9, 0xFF);
    bool _running = true;
    bool _moving = false;
    qint64 _startedAt = 0;
    qint64 _stoppedElapsed = 0;
    TimerSlot _step;
    std::shared_ptr<MarkNodeLink> _link;
    QMetaObject::Connection _syncConnection;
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
