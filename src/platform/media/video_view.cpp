/*
 * Connects a player's libmpv instance to the Qt Quick scene graph. Setters and player signals
 * choose the core and work out the picture's rectangle on the user-interface thread;
 * updatePaintNode() hands both to the VideoNode while the scene is synchronised. News travels the
 * other way through the shared Relay, which posts repaint requests and drawn frames to the view as
 * queued calls. The relay's lock guards its view pointer, and the destructor clears that pointer,
 * so a relay still held by the node then has nothing left to call.
 */
#include "platform/media/video_view.h"

#include "platform/media/media_player.h"
#include "platform/media/mpv_core.h"
#include "platform/media/video_node.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <mpv/client.h>

using VideoGl::VideoNode;

void VideoView::Relay::requestUpdate()
{
    // The destructor takes the same lock, so the view cannot go away between the test and the
    // post. The exchange merges bursts: while one update is queued, further requests post nothing.
    std::lock_guard guard(lock);
    if (view && !updateQueued.exchange(true)) {
        // The view is also the context object, so Qt drops the queued call if the view is
        // destroyed before it runs.
        QMetaObject::invokeMethod(
            view,
            [v = view] {
                // Cleared before update(), so that a request arriving from here on queues a new
                // call instead of being lost.
                v->_relay->updateQueued = false;
                v->update();
            },
            Qt::QueuedConnection);
    }
}

void VideoView::Relay::frameDrawn()
{
    std::lock_guard guard(lock);
    if (view)
        QMetaObject::invokeMethod(
            view, [v = view] { v->frameDrawn(); }, Qt::QueuedConnection);
}

VideoView::VideoView(QQuickItem *parent) : QQuickItem(parent), _relay(std::make_shared<Relay>())
{
    _relay->view = this;
    setFlag(ItemHasContents);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &VideoView::backgroundCheck);
    // Made inside a window already, it is told of no scene change.
    watchWindow(window());
}

VideoView::~VideoView()
{
    std::lock_guard guard(_relay->lock);
    _relay->view = nullptr;
}

QSGNode *VideoView::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<VideoNode *>(old);
    if (!node) {
        if (window()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
            if (!_warnedNotOpenGL)
                qWarning("video view: the scene does not draw with OpenGL; the video is not shown");
            _warnedNotOpenGL = true;
            // With no node returned, the next pass comes through this check again; the flag keeps
            // the warning to one per view.
            return nullptr;
        }
        node = new VideoNode(_relay, window());
    }
    // The user-interface thread is blocked during this call, so the members can be read without a
    // lock. The window size is passed in device pixels: 1280 x 720 at a ratio of 1.5 becomes 1920
    // x 1080.
    node->synchronize(_core, _pictureRect, boundingRect(),
                      window()->size() * window()->effectiveDevicePixelRatio());
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

void VideoView::setCore(std::shared_ptr<MpvCore> core)
{
    if (core == _core)
        return;
    _core = std::move(core);
    update();
}

void VideoView::setPlayer(MediaPlayer *player)
{
    if (player == _player)
        return;
    // Drops the old player's connections to this view, or its later signals would still change the
    // core and the layout.
    if (_player)
        disconnect(_player, nullptr, this, nullptr);
    _player = player;
    if (player) {
        connect(player, &MediaPlayer::videoSizeChanged, this, &VideoView::layoutPicture);
        // A player made a moment ago has no instance yet: the view draws once it has.
        connect(player, &MediaPlayer::readyChanged, this,
                [this] { setCore(_player ? _player->core() : nullptr); });
        connect(player, &MediaPlayer::releasedChanged, this, &VideoView::playerGone);
        connect(player, &QObject::destroyed, this, &VideoView::playerGone);
        setCore(player->core());
    } else {
        setCore(nullptr);
    }
    layoutPicture();
    Q_EMIT playerChanged();
}

void VideoView::setPauseInBackground(bool pause)
{
    if (pause == _pauseInBackground)
        return;
    _pauseInBackground = pause;
    Q_EMIT pauseInBackgroundChanged();
    backgroundCheck();
}

// _player is not reset here: layoutPicture() finds either a released player or a QPointer that
// destruction has already cleared, and empties the rectangle in both cases.
void VideoView::playerGone()
{
    // Let the node free its render context (and with it, maybe, the whole instance).
    setCore(nullptr);
    layoutPicture();
}

void VideoView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    layoutPicture();
}

void VideoView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watchWindow(value.window);
}

void VideoView::watchWindow(QQuickWindow *window)
{
    // Without this, a view moved to another window would go on reacting to the one it left.
    disconnect(_visibilityConnection);
    if (window)
        _visibilityConnection =
            connect(window, &QWindow::visibilityChanged, this, &VideoView::backgroundCheck);
}

void VideoView::layoutPicture()
{
    const QSize video = _player && !_player->isReleased() ? _player->videoSize() : QSize();
    QRectF rect;
    if (video.isValid() && width() > 0 && height() > 0) {
        // The smaller ratio lets the whole picture fit. A 1920 x 1080 video in an 800 x 600 view
        // scales by 0.417 to 800 x 450 and is placed at 0, 75.
        const double scale = std::min(width() / video.width(), height() / video.height());
        const QSizeF fitted(std::round(video.width() * scale), std::round(video.height() * scale));
        rect = QRectF(
            QPointF(std::round((width() - fitted.width()) / 2), std::round((height() - fitted.height()) / 2)),
            fitted);
    }
    // The node is drawn every frame the window draws; a new place shows with the next one.
    update();
    if (rect != _pictureRect) {
        _pictureRect = rect;
        Q_EMIT pictureRectChanged();
    }
}

void VideoView::frameDrawn()
{
    ++_framesDrawn;
    Q_EMIT framesDrawnChanged();
}

void VideoView::backgroundCheck()
{
    if (!_pauseInBackground || !_player)
        return;
    const auto state = QGuiApplication::applicationState();
    // A view outside a window counts as hidden only through the application's state.
    const bool hidden = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended ||
                        (window() && (window()->visibility() == QWindow::Minimized ||
                                      window()->visibility() == QWindow::Hidden));
    if (hidden && _player->isPlaying())
        _player->pause();
}

#include "moc_video_view.cpp"
