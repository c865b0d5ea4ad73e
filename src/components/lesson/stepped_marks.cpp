/*
 * Draws small, endlessly moving marks as soft-edged triangles in the scene graph. SteppedMarkItem
 * decides when a mark moves, and FrameStepper gives the motion its time and asks for frames when
 * the window draws none. The subclass's shapesAt() turns that time into shapes, and writeShapes()
 * turns the shapes into vertices. This happens in updatePaintNode() and, while moving, after each
 * synchronisation of the watched window, through the node held in MarkNodeLink. The scheduler's
 * clock times the motion, while a separate monotonic clock measures the gaps between frames.
 */
#include "components/lesson/stepped_marks.h"

#include "utils/scheduler.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <atomic>
#include <cmath>

namespace {

constexpr qint64 markOthersSpan = 120; // ms: frames from elsewhere as recent as this drive the mark
constexpr qint64 markFrameGrace = 50;  // ms without any frame: then the mark asks for one

// Apart from the scheduler's clock, so the gaps between frames are real time whatever the
// scheduler's now() says. Both the UI thread and the render thread call this; the static is
// started once, by whichever comes first.
qint64 markClockMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

qreal inOutSine(qreal t)
{
    return -(std::cos(M_PI * t) - 1) / 2;
}

// The two halves meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
qreal inOutQuad(qreal t)
{
    return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}

// The one segment of a cycle a shape is in: waits `delay`, goes from `from` to `peak` in
// `rise` ms, back to `low` in `rise` ms and waits the rest of the cycle. The first cycle
// starts where the shape was; later ones from `low`.
qreal cycleValue(qint64 elapsed, int cycle, int delay, int rise, qreal from, qreal peak, qreal low,
                 qreal (*ease)(qreal))
{
    if (elapsed < 0)
        return from;
    // Bar 1 (delay 160, rise 320) at 400 ms is 240/320 up its rise, eased to 0.854: from 0.4 it
    // shows 0.912. At 1360 ms u is 400 again, but the rise now starts from 0.3 and shows 0.898.
    const qint64 u = elapsed % cycle;
    const qreal start = elapsed < cycle ? from : low;
    if (u < delay)
        return start;
    if (u < delay + rise)
        return start + (peak - start) * ease(qreal(u - delay) / rise);
    if (u < delay + 2 * rise)
        return peak + (low - peak) * ease(qreal(u - delay - rise) / rise);
    // Ending on `low` joins the next cycle without a jump. That needs delay + 2 * rise to fit in
    // the cycle: the last bar (320 + 640 = 960) and the last dot (400 + 600 = 1000) just do.
    return low;
}

int cornerSegments(qreal radiusPx)
{
    return qBound(3, int(std::ceil(radiusPx)), 16);
}

// Rounded shapes of one colour with an edge half a pixel in and out that fades to nothing,
// as the scene graph's own antialiased rectangles have.
void writeShapes(QSGGeometry *geometry, const SteppedMarkItem::Shapes &shapes, const QColor &color, qreal dpr)
{
    qreal largest = 0;
    for (const auto &shape : shapes)
        largest = qMax(largest, shape.radius);
    // All shapes take the segment count of the largest radius, so each has the same number of
    // vertices and the buffer sizes follow from n alone.
    const int n = cornerSegments(largest * dpr);
    // Each corner has n + 1 points, both ends included, so the straight sides are simply the steps
    // between corners. With n = 10 a ring has 44 points and three shapes take 264 vertices; at the
    // limit of 16 they take 408, far within 16-bit indices.
    const int ring = 4 * (n + 1);
    const int vertices = int(shapes.size()) * 2 * ring;
    const int indices = int(shapes.size()) * ((ring - 2) * 3 + ring * 6);
    // Only a changed count reallocates; the loops below rewrite every vertex and index in either
    // case.
    if (geometry->vertexCount() != vertices || geometry->indexCount() != indices)
        geometry->allocate(vertices, indices);
    auto *v = geometry->vertexDataAsColoredPoint2D();
    quint16 *index = geometry->indexDataAsUShort();
    // Half a device pixel in item units; the lower bound keeps a ratio of 0 from dividing by zero.
    const qreal fringe = 0.5 / qMax<qreal>(dpr, 0.01);
    int base = 0;
    for (const auto &shape : shapes) {
        const QRectF r = shape.rect;
        // A bar can be lower than it is wide, so the radius is held to half the shorter side or
        // the corner centres would cross.
        const qreal radius = qBound<qreal>(0, shape.radius, qMin(r.width(), r.height()) / 2);
        const qreal alpha = qBound<qreal>(0, color.alphaF() * shape.opacity, 1);
        // The material blends premultiplied colours, so each channel is scaled by alpha: 255 at
        // opacity 0.35 becomes 89, with alpha 89.
        const auto channel = [alpha](float c) { return uchar(qRound(c * alpha * 255)); };
        const uchar red = channel(color.redF()), green = channel(color.greenF()),
                    blue = channel(color.blueF()), a = uchar(qRound(alpha * 255));
        // The order must match the angles below: with y pointing down, quarter 0 runs from the
        // right to the bottom, quarter 1 from there to the left, and so on.
        const QPointF centres[4] = {{r.right() - radius, r.bottom() - radius},
                                    {r.left() + radius, r.bottom() - radius},
                                    {r.left() + radius, r.top() + radius},
                                    {r.right() - radius, r.top() + radius}};
        const qreal inner = qMax<qreal>(0, radius - fringe);
        const qreal outer = radius + fringe;
        int k = 0;
        for (int corner = 0; corner < 4; ++corner) {
            for (int s = 0; s <= n; ++s, ++k) {
                const qreal angle = (corner + qreal(s) / n) * M_PI / 2;
                const qreal cx = std::cos(angle), cy = std::sin(angle);
                const QPointF c = centres[corner];
                v[base + k].set(float(c.x() + inner * cx), float(c.y() + inner * cy), red, green, blue, a);
                v[base + ring + k].set(float(c.x() + outer * cx), float(c.y() + outer * cy), 0, 0, 0, 0);
            }
        }
        // A fan from the first inner point fills the inside, which works because the outline is
        // convex.
        for (int j = 1; j + 1 < ring; ++j) {
            *index++ = quint16(base);
            *index++ = quint16(base + j);
            *index++ = quint16(base + j + 1);
        }
        // Two triangles per step join the inner ring to the transparent outer one; the modulo
        // closes the band at the last point.
        for (int j = 0; j < ring; ++j) {
            const int next = (j + 1) % ring;
            *index++ = quint16(base + j);
            *index++ = quint16(base + ring + j);
            *index++ = quint16(base + next);
            *index++ = quint16(base + next);
            *index++ = quint16(base + ring + j);
            *index++ = quint16(base + ring + next);
        }
        base += 2 * ring;
    }
}

} // namespace

// What the frames of the window tell the stepper, on the render thread.
class StepperFrames
{
public:
    // Set on the UI thread in step() and cleared on the render thread, hence atomic.
    std::atomic<bool> ownFrame{false};             // the stepper asked for the next frame itself
    // Far enough back that a stepper starting while the clock is near 0 does not see a recent
    // frame.
    std::atomic<qint64> othersFrameAt{-1'000'000}; // the last frame it did not ask for
    std::atomic<qint64> lastFrameAt{-1'000'000};
};

// The mark's node while it has one; used on the render thread while the UI thread waits.
class MarkNodeLink
{
public:
    // Set by the node's constructor and cleared by its destructor, so it does not dangle when the
    // scene graph deletes the node.
    QSGGeometryNode *node = nullptr;
};

FrameStepper::FrameStepper(QQuickItem *item, std::function<void()> onFrame)
    : _item(item), _onFrame(std::move(onFrame)), _frames(std::make_shared<StepperFrames>())
{}

FrameStepper::~FrameStepper()
{
    // The connection's context is the item, whose QObject part outlives this member, so it would
    // not end by itself before the captured `this` is gone.
    QObject::disconnect(_syncConnection);
}

qint64 FrameStepper::elapsed() const
{
    // A scheduler clock set back gives 0, not a negative value, which would read as standing.
    return _moving ? qMax<qint64>(0, Scheduler::instance().now().toMSecsSinceEpoch() - _startedAt) : -1;
}

void FrameStepper::setMoving(bool moving)
{
    if (moving == _moving)
        return;
    _moving = moving;
    if (moving) {
        _startedAt = Scheduler::instance().now().toMSecsSinceEpoch();
        // Needs _moving already set, as step() returns at once without it.
        step();
    } else {
        _step.cancel();
    }
}

void FrameStepper::step()
{
    if (!_moving)
        return;
    const qint64 at = markClockMs();
    const bool others = at - _frames->othersFrameAt < markOthersSpan;
    // Frames drawn for others show the motion; ask for one only when none has come lately.
    if (!others || at - _frames->lastFrameAt >= markFrameGrace) {
        // Set before update(), so that the frame asked for is counted as the stepper's own and not
        // as one from elsewhere.
        _frames->ownFrame = true;
        _item->update();
    }
    // Runs every 33 ms even while others draw, to notice when they stop. Beside a video with a
    // frame every 40 ms it asks for nothing; once those frames end, it asks again after 50 ms.
    _step.start(_item, std::chrono::milliseconds(1000 / stepHz), [this] { step(); });
}

void FrameStepper::watch(QQuickWindow *window)
{
    QObject::disconnect(_syncConnection);
    if (!window)
        return;
    // On the render thread, the UI thread waiting: nothing of the item changes meanwhile.
    _syncConnection = QObject::connect(
        window, &QQuickWindow::afterSynchronizing, _item, [this] { frameSynchronised(); },
        Qt::DirectConnection);
}

void FrameStepper::frameSynchronised()
{
    StepperFrames &frames = *_frames;
    const qint64 at = markClockMs();
    frames.lastFrameAt = at;
    // Reads and clears the request in one operation, so one request accounts for one frame only.
    if (!frames.ownFrame.exchange(false))
        frames.othersFrameAt = at;
    if (_moving)
        _onFrame();
}

namespace {

class MarkNode : public QSGGeometryNode
{
public:
    explicit MarkNode(std::shared_ptr<MarkNodeLink> link)
        : _geometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedShortType),
          _link(std::move(link))
    {
        _geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        // Geometry and material are members and no ownership flag is set, so the base node does
        // not delete them.
        setGeometry(&_geometry);
        setMaterial(&_material);
        _link->node = this;
    }
    ~MarkNode() override
    {
        // A newer node may already have taken the link; then it must stay.
        if (_link->node == this)
            _link->node = nullptr;
    }

private:
    QSGGeometry _geometry;
    QSGVertexColorMaterial _material;
    std::shared_ptr<MarkNodeLink> _link;
};

} // namespace

// The link is shared because the scene graph may delete the node after the item is gone, and the
// node's destructor still writes to it.
SteppedMarkItem::SteppedMarkItem(QQuickItem *parent)
    : QQuickItem(parent), _link(std::make_shared<MarkNodeLink>()),
      _stepper(this, [this] { frameSynchronised(); })
{
    setFlag(ItemHasContents, true);
}

SteppedMarkItem::~SteppedMarkItem() = default;

void SteppedMarkItem::setColor(const QColor &color)
{
    if (color == _color)
        return;
    _color = color;
    Q_EMIT colorChanged();
    update();
}

void SteppedMarkItem::setRunning(bool running)
{
    if (running == _running)
        return;
    _running = running;
    Q_EMIT runningChanged();
    updateMoving();
}

void SteppedMarkItem::updateMoving()
{
    updateMoving(window());
}

void SteppedMarkItem::updateMoving(QQuickWindow *window)
{
    // As with an animation's running binding, nothing starts before the item is complete.
    const bool moving = _running && isVisible() && window && isComponentComplete();
    if (moving == _stepper.isMoving())
        return;
    if (!moving) {
        // What shows now stays, and is where the motion starts again.
        holdAt(elapsed());
        update();
    }
    // Must follow holdAt(): once the stepper has stopped, elapsed() is -1 and the place in the
    // motion is lost.
    _stepper.setMoving(moving);
}

void SteppedMarkItem::frameSynchronised()
{
    // There is no node before the first paint or while the item has no size.
    if (!_link->node)
        return;
    writeShapes(_link->node->geometry(), shapesAt(elapsed()), _color, window()->effectiveDevicePixelRatio());
    _link->node->markDirty(QSGNode::DirtyGeometry);
}

QSGNode *SteppedMarkItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<MarkNode *>(old);
    // Deleting the node also clears the link, so later frames skip the item until it has a size
    // again.
    if (width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node)
        node = new MarkNode(_link);
    writeShapes(node->geometry(), shapesAt(elapsed()), _color, window()->effectiveDevicePixelRatio());
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

void SteppedMarkItem::componentComplete()
{
    QQuickItem::componentComplete();
    updateMoving();
}

void SteppedMarkItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void SteppedMarkItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // Uses the window that comes with the change; it is null when the item leaves its scene,
        // which disconnects the stepper and stops the motion.
        _stepper.watch(value.window);
        updateMoving(value.window);
    }
    if (change == ItemVisibleHasChanged)
        updateMoving();
}

qreal MarkBars::level(int bar, qint64 elapsed, qreal from)
{
    return cycleValue(elapsed, cycleMs, bar * 160, 320, from, 1.0, 0.3, inOutSine);
}

qreal MarkBars::barLevel(int bar) const
{
    return bar >= 0 && bar < shapeCount ? level(bar, elapsed(), _from[bar]) : 0;
}

SteppedMarkItem::Shapes MarkBars::shapesAt(qint64 elapsed) const
{
    Shapes shapes;
    const qreal w = width(), h = height();
    for (int i = 0; i < shapeCount; ++i) {
        const qreal barHeight = h * level(i, elapsed, _from[i]);
        // Three bars of 5/21 and two gaps of 3/21 fill the width: at 21 wide they start at 0, 8
        // and 16.
        const qreal barWidth = w * 5 / 21;
        shapes[i].rect = QRectF(i * (barWidth + w / 7), h - barHeight, barWidth, barHeight);
        shapes[i].radius = barWidth / 2;
    }
    return shapes;
}

void MarkBars::holdAt(qint64 elapsed)
{
    // Reads the old start and replaces it with the level shown now; at -1 it leaves the value as
    // it is.
    for (int i = 0; i < shapeCount; ++i)
        _from[i] = level(i, elapsed, _from[i]);
}

MarkDots::MarkDots(QQuickItem *parent) : SteppedMarkItem(parent) {}

void MarkDots::setDot(qreal dot)
{
    if (qFuzzyCompare(dot, _dot))
        return;
    _dot = dot;
    Q_EMIT dotChanged();
    update();
}

qreal MarkDots::opacityAt(int index, qint64 elapsed, qreal from)
{
    // Each swell starts from 0.35 whatever the dot showed; before its first one the dot keeps it.
    const qint64 u = elapsed % cycleMs;
    const int delay = index * 200;
    if (elapsed < 0 || (elapsed < cycleMs && u < delay))
        return from;
    // Passing 0.35 as the start makes the first cycle like the later ones. Dot 2 waits 400 ms; at
    // 550 ms it is halfway up and shows 0.675.
    return cycleValue(elapsed, cycleMs, delay, 300, 0.35, 1.0, 0.35, inOutQuad);
}

qreal MarkDots::dotOpacity(int index) const
{
    return index >= 0 && index < shapeCount ? opacityAt(index, elapsed(), _from[index]) : 0;
}

SteppedMarkItem::Shapes MarkDots::shapesAt(qint64 elapsed) const
{
    Shapes shapes;
    const qreal top = (height() - _dot) / 2;
    for (int i = 0; i < shapeCount; ++i) {
        // With a dot of 10 the left edges are at 0, 18 and 36, so the row is 46 wide.
        shapes[i].rect = QRectF(i * _dot * 1.8, top, _dot, _dot);
        shapes[i].radius = _dot / 2;
        shapes[i].opacity = opacityAt(i, elapsed, _from[i]);
    }
    return shapes;
}

void MarkDots::holdAt(qint64 elapsed)
{
    for (int i = 0; i < shapeCount; ++i)
        _from[i] = opacityAt(i, elapsed, _from[i]);
}

#include "moc_stepped_marks.cpp"
