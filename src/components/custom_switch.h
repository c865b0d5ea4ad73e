#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>

// The state of the on/off switch. The owner holds the value: a tap only asks for the
// opposite (`changeRequested`), and the thumb slides when the owner sets the new value. The
// slide runs at one full travel per 200 ms from wherever the thumb is, so a change of mind
// mid-way turns it back from there.
class CustomSwitchState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)
    // 0 = thumb at the left end, 1 = at the right end.
    Q_PROPERTY(qreal position READ position NOTIFY positionChanged)
    Q_PROPERTY(bool moving READ moving NOTIFY positionChanged)
public:
    static constexpr int slideMs = 200;

    explicit CustomSwitchState(QObject *parent = nullptr);

    bool value() const { return _value; }
    // The first value (before the switch is shown) places the thumb without sliding.
    void setValue(bool value);
    qreal position() const;
    bool moving() const;

    // A tap anywhere on the switch.
    Q_INVOKABLE void _handleTap() { Q_EMIT changeRequested(!_value); }
    // Asks the view to redraw the thumb (every frame while it slides).
    Q_INVOKABLE void tick() { Q_EMIT positionChanged(); }

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void valueChanged();
    void positionChanged();
    void changeRequested(bool value);

private:
    bool _value = false;
    bool _shown = false;
    qreal _from = 0;       // position when the current slide began
    qint64 _startedAt = 0; // scheduler time of that moment
};
