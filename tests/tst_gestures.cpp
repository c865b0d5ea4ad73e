/*
 * Plays scripted pointer steps into GestureRecognizer and compares the full list of gestures it
 * emits, each with its time, with an expected list. Time comes from a ManualScheduler that init()
 * makes before a test body creates its recognizer: play() advances it and Recorder reads it, so a
 * wait in a script takes no real time. The last test sends mouse events to a GestureArea in a
 * window, on the same clock, to check that the area passes them on.
 */
#include "components/lesson/gesture_area.h"
#include "components/lesson/gesture_recognizer.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/view_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// arg() prints a double in its shortest form, so QPointF(10, 10) becomes "10,10" with no decimals;
// the expected strings in the table rely on this.
QString point(QPointF p)
{
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

// Writes down every gesture with the time it came, in ms since the recorder was made.
class Recorder
{
public:
    // The slots hold `this` and are connected without a context object, so they last as long as
    // `g` does. `g` must emit nothing after the recorder is gone; sequences() declares the
    // recorder after `g` and plays the whole script while both live.
    Recorder(GestureRecognizer &g, const ManualScheduler &clock) : _clock(clock), _start(clock.now())
    {
        // Builds a slot for the signals that carry only a position. `what` is kept as a bare
        // pointer, which is fine for the string literals passed here.
        auto one = [this](const char *what) { return [this, what](QPointF p) { add(what, point(p)); }; };
        QObject::connect(&g, &GestureRecognizer::tapped, one("tap"));
        QObject::connect(&g, &GestureRecognizer::doubleTapPressed, one("doubleTapPress"));
        QObject::connect(&g, &GestureRecognizer::doubleTapped, one("doubleTap"));
        QObject::connect(&g, &GestureRecognizer::longPressed, one("longPress"));
        QObject::connect(&g, &GestureRecognizer::longPressReleased, one("longPressRelease"));
        QObject::connect(&g, &GestureRecognizer::dragStarted, one("dragStart"));
        QObject::connect(&g, &GestureRecognizer::dragUpdated, [this](QPointF p, QPointF offset) {
            add("dragUpdate", point(p) + ' ' + point(offset));
        });
        QObject::connect(&g, &GestureRecognizer::dragEnded,
                         [this](QPointF offset) { add("dragEnd", point(offset)); });
    }
    QStringList events;

private:
    void add(const char *what, const QString &args)
    {
        // A tap at 10,10 that comes 380 ms after the start is written as "tap 10,10 @380".
        events
            << QStringLiteral("%1 %2 @%3").arg(QLatin1String(what), args).arg(_start.msecsTo(_clock.now()));
    }
    const ManualScheduler &_clock;
    QDateTime _start;
};

// Plays a script of steps separated by ";": "p x,y" press, "m x,y" move, "r x,y" release,
// "c" the pointer taken away, "w ms" time passing.
void play(GestureRecognizer &g, ManualScheduler &clock, const QString &script)
{
    // A trailing ";" is allowed, but a piece made of blanks only is not empty and ends up as an
    // unknown step.
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = step.trimmed().split(QLatin1Char(' '));
        const QString op = parts.at(0);
        QPointF at;
        // Only a step with a comma has a point; for "c" and "w 80" `at` stays unused.
        if (parts.size() > 1 && parts.at(1).contains(QLatin1Char(','))) {
            const QStringList xy = parts.at(1).split(QLatin1Char(','));
            at = QPointF(xy.at(0).toDouble(), xy.at(1).toDouble());
        }
        // Steps follow each other with no time between them unless a "w" stands there, so "p
        // 100,50; m 105,90" happens within one millisecond. An unknown step fails the test and
        // ends the script.
        if (op == u"p")
            g.press(at);
        else if (op == u"m")
            g.move(at);
        else if (op == u"r")
            g.release(at);
        else if (op == u"c")
            g.cancel();
        else if (op == u"w")
            clock.advance(std::chrono::milliseconds(parts.at(1).toInt()));
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

using Axis = GestureRecognizer::DragAxis;

} // namespace

class TestGestures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each data row too, so no timer or elapsed time carries over from
    // one script to the next.
    void init() { _clock = std::make_unique<ManualScheduler>(); }
    void cleanup() { _clock.reset(); }

    // The lists hold everything that is emitted, so an extra gesture fails a row as much as a
    // missing one. The axis travels as an int and is cast back in sequences().
    void sequences_data()
    {
        QTest::addColumn<bool>("doubleTap");
        QTest::addColumn<bool>("longPress");
        QTest::addColumn<int>("axis");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected");
        const int none = int(Axis::None);
        const int sideways = int(Axis::Horizontal);
        const int any = int(Axis::Both);

        // Released at 80, looked at until 379: one millisecond short of the 300 ms interval.
        QTest::newRow("a tap waits for the double-tap interval")
            << true << false << none << "p 10,10; w 80; r 10,10; w 299" << QStringList{};
        // 80 + 300 = 380. The position is that of the press, 10,10, not that of the release,
        // 11,10.
        QTest::newRow("then it comes")
            << true << false << none << "p 10,10; w 80; r 11,10; w 300" << QStringList{"tap 10,10 @380"};
        QTest::newRow("without double taps a tap comes at the release")
            << false << false << none << "p 10,10; w 80; r 10,10" << QStringList{"tap 10,10 @80"};
        QTest::newRow("a double tap on its second press, and its release")
            << true << false << none << "p 10,10; w 60; r 10,10; w 150; p 14,12; w 40; r 14,12; w 400"
            << QStringList{"doubleTapPress 14,12 @210", "doubleTap 14,12 @250"};
        // The first tap comes at 60 + 300 = 360, the second press at 361. That one is released at
        // 421 and so gives its tap at 721.
        QTest::newRow("a second press after the interval: two taps")
            << true << false << none << "p 10,10; w 60; r 10,10; w 301; p 10,10; w 60; r 10,10; w 300"
            << QStringList{"tap 10,10 @360", "tap 10,10 @721"};
        // The press at 200,10 cannot belong to a double tap, so the first tap is sent with it at
        // 150 instead of at 350.
        QTest::newRow("a second press far away: the first tap at once")
            << true << false << none << "p 10,10; w 50; r 10,10; w 100; p 200,10; w 50; r 200,10; w 300"
            << QStringList{"tap 10,10 @150", "tap 200,10 @500"};
        QTest::newRow("a long press and its release")
            << true << true << none << "p 10,10; w 500; w 300; r 12,11"
            << QStringList{"longPress 10,10 @500", "longPressRelease 12,11 @800"};
        QTest::newRow("a press shorter than a long press is a tap")
            << true << true << none << "p 10,10; w 499; r 10,10; w 300" << QStringList{"tap 10,10 @799"};
        QTest::newRow("without long presses a held press is a tap")
            << true << false << none << "p 10,10; w 900; r 10,10; w 300" << QStringList{"tap 10,10 @1200"};
        // The pointer is 10 across and 4 down from the press, still within the slop, and the tap
        // reports where the press was.
        QTest::newRow("small moves keep a tap")
            << true << true << none << "p 10,10; m 20,14; r 20,14; w 300" << QStringList{"tap 10,10 @300"};
        QTest::newRow("a move beyond the slop is neither tap nor long press")
            << true << true << none << "p 10,10; w 50; m 40,10; w 600; r 40,10; w 400" << QStringList{};
        // Offsets count from the press: 130 - 100 = 30, then 60 - 100 = -40. The start is reported
        // at the press point, in the same millisecond as the first update, and turning back does
        // not end the drag.
        QTest::newRow("a sideways drag with its offset")
            << true << true << sideways << "p 100,50; w 20; m 130,55; w 20; m 60,52; r 60,52"
            << QStringList{"dragStart 100,50 @20", "dragUpdate 130,55 30,5 @20", "dragUpdate 60,52 -40,2 @40",
                           "dragEnd -40,2 @40"};
        QTest::newRow("an upright drag is no sideways drag")
            << true << true << sideways << "p 100,50; m 105,90; m 105,120; r 105,120; w 400" << QStringList{};
        QTest::newRow("a drag any way")
            << true << false << any << "p 100,50; m 105,90; r 105,90"
            << QStringList{"dragStart 100,50 @0", "dragUpdate 105,90 5,40 @0", "dragEnd 5,40 @0"};
        QTest::newRow("moving after a long press keeps it a long press")
            << true << true << sideways << "p 10,10; w 500; m 80,10; r 80,10"
            << QStringList{"longPress 10,10 @500", "longPressRelease 80,10 @500"};
        // cancel() brings no position, so the release reports the last one known, 11,10 from the
        // move.
        QTest::newRow("a long press taken away is released")
            << true << true << none << "p 10,10; w 600; m 11,10; c"
            << QStringList{"longPress 10,10 @500", "longPressRelease 11,10 @600"};
        QTest::newRow("a drag taken away ends")
            << true << false << sideways << "p 0,0; m 30,0; c"
            << QStringList{"dragStart 0,0 @0", "dragUpdate 30,0 30,0 @0", "dragEnd 30,0 @0"};
        // The second press is held from 100 to 800, longer than the 500 ms of a long press.
        QTest::newRow("the second press of a double tap is no long press")
            << true << true << none << "p 10,10; r 10,10; w 100; p 10,10; w 700; r 10,10"
            << QStringList{"doubleTapPress 10,10 @100", "doubleTap 10,10 @800"};
        // The press was already reported at 100 when the pointer moved off. After that comes
        // neither a double tap nor a tap, nor a drag, although sideways drags are on.
        QTest::newRow("a second press that moves off completes no double tap")
            << true << false << sideways << "p 10,10; r 10,10; w 100; p 10,10; m 60,10; r 60,10; w 400"
            << QStringList{"doubleTapPress 10,10 @100"};
        QTest::newRow("a tap waiting for its interval is kept when the pointer is taken")
            << true << false << none << "p 10,10; r 10,10; c; w 300" << QStringList{"tap 10,10 @300"};
    }
    void sequences()
    {
        QFETCH(bool, doubleTap);
        QFETCH(bool, longPress);
        QFETCH(int, axis);
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        GestureRecognizer g;
        g.setDoubleTapEnabled(doubleTap);
        g.setLongPressEnabled(longPress);
        g.setDragAxis(Axis(axis));
        Recorder recorder(g, *_clock);
        play(g, *_clock, script);
        QCOMPARE(recorder.events, expected);
    }

    // Every press is reported where it lands, the second one of a double tap too.
    void pressesAreReported()
    {
        GestureRecognizer g;
        QList<QPointF> presses;
        connect(&g, &GestureRecognizer::pressed, [&](QPointF p) { presses << p; });
        play(g, *_clock, "p 10,10; r 10,10; w 100; p 30,20; r 30,20");
        QCOMPARE(presses, (QList<QPointF>{{10, 10}, {30, 20}}));
    }

    // The area hands the mouse to its recognizer: a click is a tap after the interval, a
    // double click a double tap; a press it loses (the area hidden) ends its long press.
    void areaForwardsTheMouse()
    {
        // The double-tap setting is left alone here, and the wait for the first tap below relies
        // on its default being on.
        ViewFixture view(R"(
import QtQuick
import Kalvo
Window {
    width: 400
    height: 300
    GestureArea {
        objectName: "area"
        anchors.fill: parent
        longPressEnabled: true
        dragAxis: GestureArea.HorizontalDrag
    }
}
)");
        QVERIFY(view.window);
        auto *area = view.find<GestureArea>(QStringLiteral("area"));
        QVERIFY(area);
        QSignalSpy taps(area, &GestureArea::tapped);
        QSignalSpy doubles(area, &GestureArea::doubleTapPressed);
        QSignalSpy held(area, &GestureArea::longPressed);
        QSignalSpy released(area, &GestureArea::longPressReleased);
        QSignalSpy drags(area, &GestureArea::dragUpdated);

        QTest::mouseClick(view.window, Qt::LeftButton, {}, QPoint(50, 60));
        QCOMPARE(taps.count(), 0);
        _clock->advance(300ms);
        QCOMPARE(taps.count(), 1);
        QCOMPARE(taps.first().first().toPointF(), QPointF(50, 60));

        // The clock does not move between this click and the next press, so the press falls within
        // the interval and 2 pixels away.
        QTest::mouseClick(view.window, Qt::LeftButton, {}, QPoint(80, 60));
        QTest::mousePress(view.window, Qt::LeftButton, {}, QPoint(82, 60));
        QCOMPARE(doubles.count(), 1);
        QVERIFY(area->isPressed());
        QTest::mouseRelease(view.window, Qt::LeftButton, {}, QPoint(82, 60));
        _clock->advance(300ms);
        QCOMPARE(taps.count(), 1);

        QTest::mousePress(view.window, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(view.window, QPoint(160, 104));
        QCOMPARE(drags.count(), 1);
        QCOMPARE(drags.last().at(1).toPointF(), QPointF(60, 4));
        QTest::mouseRelease(view.window, Qt::LeftButton, {}, QPoint(160, 104));

        QTest::mousePress(view.window, Qt::LeftButton, {}, QPoint(100, 100));
        _clock->advance(500ms);
        QCOMPARE(held.count(), 1);
        // Hiding takes the press away without a mouse release. The release sent afterwards must
        // not report the end of the long press a second time.
        area->setVisible(false);
        QCOMPARE(released.count(), 1);
        QVERIFY(!area->isPressed());
        QTest::mouseRelease(view.window, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(released.count(), 1);
    }

private:
    std::unique_ptr<ManualScheduler> _clock;
};

KALVO_QUICK_TEST_MAIN(TestGestures)
#include "tst_gestures.moc"
