// The video view over real libmpv under a virtual X display: the picture shows, fitted on a
// transparent background, and releasing or destroying either side while shown is harmless.

#include "platform/media/media_player.h"
#include "platform/media/video_view.h"
#include "platform/wake_lock.h"
#include "tst_player_media.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <clocale>
#include <memory>

namespace {

const QColor windowColor(255, 0, 255); // shows through wherever the view draws nothing
const QColor lesson1Color(0x1d, 0x4e, 0x89);
const QColor lesson2Color(0x2e, 0x7d, 0x32);

bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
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
    }

    void showsTheVideoWithinASecond()
    {
        VideoView *view = makeView(QSizeF(1280, 720));
        MediaPlayer *player = makePlayer();
        view->setPlayer(player);
        QTest::qWait(100); // the render context is made with the first frame of the window
        QElapsedTimer sinceOpen;
        sinceOpen.start();
        player->open(_media->url("lesson1_hd.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(view->framesDrawn() > 0, 1000);
        const qint64 firstFrame = sinceOpen.elapsed();
        QVERIFY2(firstFrame <= 1000, qPrintable(QString::number(firstFrame)));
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
        const QImage later = (QTest::qWait(300), grab());
        QVERIFY(later != image);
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

    void viewAddedAfterTheOpen()
    {
        // The page opens the playlist before its view is built.
        MediaPlayer *player = makePlayer();
        player->open(_media->url("lesson1_hd.mp4"));
        QTRY_VERIFY(player->position() >= 300);
        VideoView *view = makeView(QSizeF(1280, 720));
        view->setPlayer(player);
        QTRY_VERIFY(view->framesDrawn() > 0);
        QTRY_VERIFY(near(grab().pixelColor(100, 360), lesson1Color));
        QVERIFY(player->isPlaying());
    }

    void viewRebuiltWhilePlaying()
    {
        // A page switches its content away from the video and back: a new view, same player.
        MediaPlayer *player = makePlayer();
        VideoView *first = makeView(QSizeF(1280, 720));
        first->setPlayer(player);
        player->open(_media->url("lesson1_hd.mp4"));
        QTRY_VERIFY(first->framesDrawn() > 0);
        delete first;
        QTest::qWait(200);
        QVERIFY(player->isPlaying());
        VideoView *second = makeView(QSizeF(1280, 720));
        second->setPlayer(player);
        QTRY_VERIFY(second->framesDrawn() > 0);
        QTRY_VERIFY(near(grab().pixelColor(100, 360), lesson1Color));

        // Bound to another player, it shows that one.
        MediaPlayer *other = makePlayer();
        other->open(_media->url("lesson2_hd.mp4"));
        second->setPlayer(other);
        QTRY_VERIFY(near(grab().pixelColor(100, 360), lesson2Color));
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
        QTest::qWait(100);
        delete view;
        QTest::qWait(100);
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
