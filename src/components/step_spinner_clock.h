#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

class ScheduledTimer;

// The time of the wait indicator (StepSpinner.qml): ten dots round a circle that fill one by
// one in a second and empty one by one in the next. Its picture changes only when a dot does,
// every 100 ms, so the clock wakes the view at those moments and at no others: a window that
// shows nothing else moving draws ten frames a second, and none while the indicator is hidden
// or stopped. Starting again after the view is complete fades the dots in over 250 ms, in
// steps of a third of a dot's time (30 a second); stopping keeps the place in the cycle for
// the next start.
class StepSpinnerClock : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Whether the indicator runs; only a change after the view is complete fades.
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    // Whether anyone can see it: the clock sleeps while it cannot.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    // The place in the cycle, 0 to stepCount - 1.
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    // The dots' opacity, 0 to 1.
    Q_PROPERTY(qreal fade READ fade NOTIFY fadeChanged)
    Q_PROPERTY(int dotCount READ dots CONSTANT)
public:
    static constexpr int dotCount = 10;
    static constexpr int stepCount = 2 * dotCount;
    static constexpr int stepMs = 100;
    static constexpr int fadeMs = 250;

    explicit StepSpinnerClock(QObject *parent = nullptr);

    // Whether dot `dot` (0 at the top, then clockwise) is filled at `step`: in the first half
    // of the cycle the dots up to the step's are, in the second those after it.
    Q_INVOKABLE static bool isFilled(int step, int dot);

    bool running() const { return _running; }
    void setRunning(bool running);
    bool shown() const { return _shown; }
    void setShown(bool shown);
    int step() const { return _step; }
    qreal fade() const { return _fade; }
    static int dots() { return dotCount; }
    // Whether a wake-up is pending (tests).
    bool isTicking() const;

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void runningChanged();
    void shownChanged();
    void stepChanged();
    void fadeChanged();

private:
    qint64 nowMs() const;
    qreal fadeAt(qint64 now) const;
    void refresh();
    void schedule();

    bool _running = true;
    bool _shown = true;
    bool _complete = false;
    int _step = 0;
    qreal _fade = 1;
    // The cycle's time is now minus _origin while running; _carry while stopped.
    qint64 _origin = 0;
    qint64 _carry = 0;
    // The fade goes from _fadeFrom to _fadeTo in fadeMs from _fadeStart.
    qreal _fadeFrom = 1;
    qreal _fadeTo = 1;
    qint64 _fadeStart = 0;
    QPointer<ScheduledTimer> _tick;
};
