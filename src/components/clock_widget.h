#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class ScheduledTimer;

// The state of the analog clock: the hour and minute hands and the date line follow the
// scheduler's clock, re-read every second; the second hand sweeps on its own, one turn every
// 60 seconds from the moment the clock was made.
class ClockWidgetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Angles in degrees, clockwise, 0 pointing right (as the hands lie in their pictures).
    Q_PROPERTY(qreal hourAngle READ hourAngle NOTIFY timeChanged)
    Q_PROPERTY(qreal minuteAngle READ minuteAngle NOTIFY timeChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY timeChanged)
    Q_PROPERTY(qreal secondAngle READ secondAngle NOTIFY frame)
public:
    explicit ClockWidgetState(QObject *parent = nullptr);

    // In radians, 12 o'clock pointing up.
    static double hourRadians(const QTime &time);
    static double minuteRadians(const QTime &time);
    // The second hand, `elapsedMs` after the clock was made.
    static double secondRadians(qint64 elapsedMs);
    // "6月5日 星期三": month and day without zero padding.
    static QString dateLine(const QDate &date);

    qreal hourAngle() const;
    qreal minuteAngle() const;
    QString dateText() const { return dateLine(_now.date()); }
    qreal secondAngle() const;

    // Asks the view to redraw the second hand (every frame while shown).
    Q_INVOKABLE void tick() { Q_EMIT frame(); }

Q_SIGNALS:
    void timeChanged();
    void frame();

private:
    void refresh();

    QDateTime _now;
    qint64 _createdAt;
};
