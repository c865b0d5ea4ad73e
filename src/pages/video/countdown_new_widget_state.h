#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include "utils/json.h"

class ScheduledTimer;

// The countdown of an exercise item before its answers are opened: the item's time limit
// counting down once a second, and the answer button. Reaching zero changes nothing else.
// One state per item: the view is made anew for every item, so the count starts afresh.
class CountdownNewWidgetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(int remainingSeconds READ remainingSeconds NOTIFY remainingSecondsChanged)
    Q_PROPERTY(QString displayText READ displayText NOTIFY remainingSecondsChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
public:
    explicit CountdownNewWidgetState(QObject *parent = nullptr);
    ~CountdownNewWidgetState() override;

    int index() const { return _index; }
    void setIndex(int index);
    int remainingSeconds() const { return _remainingSeconds; }
    QString displayText() const { return _formatTime(_remainingSeconds); }
    bool isRunning() const;

    // Minutes padded to two digits (more when there are more), then two-digit seconds:
    // 65 -> 01:05, 6000 -> 100:00. Below zero it shows 00:00.
    static QString _formatTime(int seconds);
    // An item's "total_time_limit" in seconds; 0 when it is missing or not a whole number.
    static int timeLimit(const Json &item);

    // Reads the limit of the item at `index` and starts the one-second timer; once only.
    Q_INVOKABLE void start();
    // The answer button: the AI teacher takes the exercise's first question and the item
    // shows its answer review.
    Q_INVOKABLE void regardAnswer();

Q_SIGNALS:
    void indexChanged();
    void remainingSecondsChanged();
    void runningChanged();

private:
    void _startTimer();
    void tick();

    int _index = -1;
    int _remainingSeconds = 0;
    bool _started = false;
    QPointer<ScheduledTimer> _timer;
};
