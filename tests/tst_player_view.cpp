// The video view over real libmpv under a virtual X display: the picture shows, fitted on a
// transparent background, and releasing or destroying either side while shown is harmless.

#include "platform/media/media_player.h"
#include "platform/media/mpv_core.h"
#include "platform/media/video_view.h"
#include "platform/wake_lock.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/player_media.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <clocale>
#include <memory>
#include <utility>

namespace {

const QColor windowColor(255, 0, 255); // shows through wherever the view draws nothing
const QColor lesson1Color(0x1d, 0x4e, 0x89);
const QColor lesson2Color(0x2e, 0x7d, 0x32);
const QColor pageColor(0x40, 0x40, 0x40);
const QColor controlColor(0xff, 0xcc, 0x00);

QColor mix(const QColor &a, const QColor &b, double share)
{
    return QColor::fromRgbF(float(a.redF() * share + b.redF() * (1 - share)),
                            float(a.greenF() * share + b.greenF() * (1 - share)),
                            float(a.blueF() * share + b.blueF() * (1 - share)));
}

bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Share of the pixels of a horizontal band (fractions of the rect's height) that are nearly white.
double whiteShare(const QImage &image, const QRect &rect, double from, double to)
{
    int white = 0, all = 0;
    for (int y = rect.top() + int(rect.height() * from); y < rect.top() + int(rect.height() * to); ++y) {
        for (int x = rect.left(); x <= rect.right(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            white += c.red() > 200 && c.green() > 200 && c.blue() > 200;
            ++all;
        }
    }
    return all ? double(white) / all : 0;
}

} // namespace

class TstPlayerView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MediaServer> _media;
    std::unique_ptr<QQuickWindow> _window;
    QQmlEngine _engine;

    MediaPlayer *makePlayer(QObject *parent = nullptr)
    {
        return new MediaPlayer(MediaPlayer::Settings{true, false, false}, parent ? parent : this);
    }
    VideoView *makeView(const QSizeF &size)
    {
        auto *view = new VideoView(_window->contentItem());
        view->setSize(size);
        return view;
    }
    QImage grab() { return _window->grabWindow(); }
    // A plain Qt Quick item, as a page would declare it, in the window (or `parent`).
    QQuickItem *item(const QByteArray &qml, QQuickItem *parent = nullptr)
    {
        QQmlComponent component(&_engine);
        component.setData("import QtQuick\n" + qml, QUrl());
        auto *made = qobject_cast<QQuickItem *>(component.create());
        if (!made) {
            qWarning() << component.errors();
            return nullptr;
        }
        made->setParent(_window.get());
        made->setParentItem(parent ? parent : _window->contentItem());
        return made;
    }
    // A view in `parent` playing lesson 1 with its picture up.
    VideoView *playingView(QQuickItem *parent, const QRectF &place)
    {
        auto *view = new VideoView(parent);
        view->setPosition(place.topLeft());
        view->setSize(place.size());
        MediaPlayer *player = makePlayer();
        view->setPlayer(player);
        player->open(_media->url("lesson1_hd.mp4"));
        return view;
    }

private Q_SLOTS:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }

    void init()
    {
        REQUIRE_SAMPLE_MEDIA();
        _media = std::make_unique<MediaServer>();
        _window = std::make_unique<QQuickWindow>();
        _window->setColor(windowColor);
        _window->resize(1280, 720);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        QCOMPARE(_window->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    }

    void cleanup()
    {
        _window.reset();
        _media.reset();
        qDeleteAll(findChildren<MediaPlayer *>(Qt::FindDirectChildrenOnly));
        QCOMPARE(WakeLock::instance().holders(), 0);
        // Render contexts were freed and every instance has ended on its worker.
        QTRY_COMPARE(MpvCore::instances(), 0);
    }

    void showsTheVideo()
    {
        // A page makes its player and view together and opens at once: the view shows nothing
        // until libmpv's instance exists, then the picture. (The time to the first frame is
        // the playback benchmark's.)
        VideoView *view = makeView(QSizeF(1280, 720));
        MediaPlayer *player = makePlayer();
        view->setPlayer(player);
        player->open(_media->url("lesson1_hd.mp4"));
        QVERIFY(!player->isReady());
        QCOMPARE(grab().pixelColor(640, 360), windowColor);
        QCOMPARE(view->framesDrawn(), 0);
        QTRY_VERIFY(player->isReady());
        QTRY_VERIFY(view->framesDrawn() > 0);
        QCOMPARE(view->pictureRect(), QRectF(0, 0, 1280, 720));

        QTRY_VERIFY(view->framesDrawn() > 10); // it goes on drawing
        const QImage image = grab();
        QCOMPARE(image.size(), QSize(1280, 720));
        QVERIFY2(near(image.pixelColor(100, 360), lesson1Color),
                 qPrintable(image.pixelColor(100, 360).name()));
        // The right way up: the moving bar is at the bottom, the top edge is plain.
        const QRect all(0, 0, 1280, 720);
        QVERIFY(whiteShare(image, all, 0.91, 0.96) > 0.01);
        QCOMPARE(whiteShare(image, all, 0.03, 0.09), 0.0);
        // Frames move on.
        QTRY_VERIFY(grab() != image);
    }

    void fitsInsideOnTransparent_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QRectF>("picture");
        QTest::newRow("tall box: bands above and below") << QSizeF(640, 640) << QRectF(0, 140, 640, 360);
        QTest::newRow("wide box: bands left and right") << QSizeF(1200, 450) << QRectF(200, 0, 800, 450);
        QTest::newRow("exact 16:9") << QSizeF(960, 540) << QRectF(0, 0, 960, 540);
    }
    void fitsInsideOnTransparent()
    {
        QFETCH(QSizeF, box);
        QFETCH(QRectF, picture);
        VideoView *view = makeView(box);
        view->setPosition(QPointF(20, 10));
        MediaPlayer *player = makePlayer();
        view->setPlayer(player);
        player->open(_media->url("lesson2.mp4"));
        QTRY_VERIFY(view->framesDrawn() > 3);
        QCOMPARE(view->pictureRect(), picture);
        const QImage image = grab();
        const QRect inWindow = picture.translated(20, 10).toRect();
        QVERIFY(near(image.pixelColor(inWindow.left() + 8, inWindow.center().y()), lesson2Color));
        QVERIFY(near(image.pixelColor(inWindow.right() - 8, inWindow.center().y()), lesson2Color));
        // Outside the picture but inside the view: the window shows through.
        const QRectF boxInWindow(QPointF(20, 10), box);
        if (picture.top() > 0)
            QCOMPARE(image.pixelColor(boxInWindow.center().x(), int(boxInWindow.top()) + 20), windowColor);
        if (picture.left() > 0)
            QCOMPARE(image.pixelColor(int(boxInWindow.left()) + 20, boxInWindow.center().y()), windowColor);
    }

    void inTheSceneOrder()
    {
        // A page under the view, a control and a half-dark barrier (a dialog's) above it.
        item("Rectangle { width: 1280; height: 720; color: '#404040' }");
        VideoView *view = playingView(_window->contentItem(), QRectF(0, 0, 640, 640));
        item("Rectangle { x: 40; y: 300; width: 120; height: 80; color: '#ffcc00' }");
        item("Rectangle { x: 400; y: 0; width: 240; height: 720; color: '#80000000' }");
        QTRY_VERIFY(view->framesDrawn() > 3);
        QCOMPARE(view->pictureRect(), QRectF(0, 140, 640, 360));
        const QImage image = grab();
        QVERIFY(near(image.pixelColor(20, 320), lesson1Color));
        QCOMPARE(image.pixelColor(100, 340), controlColor);
        const QColor barrier = image.pixelColor(420, 320);
        QVERIFY2(near(barrier, mix(lesson1Color, Qt::black, 0.5), 12), qPrintable(barrier.name()));
        // The page shows around the picture, inside the view's box and beside it.
        QCOMPARE(image.pixelColor(320, 60), pageColor);
        QCOMPARE(image.pixelColor(320, 580), pageColor);
        QCOMPARE(image.pixelColor(900, 320), pageColor);
    }

    void followsMovesAndResizes()
    {
        VideoView *view = playingView(_window->contentItem(), QRectF(0, 0, 640, 360));
        QTRY_VERIFY(view->framesDrawn() > 3);
        QVERIFY(near(grab().pixelColor(8, 180), lesson1Color));
        view->setPosition(QPointF(400, 200));
        view->setSize(QSizeF(800, 450));
        QCOMPARE(view->pictureRect(), QRectF(0, 0, 800, 450));
        QTRY_VERIFY(near(grab().pixelColor(408, 425), lesson1Color));
        const QImage image = grab();
        QVERIFY(near(image.pixelColor(1192, 425), lesson1Color));
        QVERIFY(near(image.pixelColor(408, 205), lesson1Color));
        QCOMPARE(image.pixelColor(100, 100), windowColor); // where it was
        QCOMPARE(image.pixelColor(395, 425), windowColor);
        QCOMPARE(image.pixelColor(640, 655), windowColor);
        // The right way up in its new place too.
        const QRect picture(400, 200, 800, 450);
        QVERIFY(whiteShare(image, picture, 0.91, 0.96) > 0.01);
        QCOMPARE(whiteShare(image, picture, 0.03, 0.09), 0.0);
    }

    void clippedByItsParent_data()
    {
        QTest::addColumn<QByteArray>("clip");
        QTest::addColumn<QPoint>("inside");
        QTest::addColumn<QList<QPoint>>("outside");
        QTest::newRow("rectangle") << QByteArray(
                                          "Item { x: 100; y: 100; width: 400; height: 300; clip: true }")
                                   << QPoint(110, 250)
                                   << QList<QPoint>{{90, 250}, {510, 250}, {300, 90}, {300, 410}};
        // A turned clip cuts the picture to its bounds (here x 216 to 1064); the view inside
        // stands upright again.
        QTest::newRow("turned")
            << QByteArray("Item { x: 340; y: 60; width: 600; height: 600; clip: true; rotation: 45 }")
            << QPoint(640, 100) << QList<QPoint>{{200, 360}, {1080, 360}};
    }
    void clippedByItsParent()
    {
        QFETCH(QByteArray, clip);
        QFETCH(QPoint, inside);
        QFETCH(QList<QPoint>, outside);
        QQuickItem *parent = item(clip);
        auto *upright = new QQuickItem(parent);
        upright->setRotation(-parent->rotation());
        upright->setTransformOrigin(QQuickItem::TopLeft);
        upright->setPosition(parent->mapFromScene(QPointF(0, 0)));
        VideoView *view = playingView(upright, QRectF(0, 0, 1280, 720));
        QTRY_VERIFY(view->framesDrawn() > 3);
        const QImage image = grab();
        QVERIFY2(near(image.pixelColor(inside), lesson1Color), qPrintable(image.pixelColor(inside).name()));
        for (const QPoint &p : outside)
            QVERIFY2(image.pixelColor(p) == windowColor,
                     qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    }

    void fadedAndTurned()
    {
        // Drawn through a texture of its own: blended with the page, and turned with the item.
        item("Rectangle { width: 1280; height: 720; color: 'white' }");
        VideoView *faded = playingView(_window->contentItem(), QRectF(0, 0, 640, 360));
        faded->setOpacity(0.5);
        VideoView *turned = playingView(_window->contentItem(), QRectF(640, 360, 640, 360));
        turned->setRotation(180);
        QTRY_VERIFY(faded->framesDrawn() > 3 && turned->framesDrawn() > 3);
        const QImage image = grab();
        const QColor blended = image.pixelColor(8, 180);
        QVERIFY2(near(blended, mix(lesson1Color, Qt::white, 0.5), 12), qPrintable(blended.name()));
        QVERIFY(near(image.pixelColor(1272, 540), lesson1Color));
        // Upside down with the item: the moving bar is at its top.
        const QRect picture(640, 360, 640, 360);
        QVERIFY(whiteShare(image, picture, 0.04, 0.09) > 0.01);
        QCOMPARE(whiteShare(image, picture, 0.91, 0.97), 0.0);
        faded->setOpacity(1);
        QTRY_VERIFY(near(grab().pixelColor(8, 180), lesson1Color));
    }

    void inALayer()
    {
        // An item drawn into a texture first (an effect, a layer) takes the view with it.
        QQuickItem *layer = item("Item { x: 200; y: 100; width: 800; height: 500; layer.enabled: true }");
        VideoView *view = playingView(layer, QRectF(80, 40, 640, 360));
        QTRY_VERIFY(view->framesDrawn() > 3);
        const QImage image = grab();
        QVERIFY(near(image.pixelColor(288, 320), lesson1Color));
        QVERIFY(near(image.pixelColor(912, 320), lesson1Color));
        QCOMPARE(image.pixelColor(270, 320), windowColor);
        QCOMPARE(image.pixelColor(600, 130), windowColor);
        QVERIFY(whiteShare(image, QRect(280, 140, 640, 360), 0.91, 0.96) > 0.01);
        QCOMPARE(whiteShare(image, QRect(280, 140, 640, 360), 0.03, 0.09), 0.0);
    }

    void pausedPictureStays()
    {
        // The scene redraws for its own reasons (a control changes) while the video is paused.
        VideoView *view = playingView(_window->contentItem(), QRectF(300, 200, 640, 360));
        QQuickItem *control = item("Rectangle { x: 0; y: 0; width: 40; height: 40; color: '#ffcc00' }");
        QTRY_VERIFY(view->framesDrawn() > 3);
        view->player()->pause();
        QTRY_VERIFY(!view->player()->isPlaying());
        // mpv reports the pause while a frame it decoded before may still be on its way to the
        // view: the still is the picture once a redraw brings no newer one.
        const QRect picture(300, 200, 640, 360);
        QImage still = grab().copy(picture);
        const auto settled = [&] {
            const QImage before = std::exchange(still, grab().copy(picture));
            return before == still;
        };
        QTRY_VERIFY(settled());
        for (int x = 0; x < 200; x += 40) {
            control->setX(x);
            QTRY_COMPARE(grab().pixelColor(x + 20, 20), controlColor);
        }
        const QImage image = grab();
        QVERIFY(near(image.pixelColor(308, 380), lesson1Color));
        QCOMPARE(image.pixelColor(290, 380), windowColor);
        QCOMPARE(image.copy(picture), still);
    }

    void pausedInTheBackground_data()
    {
        QTest::addColumn<bool>("pauseInBackground");
        QTest::newRow("paused, not resumed when back") << true;
        QTest::newRow("left playing") << false;
    }
    void pausedInTheBackground()
    {
        QFETCH(bool, pauseInBackground);
        VideoView *view = playingView(_window->contentItem(), QRectF(0, 0, 640, 360));
        view->setPauseInBackground(pauseInBackground);
        MediaPlayer *player = view->player();
        player->setPlaylistMode(MediaPlayer::PlaylistMode::Single);
        QTRY_VERIFY(player->isPlaying());
        // Left playing, it plays on: its position moves while the window is away and back (on
        // or round to the start again, the clip playing endlessly).
        const auto playsOn = [player] {
            const qint64 at = player->position();
            return QTest::qWaitFor([&] { return player->position() != at; }, 5000);
        };
        _window->hide();
        if (pauseInBackground)
            QTRY_VERIFY(!player->isPlaying());
        else
            QVERIFY(playsOn());
        QCOMPARE(player->isPlaying(), !pauseInBackground);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        if (pauseInBackground) {
            QSignalSpy frames(_window.get(), &QQuickWindow::frameSwapped);
            _window->update();
            QTRY_VERIFY(frames.count() > 0); // back on screen and drawn
        } else {
            QVERIFY(playsOn());
        }
        QCOMPARE(player->isPlaying(), !pauseInBackground);
    }

    void viewAddedAfterTheOpen()
    {
        // The page opens the playlist before its view is built.
        MediaPlayer *player = makePlayer();
        player->open(_media->url("lesson1_hd.mp4"));
        // The start-up takes seconds on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 300, 20000);
        VideoView *view = makeView(QSizeF(1280, 720));
        view->setPlayer(player);
        QTRY_VERIFY(view->framesDrawn() > 0);
        QTRY_VERIFY(near(grab().pixelColor(100, 360), lesson1Color));
        QVERIFY(player->isPlaying());
    }

    void viewRebuiltWhilePlaying_data()
    {
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("a moment later") << false;
        // The new view is made while mpv is still letting go of the old one's render context.
        QTest::newRow("at once") << true;
    }
    void viewRebuiltWhilePlaying()
    {
        // A page switches its content away from the video and back: a new view, same player.
        QFETCH(bool, atOnce);
        MediaPlayer *player = makePlayer();
        VideoView *first = makeView(QSizeF(1280, 720));
        first->setPlayer(player);
        player->open(_media->url("lesson1_hd.mp4"));
        // The start-up and a new view's first frame take seconds on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(first->framesDrawn() > 0, 20000);
        delete first;
        if (!atOnce) {
            const qint64 at = player->position();
            QTRY_VERIFY(player->position() > at + 200);
        }
        QVERIFY(player->isPlaying());
        VideoView *second = makeView(QSizeF(1280, 720));
        second->setPlayer(player);
        QTRY_VERIFY_WITH_TIMEOUT(second->framesDrawn() > 0, 20000);
        QTRY_VERIFY(near(grab().pixelColor(100, 360), lesson1Color));

        // Bound to another player, it shows that one.
        MediaPlayer *other = makePlayer();
        other->open(_media->url("lesson2_hd.mp4"));
        second->setPlayer(other);
        QTRY_VERIFY(near(grab().pixelColor(100, 360), lesson2Color));
    }

    void videoUpAfterItsOutputChangedIsLeftAlone()
    {
        // A view is added to a player that plays: the video's output changes under it, and the
        // player watches for the video to come up again.
        ManualScheduler scheduler;
        MediaPlayer *player = makePlayer();
        player->setPlaylistMode(MediaPlayer::PlaylistMode::Single);
        player->open(_media->url("lesson1_hd.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 300, 20000);
        VideoView *view = makeView(QSizeF(1280, 720));
        view->setPlayer(player);
        // The picture comes up (should mpv stall on its own meanwhile, the watch restarts it); a
        // few frames on, mpv has reported its output up, and the watch stands down.
        for (int i = 0; i < 3 && !QTest::qWaitFor([&] { return view->framesDrawn() > 5; }, 5000); ++i)
            scheduler.advance(std::chrono::milliseconds(1500));
        QVERIFY(view->framesDrawn() > 5);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("video stalled after its output changed")));
        scheduler.advance(std::chrono::seconds(10));
        QCOMPARE(scheduler.activeTimers(), 0);
        QVERIFY(player->isPlaying());
    }

    void releaseWhileShown_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("released, twice") << false;
        QTest::newRow("destroyed") << true;
    }
    void releaseWhileShown()
    {
        QFETCH(bool, destroy);
        VideoView *view = makeView(QSizeF(1280, 720));
        MediaPlayer *player = makePlayer();
        view->setPlayer(player);
        player->open(_media->url("lesson1_hd.mp4"));
        QTRY_VERIFY(view->framesDrawn() > 5);
        if (destroy) {
            delete player;
            QVERIFY(!view->player());
        } else {
            player->release();
            player->release();
        }
        QTRY_VERIFY(!view->pictureRect().isValid());
        QTRY_COMPARE(grab().pixelColor(640, 360), windowColor);
        QCOMPARE(WakeLock::instance().holders(), 0);
        if (!destroy) {
            player->release();
            delete player;
        }
        delete view;
        // The scene lets go of the view's node in its next frame.
        QSignalSpy frames(_window.get(), &QQuickWindow::frameSwapped);
        _window->update();
        QTRY_VERIFY(frames.count() > 0);
    }

    void viewDestroyedFirst()
    {
        // The view goes with its page while the player is still held elsewhere, then the player.
        VideoView *view = makeView(QSizeF(1280, 720));
        MediaPlayer *player = makePlayer();
        view->setPlayer(player);
        player->open(_media->url("lesson1_hd.mp4"));
        QTRY_VERIFY(view->framesDrawn() > 0);
        delete view;
        const qint64 at = player->position();
        QTRY_VERIFY(player->position() > at + 200); // plays on without a picture
        player->release();
        player->release();
        delete player;
    }

    void windowClosedWhileShown()
    {
        VideoView *view = makeView(QSizeF(1280, 720));
        MediaPlayer *player = makePlayer();
        view->setPlayer(player);
        player->open(_media->url("lesson1_hd.mp4"));
        QTRY_VERIFY(view->framesDrawn() > 0);
        _window.reset(); // the scene and its renderer go first
        QVERIFY(player->isPlaying());
        player->release();
        delete player;
    }
};

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TstPlayerView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_player_view.moc"
