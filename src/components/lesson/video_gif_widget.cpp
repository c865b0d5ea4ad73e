#include "components/lesson/video_gif_widget.h"

#include "utils/scheduler.h"

#include <QDebug>

QHash<QString, QStringList> VideoGifWidget::_frameCache;

QStringList VideoGifWidget::framePaths(const QString &name)
{
    QStringList paths;
    for (int i = 1; i <= frameCount; ++i)
        paths.append(QStringLiteral("assets/images/gif/%1%2.png").arg(name).arg(i));
    return paths;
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
    if (_started)
        clearCache();
}

bool VideoGifWidget::isPausing() const
{
    return _pause && _pause->isActive();
}

void VideoGifWidget::setName(const QString &name)
{
    if (name == _name)
        return;
    _name = name;
    Q_EMIT nameChanged();
    if (!_started)
        return;
    cancelPause();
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
    cancelPause();
    _pause = Scheduler::instance().after(this, std::chrono::milliseconds(pauseMs), [this] {
        if (_pause)
            _pause->deleteLater();
        _pause = nullptr;
        _initAnimation();
    });
}

void VideoGifWidget::cancelPause()
{
    if (_pause) {
        _pause->cancel();
        _pause->deleteLater();
    }
    _pause = nullptr;
}
