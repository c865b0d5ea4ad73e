#pragma once

#include "platform/media/media_player.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QQuickItem>
#include <atomic>
#include <mutex>
#include <memory>

class MpvCore;
class VideoSurface;

// Draws the picture of a player: fitted whole inside the view and centred, on a transparent
// background (nothing is drawn where the picture does not reach, nor before the first frame).
// Rendering goes through libmpv's OpenGL render API into the Qt Quick scene, which therefore
// runs on OpenGL. The view never owns its player: a player released or destroyed while shown
// leaves an empty view.
class VideoView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    // Pause the player when the application is hidden or minimised (it is not resumed).
    Q_PROPERTY(bool pauseInBackground READ pauseInBackground WRITE setPauseInBackground NOTIFY pauseInBackgroundChanged)
    // Frames of video drawn so far; 0 until the first picture shows.
    Q_PROPERTY(int framesDrawn READ framesDrawn NOTIFY framesDrawnChanged)
    Q_PROPERTY(QRectF pictureRect READ pictureRect NOTIFY pictureRectChanged)

public:
    explicit VideoView(QQuickItem *parent = nullptr);
    ~VideoView() override;

    MediaPlayer *player() const { return _player; }
    void setPlayer(MediaPlayer *player);
    bool pauseInBackground() const { return _pauseInBackground; }
    void setPauseInBackground(bool pause);
    int framesDrawn() const { return _framesDrawn; }
    QRectF pictureRect() const { return _pictureRect; }

Q_SIGNALS:
    void playerChanged();
    void pauseInBackgroundChanged();
    void framesDrawnChanged();
    void pictureRectChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    friend class VideoSurface;
    void layoutPicture();
    void playerGone();
    void frameDrawn();
    void backgroundCheck();

    QPointer<MediaPlayer> _player;
    VideoSurface *_surface;
    bool _pauseInBackground = false;
    int _framesDrawn = 0;
    QRectF _pictureRect;
    QMetaObject::Connection _visibilityConnection;
};

// The part of the view that mpv draws into, sized to the picture.
class VideoSurface : public QQuickFramebufferObject
{
    Q_OBJECT
public:
    explicit VideoSurface(VideoView *view);
    ~VideoSurface() override;
    Renderer *createRenderer() const override;

    // Hand-over from mpv's and the render thread to the user-interface thread. It outlives the
    // view when the renderer goes last, and drops what arrives after the view has gone.
    struct Relay
    {
        std::mutex lock;
        VideoSurface *surface = nullptr;
        std::atomic<bool> updateQueued{false};
        void requestUpdate();
        void frameDrawn();
    };

    std::shared_ptr<MpvCore> core() const { return _core; }
    void setCore(std::shared_ptr<MpvCore> core);
    bool hasPicture() const { return _hasPicture; }
    void setHasPicture(bool has);
    std::shared_ptr<Relay> relay() const { return _relay; }

private:
    friend struct Relay;
    VideoView *_view;
    std::shared_ptr<MpvCore> _core;
    std::shared_ptr<Relay> _relay;
    bool _hasPicture = false;
};
