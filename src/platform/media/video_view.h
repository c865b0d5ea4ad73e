#pragma once

#include "platform/media/media_player.h"

#include <QPointer>
#include <QQuickItem>
#include <atomic>
#include <memory>
#include <mutex>

class MpvCore;

// Draws the picture of a player: fitted whole inside the view and centred, on a transparent
// background (nothing is drawn where the picture does not reach, nor before the first frame).
// Rendering goes through libmpv's OpenGL render API into the Qt Quick scene, which therefore
// runs on OpenGL. mpv draws straight into the window's framebuffer, in the view's place in
// the scene: items above the view stay above the picture, clips apply, and there is no second
// full-frame pass. Under an opacity below 1, or turned out of the upright, the picture goes
// through a texture of its own instead. A clip that is itself turned cuts the picture to the
// clip's bounds. The view never owns its player: a player released or destroyed while shown
// leaves an empty view, and one whose libmpv instance is still being made shows nothing until
// it is ready. A view letting go of its instance does not wait for mpv to take the picture's
// output down: its render context is freed on the render thread once mpv has (the window's
// frames go on meanwhile), and a view taking the instance up draws from then on.
//
// It has no controls of its own (VideoControls lays them over it), mpv scales the picture with
// its cheapest filter, and a player keeps the screen awake by itself while it plays.
class VideoView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    // Pause the player when the application is hidden or minimised (it is not resumed).
    Q_PROPERTY(bool pauseInBackground READ pauseInBackground WRITE setPauseInBackground NOTIFY
                   pauseInBackgroundChanged)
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

    // Hand-over from mpv's and the render thread to the user-interface thread. It outlives the
    // view when the scene graph lets go of its node last, and drops what arrives after the
    // view has gone.
    struct Relay
    {
        std::mutex lock;
        VideoView *view = nullptr;
        std::atomic<bool> updateQueued{false};
        void requestUpdate();
        void frameDrawn();
    };

Q_SIGNALS:
    void playerChanged();
    void pauseInBackgroundChanged();
    void framesDrawnChanged();
    void pictureRectChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void setCore(std::shared_ptr<MpvCore> core);
    void layoutPicture();
    void playerGone();
    void frameDrawn();
    void backgroundCheck();
    void watchWindow(QQuickWindow *window);

    QPointer<MediaPlayer> _player;
    // What the scene graph's node draws from; handed over when the scene is synchronised.
    std::shared_ptr<MpvCore> _core;
    std::shared_ptr<Relay> _relay;
    bool _pauseInBackground = false;
    bool _warnedNotOpenGL = false;
    int _framesDrawn = 0;
    QRectF _pictureRect;
    QMetaObject::Connection _visibilityConnection;
};
