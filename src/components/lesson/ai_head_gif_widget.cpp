/*
 * Turns a request of name, count and repeat into a list of frame paths and keeps the base class's
 * clock cycling over it. The setters and the status all go through configure(), which only stores
 * the request until componentComplete() starts playback; later it either restarts or just adopts a
 * new repeat. _config is what was last asked for, _currentRequest what is playing. The paths sit
 * in a static cache shared by the instances.
 */
#include "components/lesson/ai_head_gif_widget.h"

#include <QDebug>

QHash<QString, QStringList> AiHeadGifWidget::_frameCache;

AiHeadGifWidget::Request AiHeadGifWidget::forStatus(int status)
{
    switch (status) {
    case 1:
        return {QStringLiteral("ai_teacher_head_loading"), 102, 0};
    case 2:
        // Count 102 gives 101 frames, positions 0 to 100; after the first cycle, positions 5 to
        // 100 loop.
        return {QStringLiteral("ai_teacher_head_noaction"), 102, 5};
    case 3:
        return {QStringLiteral("ai_teacher_head_click"), 53, 0};
    default:
        return {QStringLiteral("ai_teacher_head"), 102, 0};
    }
}

QStringList AiHeadGifWidget::framePaths(const QString &name, int count)
{
    return numberedFrames(QStringLiteral("ai"), name, count - 1);
}

void AiHeadGifWidget::clearCache()
{
    _frameCache.clear();
}

AiHeadGifWidget::AiHeadGifWidget(QQuickItem *parent) : FrameSequenceItem(parent)
{
    setDesignSize(182, 182);
    _config = forStatus(0);
}

AiHeadGifWidget::~AiHeadGifWidget()
{
    if (_started)
        clearCache();
}

void AiHeadGifWidget::setName(const QString &name)
{
    configure({name, _config.count, _config.repeat});
}
void AiHeadGifWidget::setCount(int count)
{
    configure({_config.name, count, _config.repeat});
}
void AiHeadGifWidget::setRepeat(int repeat)
{
    configure({_config.name, _config.count, repeat});
}

void AiHeadGifWidget::setStatus(int status)
{
    if (status != _status) {
        _status = status;
        Q_EMIT statusChanged();
    }
    // Also runs for an unchanged status, which brings its sequence back after name, count or
    // repeat was set directly.
    configure(forStatus(status));
}

void AiHeadGifWidget::configure(const Request &request)
{
    if (request == _config)
        return;
    const Request old = _config;
    _config = request;
    Q_EMIT configChanged();
    if (!_started)
        return;
    qDebug().noquote()
        << QStringLiteral("AiHeadGifWidget didUpdateWidget: %1 -> %2").arg(old.name, request.name);
    if (request.name == _currentRequest.name && request.count == _currentRequest.count) {
        _currentRequest = request; // its repeat applies from the next cycle on
        return;
    }
    // Another sequence: as a view of its own would, it starts from its first frame.
    clearCache();
    // A count of 1 or less gives an empty list, for which start() begins no run, so the old clock
    // must be stopped here.
    stop();
    start();
}

void AiHeadGifWidget::componentComplete()
{
    FrameSequenceItem::componentComplete();
    qDebug().noquote() << QStringLiteral("AiHeadGifWidget initState name: %1, count: %2, repeat: %3")
                              .arg(_config.name)
                              .arg(_config.count)
                              .arg(_config.repeat);
    _started = true;
    start();
}

void AiHeadGifWidget::start()
{
    // Set first, since the two steps below read the count from it.
    _currentRequest = _config;
    _loadFrames(_config.name);
    _initAnimation();
    requestPreloadAfterFrame();
}

void AiHeadGifWidget::_loadFrames(const QString &name)
{
    const int wanted = qMax(0, _currentRequest.count - 1);
    const auto cached = _frameCache.constFind(name);
    // The key is the name alone, so the size check rejects a list cached for another count.
    if (cached != _frameCache.constEnd() && cached->size() == wanted) {
        setFrames(*cached);
        qDebug().noquote() << QStringLiteral("Loaded frames from cache for: ") + name;
        return;
    }
    const QStringList paths = framePaths(name, _currentRequest.count);
    _frameCache.insert(name, paths);
    setFrames(paths);
    qDebug().noquote()
        << QStringLiteral("Generated and cached frames for: %1, count: %2").arg(name).arg(paths.size());
}

void AiHeadGifWidget::_initAnimation()
{
    if (!frames().isEmpty())
        run(0, int(frames().size()) - 1, _currentRequest.count * frameMs);
}

void AiHeadGifWidget::cycleCompleted()
{
    const int last = int(frames().size()) - 1;
    // The shorter range is spread over the same time: with count 102, positions 5 to 100 also take
    // 4080 ms.
    if (_currentRequest.repeat > 0)
        run(_currentRequest.repeat, last, _currentRequest.count * frameMs);
    else
        run(0, last, _currentRequest.count * frameMs);
}

#include "moc_ai_head_gif_widget.cpp"
