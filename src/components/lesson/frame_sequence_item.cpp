/*
 * Plays a list of pictures by deriving the list position from the scheduler's time. run() starts
 * the clock, tick() moves the position and schedules the next wake, and cycleCompleted() lets the
 * subclass begin another run. Pictures are decoded on first use or by a background preload. The
 * chosen one reaches the screen through updatePaintNode() when the item asks for a frame, or
 * through frameSynchronised() when the window draws for other reasons. Both paths keep _shown up
 * to date and reuse the textures held by the node.
 */
#include "components/lesson/frame_sequence_item.h"

#include "platform/screen_util.h"
#include "utils/scheduler.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

namespace {

// Decodes one frame as the scene graph takes it, so uploading it needs no conversion.
QImage decodeFrame(const QString &path, QString *error = nullptr)
{
    QImageReader reader(QStringLiteral(":/") + path);
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = path + QStringLiteral(": ") + reader.errorString();
        return image;
    }
    return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

constexpr qint64 othersFrameSpan = 120; // ms: frames from elsewhere as recent as this drive us
constexpr qint64 frameGrace = 50;       // ms after a picture was due: then we ask for a frame

qint64 monotonicMs()
{
    // Time counts from the first call, so it starts near 0; othersFrameAt begins far below that,
    // or a foreign frame would seem recent at startup.
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

// Holds the pictures decoded before the first failure; error stays empty if there was none.
struct DecodedBatch
{
    QVector<QImage> images;
    QString error;
};

} // namespace

// Owned jointly by the item and its node, so the node's destructor can still use it after the item
// has gone.
class FrameNodeLink
{
public:
    QSGNode *node = nullptr;                       // the item's node while it has one (render thread)
    std::atomic<bool> ownFrame{false};             // the item asked for the next frame itself
    std::atomic<qint64> othersFrameAt{-1'000'000}; // monotonic ms of the last frame not asked for
    qint64 lastFrameAt = 0;
};

namespace {

// The pictures the scene graph has been given for one frame list, kept for as long as the
// item is drawn.
class FrameNode : public QSGNode
{
public:
    FrameNode(QSGImageNode *image, std::shared_ptr<FrameNodeLink> link) : image(image), link(std::move(link))
    {
        // The image node is switched between the textures in the hash, so it must not delete the
        // one it lets go; the destructor frees them.
        image->setOwnsTexture(false);
        appendChildNode(image);
        this->link->node = this;
    }
    ~FrameNode() override
    {
        // A newer node may have registered itself already, and its entry must stay.
        if (link->node == this)
            link->node = nullptr;
        qDeleteAll(textures);
    }

    QSGImageNode *image;
    std::shared_ptr<FrameNodeLink> link;
    quint64 generation = 0;
    QHash<int, QSGTexture *> textures;
};

// Centres the largest size that keeps the proportions: a 100 x 50 picture in a 182 x 182 box
// becomes 182 x 91 at y = 45.5.
QRectF fitted(const QSizeF &picture, const QSizeF &box)
{
    if (picture.isEmpty() || box.isEmpty())
        return {};
    const QSizeF size = picture.scaled(box, Qt::KeepAspectRatio);
    return QRectF(QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size);
}

} // namespace

FrameSequenceItem::FrameSequenceItem(QQuickItem *parent)
    : QQuickItem(parent), _link(std::make_shared<FrameNodeLink>())
{
    setFlag(ItemHasContents, true);
    connect(&ScreenUtil::instance(), &ScreenUtil::changed, this, &FrameSequenceItem::updateImplicitSize);
}

FrameSequenceItem::~FrameSequenceItem()
{
    if (_preloading)
        qDebug().noquote() << QStringLiteral(
                                  "videoGIF preload error: the view was removed while preloading ") +
                                  _preloadName;
}

qint64 FrameSequenceItem::nowMs() const
{
    return Scheduler::instance().now().toMSecsSinceEpoch();
}

QString FrameSequenceItem::currentFrame() const
{
    return _position >= 0 && _position < _frames.size() ? _frames.at(_position) : QString();
}

QStringList FrameSequenceItem::numberedFrames(const QString &folder, const QString &name, int count)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths.append(QStringLiteral("assets/images/%1/%2%3.png").arg(folder, name).arg(i));
    return paths;
}

void FrameSequenceItem::setDesignSize(qreal width, qreal height)
{
    _designSize = QSizeF(width, height);
    updateImplicitSize();
}

void FrameSequenceItem::updateImplicitSize()
{
    const ScreenUtil &screen = ScreenUtil::instance();
    setImplicitSize(screen.w(_designSize.width()), screen.w(_designSize.height()));
}

void FrameSequenceItem::setFrames(const QStringList &frames)
{
    // Makes a preload still under way drop its results, whose indices belong to the old list.
    ++_preloadRun;
    _preloading = false;
    const bool changed = frames != _frames;
    _frames = frames;
    _pictures = QVector<Frame>(frames.size());
    ++_generation;
    _shown = -1;
    if (_isPreloaded) {
        _isPreloaded = false;
        Q_EMIT preloadedChanged();
    }
    if (changed)
        Q_EMIT framesChanged();
    update();
}

const QImage &FrameSequenceItem::picture(int position)
{
    static const QImage none;
    if (position < 0 || position >= _pictures.size())
        return none;
    Frame &frame = _pictures[position];
    if (!frame.tried) {
        // Set even if decoding fails, so a missing file is read only once per frame list.
        frame.tried = true;
        frame.image = decodeFrame(_frames.at(position));
    }
    return frame.image;
}

int FrameSequenceItem::positionAt(qint64 elapsed) const
{
    const double t = qBound(0.0, double(elapsed) / _duration, 1.0);
    // From 0 to 100 over 4080 ms, 1000 ms gives 24.51, so position 25.
    return int(std::lround(_begin + (_end - _begin) * t));
}

void FrameSequenceItem::setPosition(int position)
{
    if (position != _position) {
        _position = position;
        Q_EMIT positionChanged();
    }
    // Needed for an unchanged position too, since a new frame list resets _shown.
    if (isVisible())
        showPosition();
}

void FrameSequenceItem::showPosition()
{
    // A position outside the list shows the first frame.
    const int shown = _position >= 0 && _position < _frames.size() ? _position : 0;
    // picture() decodes here on the UI thread, so frameSynchronised() finds the picture ready even
    // when this method asks for no frame.
    if (shown == _shown || picture(shown).isNull())
        return;
    // Positions may change every 40 ms, sooner than the 50 ms grace, so a pending timer is left
    // alone; restarting it each time would keep it from firing.
    if (othersDrawFrames()) {
        // A frame drawn anyway will show it; ask for one only if none comes soon.
        if (!_frameDue.isActive())
            _frameDue.start(this, std::chrono::milliseconds(frameGrace), [this] {
                const int due = _position >= 0 && _position < _frames.size() ? _position : 0;
                if (due != _shown && !picture(due).isNull()) {
                    _shown = due;
                    askForFrame();
                }
            });
        return;
    }
    _shown = shown;
    askForFrame();
}

void FrameSequenceItem::askForFrame()
{
    // Marks the coming frame as the item's own; otherwise frameSynchronised() would count it as
    // drawn for others.
    _link->ownFrame = true;
    update();
}

bool FrameSequenceItem::othersDrawFrames() const
{
    return monotonicMs() - _link->othersFrameAt < othersFrameSpan;
}

void FrameSequenceItem::watchWindow(QQuickWindow *window)
{
    disconnect(_syncConnection);
    if (!window)
        return;
    // On the render thread, the UI thread waiting: nothing of the item changes meanwhile.
    _syncConnection = connect(
        window, &QQuickWindow::afterSynchronizing, this, [this] { frameSynchronised(); },
        Qt::DirectConnection);
}

void FrameSequenceItem::frameSynchronised()
{
    FrameNodeLink &link = *_link;
    const qint64 at = monotonicMs();
    const qint64 gap = at - link.lastFrameAt;
    link.lastFrameAt = at;
    // The exchange also clears the flag, so one request accounts for one frame.
    if (!link.ownFrame.exchange(false))
        link.othersFrameAt = at;
    if (!link.node || !_running || !isVisible() || _frames.isEmpty())
        return;
    // Frames drawn for others: show the picture due nearest this frame, half a frame ahead.
    const qint64 lead = std::clamp<qint64>(gap / 2, 0, 25);
    // With frames 16 ms apart the lead is 8 ms, so a position due within 8 ms is shown now; after
    // a long gap the lead stops at 25 ms.
    const int position = positionAt(nowMs() + lead - _startedAt);
    const int shown = position >= 0 && position < _frames.size() ? position : 0;
    if (shown == _shown || shown >= _pictures.size() || _pictures.at(shown).image.isNull())
        return; // an undecoded picture waits for the UI thread
    // Only _shown moves here; _position and its signal are left to tick() on the UI thread.
    _shown = shown;
    syncFrame(link);
}

void FrameSequenceItem::syncFrame(FrameNodeLink &link)
{
    auto *node = static_cast<FrameNode *>(link.node);
    const QImage &image = _pictures.at(_shown).image;
    // A reference into the hash: a texture created below is stored and serves later cycles as
    // well.
    QSGTexture *&texture = node->textures[_shown];
    if (!texture)
        texture = window()->createTextureFromImage(image);
    node->image->setTexture(texture);
    node->image->setRect(fitted(image.size(), size()));
}

void FrameSequenceItem::run(int begin, int end, int durationMs)
{
    _begin = begin;
    // A begin beyond the end becomes a run that stays on one position.
    _end = qMax(begin, end);
    // At least 1, because positionAt() divides by it.
    _duration = qMax(1, durationMs);
    _startedAt = nowMs();
    if (!_running) {
        _running = true;
        Q_EMIT runningChanged();
    }
    setPosition(begin);
    scheduleTick();
}

// Leaves the position where it is and does not call cycleCompleted().
void FrameSequenceItem::stop()
{
    _tick.cancel();
    if (_running) {
        _running = false;
        Q_EMIT runningChanged();
    }
}

void FrameSequenceItem::scheduleTick()
{
    _tick.cancel();
    // Hidden, the clock sleeps; it catches up when the item shows again.
    if (!isVisible())
        return;
    // Wake when the position next changes: position p turns into p + 1 once the tween passes
    // p + 0.5; or at the end of the run.
    const qint64 elapsed = nowMs() - _startedAt;
    qint64 due = _duration;
    const int span = _end - _begin;
    if (span > 0) {
        const int p = positionAt(elapsed);
        // The last position is reached before the run ends (at 4060 of 4080 ms for 0 to 100), so
        // from there the wake is set for the full duration.
        if (p < _end) {
            // For p = 0 in a run from 0 to 100 over 4080 ms this is 20.4, rounded up to 21 ms. The
            // loop below corrects rounding that would wake the clock while the position is still
            // p.
            due = qint64(std::ceil((p + 0.5 - _begin) * _duration / span));
            while (due < _duration && positionAt(due) <= p)
                ++due;
            due = qMin<qint64>(due, _duration);
        }
    }
    _tick.start(this, std::chrono::milliseconds(qMax<qint64>(0, due - elapsed)), [this] { tick(); });
}

void FrameSequenceItem::tick()
{
    // The position follows the elapsed time, so a late wake skips pictures and does not lengthen
    // the run.
    const qint64 elapsed = nowMs() - _startedAt;
    if (elapsed < _duration) {
        setPosition(positionAt(elapsed));
        scheduleTick();
        return;
    }
    setPosition(_end);
    // Cleared before cycleCompleted(), which may call run(); clearing it afterwards would mark the
    // new run as stopped.
    _running = false;
    Q_EMIT runningChanged();
    cycleCompleted();
}

void FrameSequenceItem::preloadImages(const QString &name, int batch)
{
    if (_isPreloaded || _frames.isEmpty())
        return;
    // Means that preloading has begun, not that it has finished; it blocks a second preload of the
    // same list.
    _isPreloaded = true;
    Q_EMIT preloadedChanged();
    qDebug().noquote() << QStringLiteral("videoGIF start preloading: ") + name;
    _preloading = true;
    _preloadName = name;
    preloadBatch(++_preloadRun, name, 0, batch > 0 ? batch : int(_frames.size()));
}

void FrameSequenceItem::preloadBatch(quint64 run, const QString &name, int from, int batch)
{
    const QStringList paths = _frames.mid(from, batch);
    auto *watcher = new QFutureWatcher<DecodedBatch>(this);
    connect(watcher, &QFutureWatcher<DecodedBatch>::finished, this, [=, this] {
        watcher->deleteLater();
        if (run != _preloadRun)
            return; // another frame list has come meanwhile
        const DecodedBatch done = watcher->result();
        for (int i = 0; i < done.images.size(); ++i) {
            Frame &frame = _pictures[from + i];
            // A picture already decoded on demand is kept.
            if (!frame.tried) {
                frame.tried = true;
                frame.image = done.images.at(i);
            }
        }
        // The pictures before the failed one are stored by now; the later ones are decoded when
        // first shown.
        if (!done.error.isEmpty()) {
            _preloading = false;
            qDebug().noquote() << QStringLiteral("videoGIF preload error: ") + done.error;
            return;
        }
        const int next = from + int(done.images.size());
        if (next >= _frames.size()) {
            _preloading = false;
            qDebug().noquote() << QStringLiteral("videoGIF finished preloading: ") + name;
            return;
        }
        _preloadPause.start(this, std::chrono::milliseconds(1), [=, this] {
            if (run == _preloadRun)
                preloadBatch(run, name, next, batch);
        });
    });
    // Set after the connection above, so a task that ends at once is still noticed. The task works
    // on its own copy of the paths and touches nothing of the item.
    watcher->setFuture(QtConcurrent::run([paths] {
        DecodedBatch out;
        for (const QString &path : paths) {
            QImage image = decodeFrame(path, &out.error);
            if (image.isNull())
                break;
            out.images.append(std::move(image));
        }
        return out;
    }));
}

QSGNode *FrameSequenceItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (_preloadAfterFrame) {
        _preloadAfterFrame = false;
        // This can run on the render thread, so the call is queued to the item's own thread.
        QMetaObject::invokeMethod(
            this, [this] { preloadAfterFrame(); }, Qt::QueuedConnection);
    }
    auto *node = static_cast<FrameNode *>(old);
    const QImage *image = _shown >= 0 && _shown < _pictures.size() ? &_pictures.at(_shown).image : nullptr;
    if (!image || image->isNull() || width() <= 0 || height() <= 0) {
        // The node's destructor also clears the link, so frameSynchronised() finds no node to draw
        // into.
        delete node;
        return nullptr;
    }
    if (!node)
        node = new FrameNode(window()->createImageNode(), _link);
    // Keeps the old list's textures alive until the image node, which still points to one of them,
    // has its new texture.
    QHash<int, QSGTexture *> stale;
    if (node->generation != _generation) {
        stale.swap(node->textures);
        node->generation = _generation;
    }
    QSGTexture *&texture = node->textures[_shown];
    if (!texture)
        texture = window()->createTextureFromImage(*image);
    node->image->setTexture(texture);
    node->image->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    node->image->setRect(fitted(image->size(), size()));
    qDeleteAll(stale);
    return node;
}

void FrameSequenceItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void FrameSequenceItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watchWindow(value.window);
    if (change != ItemVisibleHasChanged || !_running)
        return;
    if (value.boolValue) {
        // Catches up with the time spent hidden. However long that was, at most one cycle end is
        // reported, since the next run starts from now.
        tick();
        showPosition();
    } else {
        scheduleTick(); // cancels the one pending
    }
}

#include "moc_frame_sequence_item.cpp"
