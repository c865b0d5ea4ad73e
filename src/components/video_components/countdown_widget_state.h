#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

class ScheduledTimer;

// The exercise countdown of the earlier pages: the item's time limit, read once when the panel
// is made, counted down a second at a time to 00:00. Reaching zero does nothing.
class CountdownWidgetState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(int remainingSeconds READ remainingSeconds NOTIFY remainingChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY remainingChanged)
public:
    explicit CountdownWidgetState(QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override;

    int index() const { return _index; }
    void setIndex(int index);
    int remainingSeconds() const { return _remainingSeconds; }
    QString timeText() const { return formatTime(_remainingSeconds); }
    bool isCounting() const;

    // Minutes (two digits at least) and seconds; a negative count shows 00:00.
    static QString formatTime(int seconds);

    // "对答案": the item goes into answer mode.
    Q_INVOKABLE void showAnswers();

Q_SIGNALS:
    void indexChanged();
    void remainingChanged();

private:
    void start();
    void tick();

    int _index = -1;
    int _remainingSeconds = 0;
    bool _complete = false;
    QPointer<ScheduledTimer> _countdownTimer;
};
