/*
 * Checks how times and playback speeds are written as text. A row of texts_data names a form, a
 * value and the expected text; texts() passes the form and value to textsOf, which asks the shared
 * helper, the views or both, and compares each answer with that one text. A second data-driven
 * pair looks at wholeSeconds alone, with doubles that have no plain integer value. The rows share
 * no state, so a new case is just a new row.
 */
#include "components/video_components/countdown_widget_state.h"
#include "pages/earlier/earlier_page_state.h"
#include "pages/video/countdown_new_widget_state.h"
#include "pages/video/lesson_page_new_state.h"
#include "pages/video/video_time_text.h"
#include "platform/media/video_controls_state.h"
#include "utils/time_text.h"

#include <QTest>
#include <cmath>
#include <limits>

namespace {

// The texts a time or speed is written as, each with the views that write it.
enum class Form { Countdown, Controls, ControlsWithHours, Duration, LessonPage, Speed };

// Every text `form` gives for `value` (seconds; the speed for Speed), from the helper and from
// each view that writes it, so one of them going its own way shows.
QStringList textsOf(Form form, double value)
{
    // A lambda, so the cast runs only for the two controls forms. Casting NaN or infinity to an
    // integer is undefined, and the Duration and LessonPage rows do carry such values.
    const auto ms = [value] { return qint64(value * 1000); };
    switch (form) {
    case Form::Countdown:
        // Plain casts, with no wholeSeconds in between: a Countdown row must hold a finite value
        // that fits an int.
        return {time_text::paddedMinutesSeconds(qint64(value)), CountdownWidgetState::formatTime(int(value)),
                CountdownNewWidgetState::_formatTime(int(value))};
    case Form::Controls:
        return {VideoControlsState::formatTime(ms(), false)};
    case Form::ControlsWithHours:
        return {VideoControlsState::formatTime(ms(), true)};
    case Form::Duration:
        // The helper gets whole seconds and the view gets milliseconds: 65.9 goes in as 65 on one
        // side and 65900 on the other, and both must give 01:05.
        return {time_text::durationText(time_text::wholeSeconds(value)),
                VideoTimeText::_formatDuration(value * 1000)};
    case Form::LessonPage:
        // The view receives the raw seconds, so dropping the fraction and handling NaN, infinity
        // and negatives is tested in the view too, not only in wholeSeconds.
        return {time_text::unpaddedMinutesSeconds(time_text::wholeSeconds(value)),
                LessonPageNewState::formatTime(value)};
    case Form::Speed:
        return {time_text::speedLabel(value), EarlierPageState::speedLabel(value)};
    }
    // Reached only for a value that is none of the enumerators. The empty list makes texts() fail.
    return {};
}

} // namespace

// addColumn and QFETCH go through Qt's meta-type system. The macro specializes a Qt template, so
// it stands outside the anonymous namespace.
Q_DECLARE_METATYPE(Form)

// The texts of times and speeds: every view that shows one writes it as before, through the one
// helper.
class TestTimeText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with texts() by the _data suffix and calls texts() once per row. The
    // values in a row must follow the order and exact types of the columns.
    void texts_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();

        // Countdowns: minutes at least two digits, never cut at an hour.
        QTest::newRow("countdown 0") << Form::Countdown << 0.0 << "00:00";
        QTest::newRow("countdown 59 s") << Form::Countdown << 59.0 << "00:59";
        QTest::newRow("countdown 60 s") << Form::Countdown << 60.0 << "01:00";
        QTest::newRow("countdown 59:59") << Form::Countdown << 3599.0 << "59:59";
        // 3600 / 60 = 60 minutes and 0 seconds; the minutes simply go on counting.
        QTest::newRow("countdown 1 h") << Form::Countdown << 3600.0 << "60:00";
        QTest::newRow("countdown beyond 99 min") << Form::Countdown << 6000.0 << "100:00";
        QTest::newRow("countdown below zero") << Form::Countdown << -5.0 << "00:00";

        // The video view's own controls: milliseconds, rounded down.
        QTest::newRow("controls 0") << Form::Controls << 0.0 << "00:00";
        // Rounding to the nearest second would give 01:00 here, a time not reached yet.
        QTest::newRow("controls 59.999 s") << Form::Controls << 59.999 << "00:59";
        QTest::newRow("controls 60 s") << Form::Controls << 60.0 << "01:00";
        QTest::newRow("controls 59:59") << Form::Controls << 3599.0 << "59:59";
        QTest::newRow("controls beyond 99 min") << Form::Controls << 6000.0 << "100:00";
        QTest::newRow("controls before the start") << Form::Controls << -1.5 << "00:00";
        // 65 s is 0 h 1 min 5 s; with the flag set the hours are written even while they are zero.
        QTest::newRow("controls hours, none yet") << Form::ControlsWithHours << 65.0 << "00:01:05";
        QTest::newRow("controls 1 h") << Form::ControlsWithHours << 3600.0 << "01:00:00";
        // 5025 = 1 * 3600 + 23 * 60 + 45.
        QTest::newRow("controls hours") << Form::ControlsWithHours << 5025.0 << "01:23:45";

        // Durations: hours in front from one hour on.
        QTest::newRow("duration 0") << Form::Duration << 0.0 << "00:00";
        QTest::newRow("duration 59 s") << Form::Duration << 59.0 << "00:59";
        QTest::newRow("duration 60 s") << Form::Duration << 60.0 << "01:00";
        QTest::newRow("duration 65.9 s") << Form::Duration << 65.9 << "01:05";
        QTest::newRow("duration 59:59") << Form::Duration << 3599.0 << "59:59";
        QTest::newRow("duration 1 h") << Form::Duration << 3600.0 << "01:00:00";
        // 6000 = 3600 + 40 * 60, so the same value that a countdown writes as 100:00 gets an hour
        // here.
        QTest::newRow("duration beyond 99 min") << Form::Duration << 6000.0 << "01:40:00";
        QTest::newRow("duration 3725 s") << Form::Duration << 3725.0 << "01:02:05";
        // 360000 / 3600 = 100: two digits are the least for hours, not the most.
        QTest::newRow("duration 100 h") << Form::Duration << 360000.0 << "100:00:00";
        QTest::newRow("duration below zero") << Form::Duration << -3.0 << "00:00";
        QTest::newRow("duration unknown") << Form::Duration << nan << "00:00";
        QTest::newRow("duration endless") << Form::Duration << inf << "00:00";

        // The live lesson page: minutes without leading zeros.
        QTest::newRow("lesson 0") << Form::LessonPage << 0.0 << "0:00";
        QTest::newRow("lesson 59 s") << Form::LessonPage << 59.0 << "0:59";
        QTest::newRow("lesson 60 s") << Form::LessonPage << 60.0 << "1:00";
        // 725.9 drops to 725 = 12 * 60 + 5; the seconds keep their leading zero, only the minutes
        // lose it.
        QTest::newRow("lesson 725.9 s") << Form::LessonPage << 725.9 << "12:05";
        QTest::newRow("lesson 59:59") << Form::LessonPage << 3599.0 << "59:59";
        QTest::newRow("lesson 1 h") << Form::LessonPage << 3600.0 << "60:00";
        QTest::newRow("lesson beyond 99 min") << Form::LessonPage << 7530.0 << "125:30";
        QTest::newRow("lesson below zero") << Form::LessonPage << -0.5 << "0:00";
        QTest::newRow("lesson unknown") << Form::LessonPage << nan << "0:00";
        // Negative infinity here, where the duration rows use the positive one.
        QTest::newRow("lesson endless") << Form::LessonPage << -inf << "0:00";

        // Every speed the pages offer, and what any other reads as.
        QTest::newRow("speed 1.0") << Form::Speed << 1.0 << "1.0x";
        QTest::newRow("speed 1.25") << Form::Speed << 1.25 << "1.25x";
        QTest::newRow("speed 1.5") << Form::Speed << 1.5 << "1.5x";
        QTest::newRow("speed 0.75") << Form::Speed << 0.75 << "0.75x";
        // 2.0 is no offered speed, so it reads as 1.0x, as do 0 and NaN below.
        QTest::newRow("speed 2.0") << Form::Speed << 2.0 << "1.0x";
        QTest::newRow("speed 0") << Form::Speed << 0.0 << "1.0x";
        QTest::newRow("speed unknown") << Form::Speed << nan << "1.0x";
    }
    void texts()
    {
        QFETCH(Form, form);
        QFETCH(double, value);
        QFETCH(QString, text);
        const QStringList written = textsOf(form, value);
        // Without this an empty list would pass, since the loop below would compare nothing.
        QVERIFY(!written.isEmpty());
        for (const QString &t : written)
            QCOMPARE(t, text);
    }

    void wholeSecondsOfWhatPlayersReport_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("whole");
        QTest::newRow("fraction dropped") << 59.999 << qint64(59);
        QTest::newRow("below one") << 0.4 << qint64(0);
        QTest::newRow("below zero") << -1.0 << qint64(0);
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
        QTest::newRow("endless") << std::numeric_limits<double>::infinity() << qint64(0);
        // Up to 2^53 a double holds each whole number exactly, so nothing may be lost on the way
        // to qint64.
        QTest::newRow("2^53 s") << 9007199254740992.0 << qint64(9007199254740992);
        // Far beyond any qint64: defined, and still a time.
        QTest::newRow("1e300 s") << 1e300 << (qint64(1) << 62);
    }
    void wholeSecondsOfWhatPlayersReport()
    {
        QFETCH(double, seconds);
        // QTEST fetches the expected value from the "whole" column itself, which is why there is
        // no QFETCH for it.
        QTEST(time_text::wholeSeconds(seconds), "whole");
    }
};

// Only text functions are called, so a core application without a display is enough. The moc
// include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTimeText)
#include "tst_time_text.moc"
