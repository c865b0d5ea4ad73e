#include "components/lesson/gradient_border_painter.h"
#include "components/lesson/stepped_marks.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/test_env.h"
#include "tests/support/view_fixture.h"

#include <QAnimationDriver>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QVariantAnimation>
#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Runs Qt Quick's own animations on a clock the test moves.
class SteppedDriver : public QAnimationDriver
{
public:
    // Qt adds this to the time it had when the driver started.
    qint64 elapsed() const override { return _now - _startedAt; }
    void start() override
    {
        _startedAt = _now;
        QAnimationDriver::start();
    }
    void stepTo(qint64 now)
    {
        // Animations start on the next turn of the event loop.
        QCoreApplication::processEvents();
        _now = now;
        advance();
    }

private:
    qint64 _now = 0;
    qint64 _startedAt = 0;
};

// The marks' motion as property animations, the way the marks were first written: three values
// on endless sequences. The marks must move exactly so, at any frame time.
const char *barsReference = R"(
import QtQuick
Item {
    id: root
    property bool running: true
    property var values: [a.v, b.v, c.v]
    component Bar: QtObject {
        id: bar
        property int index
        property real v: 0.4
        property SequentialAnimation anim: SequentialAnimation {
            running: root.running
            loops: Animation.Infinite
            PauseAnimation { duration: bar.index * 160 }
            NumberAnimation { target: bar; property: "v"; to: 1; duration: 320; easing.type: Easing.InOutSine }
            NumberAnimation { target: bar; property: "v"; to: 0.3; duration: 320; easing.type: Easing.InOutSine }
            PauseAnimation { duration: (2 - bar.index) * 160 }
        }
    }
    property Bar a: Bar { index: 0 }
    property Bar b: Bar { index: 1 }
    property Bar c: Bar { index: 2 }
}
)";

const char *dotsReference = R"(
import QtQuick
Item {
    id: root
    property bool running: true
    property var values: [a.v, b.v, c.v]
    component Dot: QtObject {
        id: dot
        property int index
        property real v: 1
        property SequentialAnimation anim: SequentialAnimation {
            running: root.running
            loops: Animation.Infinite
            PauseAnimation { duration: dot.index * 200 }
            NumberAnimation { target: dot; property: "v"; from: 0.35; to: 1; duration: 300; easing.type: Easing.InOutQuad }
            NumberAnimation { target: dot; property: "v"; to: 0.35; duration: 300; easing.type: Easing.InOutQuad }
            PauseAnimation { duration: (2 - dot.index) * 200 }
        }
    }
    property Dot a: Dot { index: 0 }
    property Dot b: Dot { index: 1 }
    property Dot c: Dot { index: 2 }
}
)";

const char *pulseReference = R"(
import QtQuick
Item {
    id: root
    property bool running: true
    property real v: 0
    property var values: [v, v, v]
    SequentialAnimation on v {
        running: root.running
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1200 }
        NumberAnimation { from: 1; to: 0; duration: 1200 }
    }
}
)";

using Motion = qreal (*)(int, qint64, qreal);

qreal pulse(int, qint64 elapsed, qreal)
{
    return GradientBorderPainter::pulseAt(elapsed);
}

} // namespace

class TestMarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { _clock = std::make_unique<ManualScheduler>(); }
    void cleanup() { _clock.reset(); }

    // Frame for frame as the animations, over several cycles, through a stop in the middle of a
    // swell and a start again from what was left on screen.
    void motionAsTheAnimations_data()
    {
        QTest::addColumn<QByteArray>("reference");
        QTest::addColumn<int>("motion");
        QTest::addColumn<qreal>("rest");
        QTest::newRow("bars") << QByteArray(barsReference) << 0 << 0.4;
        QTest::newRow("dots") << QByteArray(dotsReference) << 1 << 1.0;
        QTest::newRow("border pulse") << QByteArray(pulseReference) << 2 << 0.0;
    }
    void motionAsTheAnimations()
    {
        QFETCH(QByteArray, reference);
        QFETCH(int, motion);
        QFETCH(qreal, rest);
        const Motion at = motion == 0 ? &MarkBars::level : motion == 1 ? &MarkDots::opacityAt : &pulse;

        SteppedDriver driver;
        driver.install();
        // While no animation runs, Qt's animation clock follows the wall clock, and the first
        // frame after a start hands the time that passed since the last frame (up to 50 ms of it)
        // to the animations just started: on a busy machine that put the reference ahead of the
        // marks by the time the row took to make it. An animation running for the whole row keeps
        // the driver going, and takes that time at this first step, before the reference exists.
        QVariantAnimation keepsTheDriverGoing;
        keepsTheDriverGoing.setStartValue(0.0);
        keepsTheDriverGoing.setEndValue(1.0);
        keepsTheDriverGoing.setDuration(1000);
        keepsTheDriverGoing.setLoopCount(-1);
        keepsTheDriverGoing.start();
        driver.stepTo(0);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(reference, QUrl(QStringLiteral("qrc:/tests/Reference.qml")));
        std::unique_ptr<QObject> animated(component.create());
        QVERIFY2(animated, qPrintable(component.errorString()));

        std::array<qreal, 3> from{rest, rest, rest};
        qint64 startedAt = 0;
        QString differs;
        const auto compare = [&](qint64 now, bool running) {
            driver.stepTo(now);
            const QVariantList values = animated->property("values").toList();
            for (int i = 0; i < 3 && differs.isEmpty(); ++i) {
                const qreal expected = values.at(i).toReal();
                // The animations start on a turn of the event loop, a few ms late: a jump
                // matches within that.
                qreal ours = running ? at(i, now - startedAt, from[i]) : from[i];
                for (int late = -6; running && late <= 6 && qAbs(expected - ours) > 0.02; late += 2)
                    ours = at(i, qMax<qint64>(0, now - startedAt + late), from[i]);
                if (qAbs(expected - ours) > 0.02)
                    differs = QStringLiteral("%1 at %2 ms: %3, the animation %4")
                                  .arg(i)
                                  .arg(now)
                                  .arg(ours)
                                  .arg(expected);
            }
            return differs.isEmpty();
        };
        driver.stepTo(0);
        qint64 now = 0;
        for (; now <= 2900 && compare(now, true); now += 7) {
        }
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        // Stopped mid-swell: the values stay, and the next start goes on from them.
        for (int i = 0; i < 3; ++i)
            from[i] = at(i, now - startedAt, from[i]);
        driver.stepTo(now);
        animated->setProperty("running", false);
        for (const qint64 later : {now + 40, now + 300})
            QVERIFY2(compare(later, false), qPrintable(differs));
        now += 300;
        animated->setProperty("running", true);
        startedAt = now;
        for (; now <= 6000 && compare(now, true); now += 11) {
        }
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        animated.reset();
        keepsTheDriverGoing.stop();
        driver.uninstall();
    }

    // On the scheduler's clock: the marks move while shown and playing, keep what they show
    // while hidden or paused, and run no timer then.
    void movesOnlyWhileShown()
    {
        ViewFixture view(R"(
import QtQuick
import Kalvo
Window {
    width: 200
    height: 100
    PlayingMark { objectName: "bars"; width: 21; height: 21 }
    AnsweringMark { objectName: "dots"; x: 100 }
}
)");
        QVERIFY(view.window);
        auto *bars = view.find<MarkBars>(QStringLiteral("bars"));
        auto *dots = view.find<MarkDots>(QStringLiteral("dots"));
        QVERIFY(bars && dots);
        QVERIFY(bars->isMoving() && dots->isMoving());
        QCOMPARE(bars->barLevel(1), 0.4);
        _clock->advance(160ms + 160ms);
        QCOMPARE(bars->barLevel(0), 1.0);
        QCOMPARE(bars->barLevel(1), 0.7);
        QVERIFY(dots->dotOpacity(1) < 1.0);
        QCOMPARE(dots->dotOpacity(2), 1.0); // before its first swell, at 400 ms
        QVERIFY(_clock->activeTimers() > 0);

        bars->setProperty("playing", false);
        dots->setVisible(false);
        QVERIFY(!bars->isMoving() && !dots->isMoving());
        QCOMPARE(_clock->activeTimers(), 0);
        _clock->advance(500ms);
        QCOMPARE(bars->barLevel(0), 1.0);
        QCOMPARE(bars->barLevel(1), 0.7);

        // Going on from there: each bar waits its turn, then rises from where it stood.
        bars->setProperty("playing", true);
        _clock->advance(160ms);
        QCOMPARE(bars->barLevel(0), 1.0);
        QCOMPARE(bars->barLevel(1), 0.7);
        _clock->advance(320ms);
        QCOMPARE(bars->barLevel(0), 0.65);
        QCOMPARE(bars->barLevel(1), 1.0);
        QVERIFY(_clock->activeTimers() > 0);
    }

    // The AI border pulses on its own while shown, from 0 each time it shows.
    void borderPulsesWhileShown()
    {
        ViewFixture view(R"(
import QtQuick
import Kalvo
Window {
    width: 200
    height: 200
    GradientBorderPainter { objectName: "border"; width: 150; height: 150; pulsing: true }
}
)");
        QVERIFY(view.window);
        auto *border = view.find<GradientBorderPainter>(QStringLiteral("border"));
        QVERIFY(border);
        QCOMPARE(border->shownValue(), 0.0);
        _clock->advance(600ms);
        QCOMPARE(border->shownValue(), 0.5);
        _clock->advance(900ms);
        QCOMPARE(border->shownValue(), 0.75);
        border->setVisible(false);
        QCOMPARE(_clock->activeTimers(), 0);
        _clock->advance(300ms);
        border->setVisible(true);
        QCOMPARE(border->shownValue(), 0.0);
        _clock->advance(2400ms + 300ms);
        QCOMPARE(border->shownValue(), 0.25);
        QCOMPARE(border->animationValue(), 0.0);
    }

    // Drawn as the rounded rectangles they replace: the same place and size, the edge within a
    // few levels (the caps are rounded a little differently).
    void looksAsRectangles_data()
    {
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<QByteArray>("rectangles");
        QTest::newRow("bars")
            << QByteArray("PlayingMark { width: 42; height: 42; playing: false; color: \"#FF4FCA\" }")
            << QByteArray("Repeater { model: 3; Rectangle { required property int index; x: index * 16; y: "
                          "42 - height; width: 10; height: 42 * 0.4; radius: 5; color: \"#FF4FCA\" } }");
        QTest::newRow("dots")
            << QByteArray("AnsweringMark { dot: 13; running: false }")
            << QByteArray("Repeater { model: 3; Rectangle { required property int index; x: index * 13 * "
                          "1.8; y: 6.5; width: 13; height: 13; radius: 6.5; color: \"#1EF9FF\" } }");
    }
    void looksAsRectangles()
    {
        QFETCH(QByteArray, mark);
        QFETCH(QByteArray, rectangles);
        ViewFixture view("import QtQuick\nimport Kalvo\nWindow { width: 120; height: 100; color: \"black\"\n"
                         "  Item { x: 7; y: 5; width: 50; height: 45; " +
                         mark + " }\n  Item { x: 7; y: 55; width: 50; height: 45; " + rectangles + " } }");
        QVERIFY(view.window);
        const QImage shot = view.window->grabWindow();
        int worst = 0;
        int lit = 0;
        for (int y = 0; y < 45; ++y) {
            for (int x = 0; x < 113; ++x) {
                const QRgb ours = shot.pixel(x, y);
                const QRgb theirs = shot.pixel(x, y + 50);
                worst = std::max({worst, qAbs(qRed(ours) - qRed(theirs)), qAbs(qGreen(ours) - qGreen(theirs)),
                                  qAbs(qBlue(ours) - qBlue(theirs))});
                lit += qGreen(theirs) > 0 || qRed(theirs) > 0;
            }
        }
        QVERIFY(lit > 100);
        QVERIFY2(worst <= 64, qPrintable(QString::number(worst)));
    }

private:
    std::unique_ptr<ManualScheduler> _clock;
};

KALVO_QUICK_TEST_MAIN(TestMarks)
#include "tst_marks.moc"
