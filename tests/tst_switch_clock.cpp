/*
 * Tests a clock view and an on-off switch against a time source moved by hand. init() sets up a
 * new scheduler before each test and cleanup() removes it, so angles and positions are compared
 * with exact figures rather than after real waiting. The state classes are tested on their own,
 * and the same figures are then looked for in items loaded from the two QML sources below. States
 * and views are local to their tests, so they are gone before cleanup() destroys the scheduler.
 */
#include "components/clock_widget.h"
#include "components/custom_switch.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/view_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

double degrees(double radians)
{
    return radians * 180.0 / M_PI;
}

// The tolerance is absolute, so it also works around 0, where a relative comparison would hardly
// allow any rounding. Angles are not wrapped: 360 is not near 0.
bool near(double a, double b)
{
    return qAbs(a - b) < 1e-9;
}

// The switch's value is bound to "on". A request is counted and its wanted value stored, but "on"
// changes only while "obey" is set, so a test can play an owner who agrees or one who ignores it.
const QByteArray switchQml = R"(
import QtQuick
import Kalvo
Window {
    width: 400
    height: 200
    property bool on: false
    property bool obey: false
    property int asks: 0
    property bool lastAsk: false
    CustomSwitch {
        objectName: "switch"
        x: 100
        y: 100
        value: on
        trackHeight: 22
        thumbSize: 24
        activeTrackColor: "#1EF9FF"
        inactiveTrackColor: "#445566"
        onChanged: wanted => { asks++; lastAsk = wanted; if (obey) on = wanted }
    }
}
)";

// The window is 1280 wide, which sets the scale of 1280 / 1920 that the view test computes with.
const QByteArray clockQml = R"(
import QtQuick
import Kalvo
Window {
    width: 1280
    height: 720
    ClockWidget {
        objectName: "clock"
        x: 800
        y: 300
    }
}
)";

} // namespace

class TestSwitchClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { _clock = std::make_unique<ManualScheduler>(); }
    void cleanup() { _clock.reset(); }

    // Degrees clockwise from the right, as the hands lie in their pictures; -90 is 12 o'clock.
    void handAngles_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<double>("hour");
        QTest::addColumn<double>("minute");
        // The hour hand moves 30 degrees an hour, minutes included: 3.5 * 30 - 90 = 15. The minute
        // hand moves 6 degrees a minute: 30 * 6 - 90 = 90.
        QTest::newRow("15:30: between 3 and 4, straight down") << QTime(15, 30) << 15.0 << 90.0;
        QTest::newRow("00:00: both up") << QTime(0, 0) << -90.0 << -90.0;
        QTest::newRow("12:00: both up") << QTime(12, 0) << -90.0 << -90.0;
        // 9.75 * 30 - 90 = 202.5, so angles run on past 180 instead of turning negative.
        QTest::newRow("09:45") << QTime(9, 45) << 202.5 << 180.0;
        // Neither hand counts the seconds: the hour hand stands at 359.5 - 90 = 269.5 as at
        // 23:59:00, the minute hand at 59 * 6 - 90 = 264.
        QTest::newRow("23:59:59: the minute hand jumps only by the minute")
            << QTime(23, 59, 59) << 269.5 << 264.0;
    }
    void handAngles()
    {
        QFETCH(QTime, time);
        QFETCH(double, hour);
        QFETCH(double, minute);
        QVERIFY2(near(degrees(ClockWidgetState::hourRadians(time)), hour),
                 qPrintable(QString::number(degrees(ClockWidgetState::hourRadians(time)))));
        QVERIFY(near(degrees(ClockWidgetState::minuteRadians(time)), minute));
    }

    void dateLine_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        // Seven days in a row take in every weekday name. Months and days are written without a
        // leading zero.
        QTest::newRow("Monday") << QDate(2024, 6, 3) << "6月3日 星期一";
        QTest::newRow("Tuesday") << QDate(2024, 6, 4) << "6月4日 星期二";
        QTest::newRow("Wednesday") << QDate(2024, 6, 5) << "6月5日 星期三";
        QTest::newRow("Thursday") << QDate(2024, 6, 6) << "6月6日 星期四";
        QTest::newRow("Friday") << QDate(2024, 6, 7) << "6月7日 星期五";
        QTest::newRow("Saturday") << QDate(2024, 6, 8) << "6月8日 星期六";
        QTest::newRow("Sunday") << QDate(2024, 6, 9) << "6月9日 星期日";
        QTest::newRow("two-digit month and day") << QDate(2024, 12, 25) << "12月25日 星期三";
        QTest::newRow("first of January") << QDate(2026, 1, 1) << "1月1日 星期四";
    }
    void dateLine()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(ClockWidgetState::dateLine(date), text);
    }

    void clockFollowsTheTimeWithinASecond()
    {
        // Half a second before midnight, so one second more changes the date and brings both hands
        // to the top.
        _clock->setNow(QDateTime(QDate(2024, 6, 5), QTime(23, 59, 59, 500)));
        ClockWidgetState clock;
        QCOMPARE(clock.dateText(), QStringLiteral("6月5日 星期三"));
        QVERIFY(near(clock.minuteAngle(), 264));
        QSignalSpy changed(&clock, &ClockWidgetState::timeChanged);
        _clock->advance(1s);
        QCOMPARE(clock.dateText(), QStringLiteral("6月6日 星期四"));
        QVERIFY(near(clock.hourAngle(), -90));
        QVERIFY(near(clock.minuteAngle(), -90));
        // The date and both angles have changed, and one signal stands for them all.
        QCOMPARE(changed.size(), 1);
    }

    // The second hand starts at its picture's direction whatever the seconds, and turns once
    // a minute from there.
    void secondHandTurnsFromWhereItStarted()
    {
        _clock->setNow(QDateTime(QDate(2024, 6, 5), QTime(10, 0, 20)));
        ClockWidgetState clock;
        // Starting at 20 seconds gives 0, not 120: the angle counts the time since the object was
        // made.
        QVERIFY(near(clock.secondAngle(), 0));
        _clock->advance(15s);
        QVERIFY(near(clock.secondAngle(), 90));
        // 30.5 seconds in all, at 6 degrees each, make 183, so the hand also moves between whole
        // seconds.
        _clock->advance(15s + 500ms);
        QVERIFY(near(clock.secondAngle(), 183));
        // This completes the 60 seconds, and the full turn has to read as 0 rather than 360.
        _clock->advance(29s + 500ms);
        QVERIFY(near(clock.secondAngle(), 0));
    }

    void clockView()
    {
        _clock->setNow(QDateTime(QDate(2024, 6, 5), QTime(15, 30, 10)));
        ViewFixture view(clockQml);
        QVERIFY(view.window);
        QQuickItem *clock = view.find(QStringLiteral("clock"));
        QVERIFY(clock);
        const qreal dx = 1280.0 / 1920;
        QCOMPARE(clock->width(), 230 * dx);
        QCOMPARE(clock->height(), 200 * dx);
        QQuickItem *hour = view.find(QStringLiteral("hourHand"));
        QQuickItem *minute = view.find(QStringLiteral("minuteHand"));
        QVERIFY(near(hour->rotation(), 15));
        QVERIFY(near(minute->rotation(), 90));
        QCOMPARE(hour->width(), 60 * dx);
        QCOMPARE(minute->width(), 80 * dx);
        // Both pivot at their left ends on the clock's centre.
        const QPointF centre = clock->mapToScene(QPointF(clock->width() / 2, clock->height() / 2));
        // The middle of the left edge must land on the centre although the hands are turned by 15
        // and 90 degrees, which holds only if they rotate about that very point.
        QCOMPARE(hour->mapToScene(QPointF(0, hour->height() / 2)), centre);
        QCOMPARE(minute->mapToScene(QPointF(0, minute->height() / 2)), centre);
        QQuickItem *second = view.find(QStringLiteral("secondHand"));
        QCOMPARE(second->width(), 230 * dx);
        _clock->advance(20s);
        // 20 seconds * 6 = 120, counted from the start of the view and not from the 10 seconds on
        // the clock. The item may follow the state a little later, hence the retry.
        QTRY_VERIFY(near(second->rotation(), 120));
        QQuickItem *date = view.find(QStringLiteral("dateLine"));
        QCOMPARE(date->property("text").toString(), QStringLiteral("6月5日 星期三"));
        // The bottom of the date line lies 32 px below that of the clock at this window width.
        QCOMPARE(date->y() + date->height(), clock->height() + 32);
        QCOMPARE(date->property("font").value<QFont>().pixelSize(), 20);
    }

    void switchCreatedOnShowsOnAtOnce()
    {
        CustomSwitchState state;
        // Set before completion, the value is a starting state and not a change, so there is no
        // slide.
        state.setValue(true);
        state.componentComplete();
        QCOMPARE(state.position(), 1.0);
        QVERIFY(!state.moving());
    }

    // A change of mind half way turns the thumb back from where it is.
    void switchReversesFromWhereItIs()
    {
        CustomSwitchState state;
        state.componentComplete();
        state.setValue(true);
        QCOMPARE(state.position(), 0.0);
        QVERIFY(state.moving());
        _clock->advance(100ms);
        // A full slide takes 200 ms, so half the time gives half the way.
        QCOMPARE(state.position(), 0.5);
        state.setValue(true); // unchanged: nothing happens
        _clock->advance(50ms);
        // 150 of 200 ms: setting the same value again has not restarted the slide.
        QCOMPARE(state.position(), 0.75);
        state.setValue(false);
        QCOMPARE(state.position(), 0.75);
        _clock->advance(100ms);
        // The way back runs at the same speed, 0.5 in 100 ms, starting at 0.75. It therefore ends
        // after 150 ms and not after a full 200.
        QCOMPARE(state.position(), 0.25);
        _clock->advance(50ms);
        QCOMPARE(state.position(), 0.0);
        QVERIFY(!state.moving());
        _clock->advance(1s);
        // Time going on after the end must not carry the position below 0.
        QCOMPARE(state.position(), 0.0);
    }

    // A tap only asks the owner; an owner that ignores it leaves the switch as it is.
    void switchTapAsksTheOwner()
    {
        ViewFixture view(switchQml);
        QVERIFY(view.window);
        QQuickItem *sw = view.find(QStringLiteral("switch"));
        QQuickItem *thumb = view.find(QStringLiteral("thumb"));
        QQuickItem *track = view.find(QStringLiteral("track"));
        QVERIFY(sw && thumb && track);
        QCOMPARE(sw->width(), 44.0);
        QCOMPARE(sw->height(), 24.0);
        QCOMPARE(track->height(), 22.0);
        // The 22 px track is centred in the 24 px height set by the thumb: (24 - 22) / 2 = 1.
        QCOMPARE(track->y(), 1.0);

        view.tap(sw);
        QCOMPARE(view.root()->property("asks").toInt(), 1);
        // The request carries the opposite of the current value.
        QCOMPARE(view.root()->property("lastAsk").toBool(), true);
        // Longer than a whole slide, plus a short real wait for the event loop, so a thumb that
        // moved without consent would be seen.
        _clock->advance(500ms);
        QTest::qWait(50);
        QCOMPARE(sw->property("value").toBool(), false);
        QCOMPARE(thumb->x(), 0.0);
        QCOMPARE(track->property("color").value<QColor>(), QColor(0x44, 0x55, 0x66));

        view.root()->setProperty("obey", true);
        // The owner now writes the wanted value to "on", and it comes back to the switch through
        // the binding.
        view.tap(sw);
        QCOMPARE(sw->property("value").toBool(), true);
        // The track turns at once; the thumb slides 20 px over 200 ms, always white.
        QCOMPARE(track->property("color").value<QColor>(), QColor(0x1E, 0xF9, 0xFF));
        _clock->advance(100ms);
        QTRY_COMPARE(thumb->x(), 10.0);
        _clock->advance(100ms);
        // The end of the travel is the switch's width less the thumb: 44 - 24 = 20.
        QTRY_COMPARE(thumb->x(), 20.0);
        QCOMPARE(thumb->property("color").value<QColor>(), QColor(Qt::white));
        view.tap(sw);
        // The switch is on by now, so this tap asks for off.
        QCOMPARE(view.root()->property("lastAsk").toBool(), false);
        QCOMPARE(sw->property("value").toBool(), false);
    }

    void switchShownOnHasItsThumbAtTheEnd()
    {
        // Only a copy of the source is edited, so the other test keeps its switch that starts off.
        // The time is not advanced: the thumb must be at 20 from the start.
        ViewFixture view(QByteArray(switchQml).replace("property bool on: false", "property bool on: true"));
        QVERIFY(view.window);
        QCOMPARE(view.find(QStringLiteral("thumb"))->x(), 20.0);
    }

private:
    // Made anew for each test and null in between, so no time or timer carries over.
    std::unique_ptr<ManualScheduler> _clock;
};

QTEST_MAIN(TestSwitchClock)
#include "tst_switch_clock.moc"
