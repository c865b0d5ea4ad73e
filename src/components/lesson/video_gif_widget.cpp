/*
 * Turns a name into its list of frame paths, kept in a class-wide hash, and plays them through the
 * inherited frame sequence. Nothing loads until componentComplete() sets _started; from then on a
 * new name loads and runs at once. cycleCompleted() waits in _pause and then runs the same frames
 * again.
 */
#include "components/lesson/video_gif_widget.h"

#include <QDebug>

QHash<QString, QStringList> VideoGifWidget::_frameCache;

QStringList VideoGifWidget::framePaths(const QString &name)
{
    return numberedFrames(QStringLiteral("gif"), name, frameCount);
}

void VideoGifWidget::clearCache()
{
    _frameCache.clear();
}

VideoGifWidget::VideoGifWidget(QQuickItem *parent) : FrameSequenceItem(parent)
{
    setDesignSize(216, 90);
}

VideoGifWidget::~VideoGifWidget()
{
    // The hash is shared, so this empties it for other widgets too; their next load builds the
    // paths again.
    if (_started)
        clearCache();
}

bool VideoGifWidget::isPausing() const
{
    return _pause.isActive();
}

void VideoGifWidget::setName(const QString &name)
{
    if (name == _name)
        return;
    _name = name;
    Q_EMIT nameChanged();
    if (!_started)
        return;
    // Otherwise a wait left from the old name would restart the new sequence partway through.
    _pause.cancel();
    _loadFrames(name);
    requestPreloadAfterFrame();
    _initAnimation();
}

void VideoGifWidget::componentComplete()
{
    FrameSequenceItem::componentComplete();
    _started = true;
    _loadFrames(_name);
    _initAnimation();
    requestPreloadAfterFrame();
}

void VideoGifWidget::_loadFrames(const QString &name)
{
    const auto cached = _frameCache.constFind(name);
    if (cached != _frameCache.constEnd()) {
        setFrames(*cached);
        qDebug().noquote() << QStringLiteral("videoGIF loaded frames from cache: ") + name;
        return;
    }
    const QStringList paths = framePaths(name);
    _frameCache.insert(name, paths);
    setFrames(paths);
}

void VideoGifWidget::_initAnimation()
{
    run(0, frameCount - 1, cycleMs);
}

void VideoGifWidget::cycleCompleted()
{
    // The last frame stays on screen meanwhile; the wait dies with the view.
    _pause.start(this, std::chrono::milliseconds(pauseMs), [this] { _initAnimation(); });
}

#include "moc_video_gif_widget.cpp"
