#include "platform/media/video_view.h"

#include "platform/media/media_player.h"
#include "platform/media/mpv_core.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <mpv/client.h>
#include <mpv/render_gl.h>

namespace {

void *procAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
}

// Lives on the render thread; owns the render context and a reference to the instance, so the
// render context is always freed first.
class MpvRenderer : public QQuickFramebufferObject::Renderer
{
public:
    explicit MpvRenderer(std::shared_ptr<VideoSurface::Relay> relay) : _relay(std::move(relay)) {}
    ~MpvRenderer() override { detach(); }

    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *surface = static_cast<VideoSurface *>(item);
        _wanted = surface->core();
        _showPicture = surface->hasPicture();
    }

    void render() override
    {
        if (_wanted != _core) {
            detach();
            attach(_wanted);
        }
        QOpenGLFramebufferObject *fbo = framebufferObject();
        if (_context) {
            // Render whenever asked, also before the picture is placed: mpv waits for it.
            const uint64_t flags = mpv_render_context_update(_context);
            mpv_opengl_fbo target{int(fbo->handle()), fbo->width(), fbo->height(), 0};
            int flipY = 0;
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_OPENGL_FBO, &target},
                {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            mpv_render_context_render(_context, params);
            if (_showPicture && (flags & MPV_RENDER_UPDATE_FRAME))
                _relay->frameDrawn();
        }
        if (!_context || !_showPicture) {
            // Nothing to show yet: leave the surface transparent.
            QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(0, 0, 0, 0);
            gl->glClear(GL_COLOR_BUFFER_BIT);
        }
    }

private:
    void attach(std::shared_ptr<MpvCore> core)
    {
        _core = std::move(core);
        if (!_core || !_core->claimRender())
            return;
        mpv_opengl_init_params gl{&procAddress, nullptr};
        int advanced = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_create(&_context, _core->handle(), params) < 0) {
            _context = nullptr;
            _core->unclaimRender();
            qWarning("video view: libmpv could not draw with OpenGL here");
            return;
        }
        mpv_render_context_set_update_callback(
            _context, [](void *relay) { static_cast<VideoSurface::Relay *>(relay)->requestUpdate(); }, _relay.get());
        // Now mpv can show video: the file playing (if any) takes up its picture.
        setVideoOutput("libmpv");
    }

    // Asynchronous: the render thread must not wait for mpv, which may be waiting for it.
    void setVideoOutput(const char *vo)
    {
        mpv_set_property_async(_core->handle(), 0, "vo", MPV_FORMAT_STRING, &vo);
        // A view that went away took the video track with it: choose it again.
        for (const char *track : {"no", "auto"})
            mpv_set_property_async(_core->handle(), 0, "vid", MPV_FORMAT_STRING, &track);
    }

    void detach()
    {
        if (_context) {
            // Once this returns libmpv calls nothing of ours any more.
            mpv_render_context_free(_context);
            _context = nullptr;
            // With its picture gone, the video goes on undrawn rather than failing.
            setVideoOutput("null");
            _core->unclaimRender();
        }
        _core.reset(); // may be the last reference: the instance ends after its render context
    }

    std::shared_ptr<VideoSurface::Relay> _relay;
    std::shared_ptr<MpvCore> _core;
    std::shared_ptr<MpvCore> _wanted;
    mpv_render_context *_context = nullptr;
    bool _showPicture = false;
};

} // namespace

void VideoSurface::Relay::requestUpdate()
{
    std::lock_guard guard(lock);
    if (surface && !updateQueued.exchange(true)) {
        QMetaObject::invokeMethod(
            surface,
            [s = surface] {
                s->_relay->updateQueued = false;
                s->update();
            },
            Qt::QueuedConnection);
    }
}

void VideoSurface::Relay::frameDrawn()
{
    std::lock_guard guard(lock);
    if (surface)
        QMetaObject::invokeMethod(surface, [s = surface] { s->_view->frameDrawn(); }, Qt::QueuedConnection);
}

VideoSurface::VideoSurface(VideoView *view)
    : QQuickFramebufferObject(view), _view(view), _relay(std::make_shared<Relay>())
{
    _relay->surface = this;
}

VideoSurface::~VideoSurface()
{
    std::lock_guard guard(_relay->lock);
    _relay->surface = nullptr;
}

QQuickFramebufferObject::Renderer *VideoSurface::createRenderer() const { return new MpvRenderer(_relay); }

void VideoSurface::setCore(std::shared_ptr<MpvCore> core)
{
    if (core == _core)
        return;
    _core = std::move(core);
    update();
}

void VideoSurface::setHasPicture(bool has)
{
    if (has == _hasPicture)
        return;
    _hasPicture = has;
    update();
}

VideoView::VideoView(QQuickItem *parent) : QQuickItem(parent), _surface(new VideoSurface(this))
{
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &VideoView::backgroundCheck);
}

VideoView::~VideoView()
{
    _surface->setCore(nullptr);
}

void VideoView::setPlayer(MediaPlayer *player)
{
    if (player == _player)
        return;
    if (_player)
        disconnect(_player, nullptr, this, nullptr);
    _player = player;
    if (player) {
        connect(player, &MediaPlayer::videoSizeChanged, this, &VideoView::layoutPicture);
        connect(player, &MediaPlayer::releasedChanged, this, &VideoView::playerGone);
        connect(player, &QObject::destroyed, this, &VideoView::playerGone);
        _surface->setCore(player->core());
    } else {
        _surface->setCore(nullptr);
    }
    layoutPicture();
    emit playerChanged();
}

void VideoView::setPauseInBackground(bool pause)
{
    if (pause == _pauseInBackground)
        return;
    _pauseInBackground = pause;
    emit pauseInBackgroundChanged();
    backgroundCheck();
}

void VideoView::playerGone()
{
    // Let the renderer free its render context (and with it, maybe, the whole instance).
    _surface->setCore(nullptr);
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
    if (change == ItemSceneChange) {
        disconnect(_visibilityConnection);
        if (value.window)
            _visibilityConnection = connect(value.window, &QWindow::visibilityChanged, this, &VideoView::backgroundCheck);
    }
}

void VideoView::layoutPicture()
{
    const QSize video = _player && !_player->isReleased() ? _player->videoSize() : QSize();
    QRectF rect;
    if (video.isValid() && width() > 0 && height() > 0) {
        const double scale = std::min(width() / video.width(), height() / video.height());
        const QSizeF fitted(std::round(video.width() * scale), std::round(video.height() * scale));
        rect = QRectF(QPointF(std::round((width() - fitted.width()) / 2), std::round((height() - fitted.height()) / 2)),
                      fitted);
    }
    _surface->setHasPicture(rect.isValid());
    // Until there is a picture the surface keeps a size, so that it is drawn and mpv gets its
    // render context; it stays transparent.
    const QRectF place = rect.isValid() ? rect : QRectF(0, 0, std::max(1.0, width()), std::max(1.0, height()));
    _surface->setPosition(place.topLeft());
    _surface->setSize(place.size());
    if (rect != _pictureRect) {
        _pictureRect = rect;
        emit pictureRectChanged();
    }
}

void VideoView::frameDrawn()
{
    ++_framesDrawn;
    emit framesDrawnChanged();
}

void VideoView::backgroundCheck()
{
    if (!_pauseInBackground || !_player)
        return;
    const auto state = QGuiApplication::applicationState();
    const bool hidden = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended
                        || (window() && (window()->visibility() == QWindow::Minimized
                                         || window()->visibility() == QWindow::Hidden));
    if (hidden && _player->isPlaying())
        _player->pause();
}
