/*
 * Turns the scheduler's time into hand angles and a date line. A one-second timer runs refresh(),
 * which stores the time in _now for the hour hand, the minute hand and the date. The second hand
 * bypasses _now: it is computed from the current time at each read, and tick() makes the view read
 * it again.
 */
#include "components/clock_widget.h"

#include "utils/scheduler.h"

#include <QStringList>
#include <numbers>

namespace {
constexpr double pi = std::numbers::pi;
double degrees(double radians)
{
    return radians * 180.0 / pi;
}
} // namespace

ClockWidgetState::ClockWidgetState(QObject *parent)
    : QObject(parent), _now(Scheduler::instance().now()), _createdAt(_now.toMSecsSinceEpoch())
{
    Scheduler::instance().every(this, std::chrono::seconds(1), [this] { refresh(); });
}

double ClockWidgetState::hourRadians(const QTime &time)
{
    // Twelve hours make a turn, and the quarter turn taken off moves zero from the right to the
    // top: 15:30 gives 3.5 * 30 - 90 = 15 degrees.
    return ((time.hour() % 12) + time.minute() / 60.0) * pi / 6 - pi / 2;
}

double ClockWidgetState::minuteRadians(const QTime &time)
{
    return time.minute() * pi / 30 - pi / 2;
}

double ClockWidgetState::secondRadians(qint64 elapsedMs)
{
    const qint64 turn = 60000;
    // The C++ remainder keeps the sign, so a clock set back needs the second step: -1000 becomes
    // 59000.
    const qint64 into = ((elapsedMs % turn) + turn) % turn;
    return 2 * pi * double(into) / turn;
}

QString ClockWidgetState::dateLine(const QDate &date)
{
    // By weekday number, Monday first; not from the locale, whose names differ.
    static const QStringList names{QStringLiteral("星期一"), QStringLiteral("星期二"),
                                   QStringLiteral("星期三"), QStringLiteral("星期四"),
                                   QStringLiteral("星期五"), QStringLiteral("星期六"),
                                   QStringLiteral("星期日")};
    return QStringLiteral("%1月%2日 %3")
        .arg(date.month())
        .arg(date.day())
        .arg(names.value(date.dayOfWeek() - 1));
}

qreal ClockWidgetState::hourAngle() const
{
    return degrees(hourRadians(_now.time()));
}

qreal ClockWidgetState::minuteAngle() const
{
    return degrees(minuteRadians(_now.time()));
}

qreal ClockWidgetState::secondAngle() const
{
    return degrees(secondRadians(Scheduler::instance().now().toMSecsSinceEpoch() - _createdAt));
}

void ClockWidgetState::refresh()
{
    _now = Scheduler::instance().now();
    Q_EMIT timeChanged();
}

#include "moc_clock_widget.cpp"
