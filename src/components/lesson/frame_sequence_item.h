#pragma once

#include "components/lesson/timer_slot.h"

#include <QImage>
#include <QQuickItem>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <memory>

class FrameNodeLink;

// Shows numbered pictures of the application's assets one after another: the common part
// of the two frame animations. It holds the list of frame paths ("assets/images/..."), the
// decoded pictures, and a clock that runs the list position from `begin` to `end` over a
// duration on the scheduler's time (position = begin + (end - begin) * t to the nearest
// integer, t from 0 to 1). The clock wakes only when the shown position changes, and the
// item is redrawn only then; while the item is hidden the clock sleeps and nothing is
// decoded. A frame that has no picture (a missing file) leaves the one before it on screen;
// a picture not yet preloaded is decoded when it is first shown, so the sequence never shows
// a gap.
//
// While something else has the window draw frames anyway (a playing video), the item asks for
// no frame of its own: each frame the window draws shows the picture due nearest that frame's
// time, set on the scene graph when the frame is synchronised. Only when no frame has come
// shortly after a picture was due does the item ask for one itself.
class FrameSequenceItem : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QStringList frames READ frames NOTIFY framesChanged)
    // The list position shown.
    Q_PROPERTY(int position READ position NOTIFY positionChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(bool preloaded READ isPreloaded NOTIFY preloadedChanged)
public:
    explicit FrameSequenceItem(QQuickItem *parent = nullptr);
    ~FrameSequenceItem() override;

    QStringList frames() const { return _frames; }
    int position() const { return _position; }
    bool isRunning() const { return _running; }
    bool isPreloaded() const { return _isPreloaded; }
    // The path of the frame shown, or empty while there are none.
    QString currentFrame() const;

    // Hands every frame to the picture store ahead of use: in a separate task, `batch`
    // frames at a time (0: all at once) with 1 ms between batches. Nothing while preloaded
    // or without frames. `name` is the one the diagnostic lines give.
    void preloadImages(const QString &name, int batch);

Q_SIGNALS:
    void framesChanged();
    void positionChanged();
    void runningChanged();
    void preloadedChanged();

protected:
    // Replaces the frame list; the pictures of the old one are dropped and preloading is due
    // again.
    void setFrames(const QStringList &frames);
    // Resets the clock to `begin` and runs it forward to `end` over `durationMs`.
    void run(int begin, int end, int durationMs);
    void stop();
    // The clock has reached `end`.
    virtual void cycleCompleted() = 0;
    // Preloading is asked for after the next frame drawn.
    virtual void preloadAfterFrame() = 0;
    void requestPreloadAfterFrame()
    {
        _preloadAfterFrame = true;
        update();
    }
    // Size in design units of the width-scaled screen.
    void setDesignSize(qreal width, qreal height);
    // "assets/images/<folder>/<name>1.png" to "...<name><count>.png".
    static QStringList numberedFrames(const QString &folder, const QString &name, int count);

    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

    qint64 nowMs() const;

private:
    struct Frame
    {
        QImage image;
        bool tried = false;
    };
    void tick();
    void scheduleTick();
    void setPosition(int position);
    void showPosition();
    int positionAt(qint64 elapsed) const;
    const QImage &picture(int position);
    void preloadBatch(quint64 run, const QString &name, int from, int batch);
    void updateImplicitSize();
    void askForFrame();
    bool othersDrawFrames() const;
    void frameSynchronised();
    void watchWindow(QQuickWindow *window);
    void syncFrame(FrameNodeLink &link);

    QStringList _frames;
    QVector<Frame> _pictures;
    quint64 _generation = 0; // changes with the frame list; the drawn textures follow it
    int _position = 0;
    int _shown = -1; // the position whose picture the scene graph has
    bool _running = false;
    int _begin = 0;
    int _end = 0;
    int _duration = 1;
    qint64 _startedAt = 0;
    TimerSlot _tick;
    bool _isPreloaded = false;
    bool _preloadAfterFrame = false;
    quint64 _preloadRun = 0; // a newer frame list or a later view ends an older preload
    bool _preloading = false;
    TimerSlot _preloadPause;
    QString _preloadName;
    QSizeF _designSize;
    // What the scene graph's node and the frames of the window share; read on the render
    // thread while the UI thread waits for the frame's synchronisation.
    std::shared_ptr<FrameNodeLink> _link;
    QMetaObject::Connection _syncConnection;
    TimerSlot _frameDue;
};
