#include "components/lesson/ai_head_gif_widget.h"
#include "components/lesson/video_gif_widget.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/test_env.h"
#include "tests/support/view_fixture.h"

#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

using namespace std::chrono_literals;

namespace {

// The title icons our sample lessons name; each has its frames and its title picture.
const QStringList titleNames{"knowledge", "example", "method", "summary", "explain"};

using Checkpoints = QList<QPair<int, int>>; // time since start (ms), list position shown

template <class T> std::unique_ptr<T> make(QQmlEngine &engine, const QByteArray &qml)
{
    QQmlComponent component(&engine);
    component.setData("import Kalvo\n" + qml, QUrl(QStringLiteral("qrc:/tests/Frames.qml")));
    std::unique_ptr<T> item(qobject_cast<T *>(component.create()));
    if (!item)
        qWarning().noquote() << component.errorString();
    return item;
}

std::unique_ptr<AiHeadGifWidget> head(QQmlEngine &engine, const QString &name, int count, int repeat)
{
    return make<AiHeadGifWidget>(engine,
                                 QStringLiteral("AiHeadGifWidget { name: \"%1\"; count: %2; repeat: %3 }")
                                     .arg(name)
                                     .arg(count)
                                     .arg(repeat)
                                     .toUtf8());
}

std::unique_ptr<VideoGifWidget> titleIcon(QQmlEngine &engine, const QString &name)
{
    return make<VideoGifWidget>(engine, QStringLiteral("VideoGifWidget { name: \"%1\" }").arg(name).toUtf8());
}

} // namespace

Q_DECLARE_METATYPE(Checkpoints)

class TestFrameAnimation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        _clock = std::make_unique<ManualScheduler>();
        AiHeadGifWidget::clearCache();
        VideoGifWidget::clearCache();
    }
    void cleanup() { _clock.reset(); }

    // Head frames 1 to count - 1 (frame "count" is never used); title icons always 1 to 45.
    void framePaths()
    {
        const QStringList idle = AiHeadGifWidget::framePaths(QStringLiteral("ai_teacher_head"), 102);
        QCOMPARE(idle.size(), 101);
        QCOMPARE(idle.first(), QStringLiteral("assets/images/ai/ai_teacher_head1.png"));
        QCOMPARE(idle.last(), QStringLiteral("assets/images/ai/ai_teacher_head101.png"));
        QCOMPARE(AiHeadGifWidget::framePaths(QStringLiteral("ai_teacher_head_click"), 53).last(),
                 QStringLiteral("assets/images/ai/ai_teacher_head_click52.png"));
        QVERIFY(AiHeadGifWidget::framePaths(QStringLiteral("x"), 1).isEmpty());
        const QStringList title = VideoGifWidget::framePaths(QStringLiteral("example"));
        QCOMPARE(title.size(), 45);
        QCOMPARE(title.first(), QStringLiteral("assets/images/gif/example1.png"));
        QCOMPARE(title.last(), QStringLiteral("assets/images/gif/example45.png"));
    }

    void statusTable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("repeat");
        QTest::newRow("idle") << 0 << "ai_teacher_head" << 102 << 0;
        QTest::newRow("answering") << 1 << "ai_teacher_head_loading" << 102 << 0;
        QTest::newRow("no action") << 2 << "ai_teacher_head_noaction" << 102 << 5;
        QTest::newRow("clicked") << 3 << "ai_teacher_head_click" << 53 << 0;
        QTest::newRow("unknown: idle") << 7 << "ai_teacher_head" << 102 << 0;
    }
    void statusTable()
    {
        QFETCH(int, status);
        QFETCH(QString, name);
        QFETCH(int, count);
        QFETCH(int, repeat);
        const AiHeadGifWidget::Request request = AiHeadGifWidget::forStatus(status);
        QCOMPARE(request.name, name);
        QCOMPARE(request.count, count);
        QCOMPARE(request.repeat, repeat);
    }

    // The list position shown at moments of the run: a cycle is count x 40 ms, the position
    // rounds to the nearest frame, and after the first cycle `repeat` is where loops begin.
    void headTiming_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<Checkpoints>("checkpoints");
        QTest::newRow("102 frames loop whole")
            << 102 << 0 << Checkpoints{{0, 0},      {20, 0},   {21, 1},     {2040, 50},
                                       {4079, 100}, {4080, 0}, {8159, 100}, {8160, 0}};
        QTest::newRow("repeat 5: frames 6 to 101 after the first cycle")
            << 102 << 5
            << Checkpoints{{0, 0}, {4079, 100}, {4080, 5}, {6120, 53}, {8159, 100}, {8160, 5}, {12240, 5}};
        QTest::newRow("53: frames 1 to 52 over 2120 ms")
            << 53 << 0 << Checkpoints{{0, 0}, {1060, 26}, {2119, 51}, {2120, 0}, {4240, 0}};
    }
    void headTiming()
    {
        QFETCH(int, count);
        QFETCH(int, repeat);
        QFETCH(Checkpoints, checkpoints);
        QQmlEngine engine;
        auto widget = head(engine, QStringLiteral("ai_teacher_head"), count, repeat);
        QVERIFY(widget);
        QCOMPARE(widget->frames().size(), count - 1);
        QVERIFY(widget->isRunning());
        int at = 0;
        for (const auto &[time, position] : checkpoints) {
            _clock->advance(std::chrono::milliseconds(time - at));
            at = time;
            QVERIFY2(widget->position() == position, qPrintable(QStringLiteral("at %1 ms: %2, expected %3")
                                                                    .arg(time)
                                                                    .arg(widget->position())
                                                                    .arg(position)));
        }
    }

    // The last frame of the idle head is frame 101, shown just before the cycle ends.
    void headShowsTheFramesPath()
    {
        QQmlEngine engine;
        auto widget = head(engine, QStringLiteral("ai_teacher_head"), 102, 0);
        QCOMPARE(widget->currentFrame(), QStringLiteral("assets/images/ai/ai_teacher_head1.png"));
        _clock->advance(4079ms);
        QCOMPARE(widget->currentFrame(), QStringLiteral("assets/images/ai/ai_teacher_head101.png"));
    }

    // Count 1: no frames, an empty box, nothing runs.
    void headWithoutFrames()
    {
        QQmlEngine engine;
        auto widget = head(engine, QStringLiteral("ai_teacher_head"), 1, 0);
        QVERIFY(widget->frames().isEmpty());
        QVERIFY(!widget->isRunning());
        QCOMPARE(_clock->activeTimers(), 0);
        QCOMPARE(widget->implicitWidth(), 182.0);
        QCOMPARE(widget->implicitHeight(), 182.0);
    }

    // The class-wide lists: taken from the cache when their length fits, built again when it
    // does not, and all of them gone when any head view is removed.
    void headCache()
    {
        QQmlEngine engine;
        MessageCapture log;
        auto first = head(engine, QStringLiteral("ai_teacher_head"), 102, 0);
        QVERIFY(log.contains(QStringLiteral("Generated and cached frames for: ai_teacher_head, count: 101")));
        auto second = head(engine, QStringLiteral("ai_teacher_head"), 102, 0);
        QVERIFY(log.contains(QStringLiteral("Loaded frames from cache for: ai_teacher_head")));
        log.clear();
        auto shorter = head(engine, QStringLiteral("ai_teacher_head"), 53, 0);
        QVERIFY(log.contains(QStringLiteral("Generated and cached frames for: ai_teacher_head, count: 52")));
        QCOMPARE(shorter->frames().size(), 52);
        auto other = head(engine, QStringLiteral("ai_teacher_head_click"), 53, 0);
        QVERIFY(AiHeadGifWidget::isCached(QStringLiteral("ai_teacher_head_click")));

        second.reset();
        QVERIFY(!AiHeadGifWidget::isCached(QStringLiteral("ai_teacher_head")));
        QVERIFY(!AiHeadGifWidget::isCached(QStringLiteral("ai_teacher_head_click")));
        log.clear();
        auto again = head(engine, QStringLiteral("ai_teacher_head_click"), 53, 0);
        QVERIFY(log.contains(
            QStringLiteral("Generated and cached frames for: ai_teacher_head_click, count: 52")));
        QCOMPARE(first->frames().size(), 101); // the views keep their own lists
    }

    // A new state of the teacher starts its sequence from the first frame; the same state
    // again changes nothing; a new `repeat` alone waits for the end of the cycle.
    void headFollowsTheTeachersState()
    {
        QQmlEngine engine;
        auto widget = make<AiHeadGifWidget>(engine, "AiHeadGifWidget { status: 0 }");
        QVERIFY(widget);
        _clock->advance(1000ms);
        QCOMPARE(widget->position(), 25);

        widget->setStatus(0);
        _clock->advance(60ms);
        QCOMPARE(widget->position(), 26);

        widget->setStatus(2);
        QCOMPARE(widget->name(), QStringLiteral("ai_teacher_head_noaction"));
        QCOMPARE(widget->position(), 0);
        QCOMPARE(widget->currentFrame(), QStringLiteral("assets/images/ai/ai_teacher_head_noaction1.png"));
        _clock->advance(4080ms);
        QCOMPARE(widget->position(), 5);

        widget->setStatus(3);
        QCOMPARE(widget->frames().size(), 52);
        _clock->advance(2120ms);
        QCOMPARE(widget->position(), 0);

        widget->setStatus(0);
        _clock->advance(1000ms);
        widget->setRepeat(5);
        QCOMPARE(widget->position(), 25);
        _clock->advance(3080ms);
        QCOMPARE(widget->position(), 5);
    }

    // 45 frames over 1800 ms, the last one for ten seconds, then again from the first.
    void titleTiming()
    {
        QQmlEngine engine;
        auto icon = titleIcon(engine, QStringLiteral("example"));
        QVERIFY(icon);
        QCOMPARE(icon->frames().size(), 45);
        QCOMPARE(icon->implicitWidth(), 216.0);
        QCOMPARE(icon->implicitHeight(), 90.0);
        const Checkpoints checkpoints{{0, 0},      {900, 22},  {1799, 44}, {1800, 44},
                                      {11799, 44}, {11800, 0}, {13599, 44}};
        int at = 0;
        for (const auto &[time, position] : checkpoints) {
            _clock->advance(std::chrono::milliseconds(time - at));
            at = time;
            QVERIFY2(icon->position() == position, qPrintable(QStringLiteral("at %1 ms").arg(time)));
        }
        QVERIFY(icon->isRunning());
        _clock->advance(1ms);
        QVERIFY(icon->isPausing());
        QCOMPARE(icon->currentFrame(), QStringLiteral("assets/images/gif/example45.png"));
    }

    // Another name starts its own frames from the first, and the pause it interrupted is over.
    void titleChangesName()
    {
        QQmlEngine engine;
        MessageCapture log;
        auto icon = titleIcon(engine, QStringLiteral("example"));
        _clock->advance(2500ms);
        QVERIFY(icon->isPausing());
        icon->setName(QStringLiteral("summary"));
        QVERIFY(!icon->isPausing());
        QVERIFY(icon->isRunning());
        QCOMPARE(icon->currentFrame(), QStringLiteral("assets/images/gif/summary1.png"));
        _clock->advance(1800ms);
        QCOMPARE(icon->position(), 44);
        QVERIFY(icon->isPausing());
        icon->setName(QStringLiteral("example"));
        QVERIFY(log.contains(QStringLiteral("videoGIF loaded frames from cache: example")));
        icon->setName(QStringLiteral("example")); // unchanged: nothing happens
        QCOMPARE(icon->position(), 0);
    }

    // The restart after the pause dies with the view, and the cache goes with it.
    void titleRemovedDuringThePause()
    {
        QQmlEngine engine;
        auto icon = titleIcon(engine, QStringLiteral("example"));
        _clock->advance(2000ms);
        QVERIFY(icon->isPausing());
        QVERIFY(VideoGifWidget::isCached(QStringLiteral("example")));
        icon.reset();
        QVERIFY(!VideoGifWidget::isCached(QStringLiteral("example")));
        _clock->advance(20s);
        QCOMPARE(_clock->activeTimers(), 0);
    }

    // Hidden, an icon neither wakes nor decodes; shown again, it is where its time says.
    void hiddenSleeps()
    {
        QQmlEngine engine;
        auto icon = titleIcon(engine, QStringLiteral("example"));
        icon->setVisible(false);
        QCOMPARE(_clock->activeTimers(), 0);
        _clock->advance(500ms);
        QCOMPARE(icon->position(), 0);
        icon->setVisible(true);
        QCOMPARE(icon->position(), 12);
        _clock->advance(1300ms);
        QVERIFY(icon->isPausing());
    }

    // Every frame file the views name is in the resources, at its size; so is each title
    // picture.
    void picturesExist_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QSize>("size");
        for (int status = 0; status < 4; ++status) {
            const AiHeadGifWidget::Request r = AiHeadGifWidget::forStatus(status);
            QTest::newRow(qPrintable(r.name))
                << AiHeadGifWidget::framePaths(r.name, r.count) << QSize(182, 182);
        }
        for (const QString &name : titleNames) {
            QTest::newRow(qPrintable(QStringLiteral("gif ") + name))
                << VideoGifWidget::framePaths(name) << QSize(216, 90);
            QTest::newRow(qPrintable(QStringLiteral("title ") + name))
                << QStringList{QStringLiteral("assets/images/title/%1.png").arg(name)} << QSize(432, 180);
        }
    }
    void picturesExist()
    {
        QFETCH(QStringList, frames);
        QFETCH(QSize, size);
        for (const QString &frame : frames) {
            QImageReader reader(QStringLiteral(":/") + frame);
            QVERIFY2(reader.canRead(), qPrintable(frame));
            QCOMPARE(reader.size(), size);
        }
    }

    // Drawn in a window: the frames are preloaded after the first frame is on screen, and the
    // picture shown is the frame's. A name without pictures draws nothing and says why.
    void drawnAndPreloaded()
    {
        MessageCapture log;
        ViewFixture view(R"(
import QtQuick
import Kalvo
Window {
    width: 600
    height: 300
    color: "black"
    AiHeadGifWidget { objectName: "head"; status: 0 }
    VideoGifWidget { objectName: "title"; x: 200; name: "knowledge" }
    VideoGifWidget { objectName: "missing"; x: 200; y: 150; name: "no_such_icon" }
}
)");
        QVERIFY(view.window);
        auto *widget = view.find<AiHeadGifWidget>(QStringLiteral("head"));
        auto *title = view.find<VideoGifWidget>(QStringLiteral("title"));
        auto *missing = view.find<VideoGifWidget>(QStringLiteral("missing"));
        QVERIFY(widget && title && missing);
        // The title icon preloads in batches with a millisecond between them.
        for (int i = 0; i < 400 && !log.contains(QStringLiteral("videoGIF finished preloading: knowledge"));
             ++i) {
            _clock->advance(1ms);
            QTest::qWait(5);
        }
        QVERIFY(widget->isPreloaded() && title->isPreloaded());
        QVERIFY(log.contains(QStringLiteral("videoGIF finished preloading: knowledge")));
        QTRY_VERIFY(log.contains(QStringLiteral("videoGIF finished preloading: ai_teacher_head")));
        QTRY_VERIFY(
            log.contains(QStringLiteral("videoGIF preload error: assets/images/gif/no_such_icon1.png")));

        const QImage shot = view.window->grabWindow();
        const QImage frame = QImage(QStringLiteral(":/") + widget->currentFrame())
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Over black, a premultiplied pixel shows as its colour channels.
        for (const QPoint at : {QPoint(91, 94), QPoint(60, 130), QPoint(120, 40)}) {
            const QRgb p = frame.pixel(at);
            QCOMPARE(QColor(shot.pixel(at)), QColor(qRed(p), qGreen(p), qBlue(p)));
        }
        const QRect empty(200, 150, 216, 90);
        for (int y = empty.top(); y <= empty.bottom(); y += 9) {
            for (int x = empty.left(); x <= empty.right(); x += 9)
                QCOMPARE(QColor(shot.pixel(x, y)), QColor(Qt::black));
        }
    }

    // A view removed while its frames are being decoded is simply gone: the decoding that
    // finishes later is dropped.
    void removedWhilePreloading()
    {
        MessageCapture log;
        // The decoding waits until the view has gone: every worker is kept busy till then.
        QThreadPool *pool = QThreadPool::globalInstance();
        QSemaphore hold;
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([&hold] { hold.acquire(); });
        {
            ViewFixture view(R"(
import QtQuick
import Kalvo
Window {
    width: 300
    height: 300
    AiHeadGifWidget { objectName: "head"; status: 2 }
}
)");
            QVERIFY(view.window);
            auto *widget = view.find<AiHeadGifWidget>(QStringLiteral("head"));
            QTRY_VERIFY(widget->isPreloaded());
        }
        QVERIFY(log.contains(QStringLiteral("videoGIF preload error: the view was removed while preloading "
                                            "ai_teacher_head_noaction")));
        hold.release(pool->maxThreadCount());
        pool->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(!log.contains(QStringLiteral("videoGIF finished preloading: ai_teacher_head_noaction")));
    }

private:
    std::unique_ptr<ManualScheduler> _clock;
};

KALVO_QUICK_TEST_MAIN(TestFrameAnimation)
#include "tst_frame_animation.moc"
