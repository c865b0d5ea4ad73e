/*
 * Queues events for listeners through the Qt event loop. fire() posts the given event and then an
 * EmptyEvent, so both reach listeners in that order after the caller has returned, while last()
 * already gives the EmptyEvent.
 */
#include "utils/event_bus.h"

#include "utils/scheduler.h"

// Stamped when the event is constructed, not when it is fired.
AppEvent::AppEvent() : timestamp(Scheduler::instance().now()) {}

QString AppEvent::toString() const
{
    return className() + QStringLiteral("(timestamp: ") + timestamp.toString(Qt::ISODateWithMs) + u')';
}

NamedEvent::NamedEvent(QString name, Json data) : name(std::move(name)), data(std::move(data)) {}

QString NamedEvent::toString() const
{
    // The parts are not padded: five past nine and three seconds reads 9:5:3.
    const QTime t = timestamp.time();
    QString s = QStringLiteral("Event %1 (timestamp: %2:%3:%4")
                    .arg(name)
                    .arg(t.hour())
                    .arg(t.minute())
                    .arg(t.second());
    if (data.is_object()) {
        for (auto it = data.begin(); it != data.end(); ++it)
            s += QStringLiteral(", ") + json::qs(it.key()) + QStringLiteral(": ") +
                 json::displayText(it.value());
    }
    return s + u')';
}

EventBus &EventBus::instance()
{
    static EventBus bus;
    return bus;
}

void EventBus::fire(std::shared_ptr<AppEvent> event)
{
    // Only the count of the history is ever read.
    if (_history > maxHistory - 1)
        --_history;
    ++_history;
    post(std::move(event));
    post(std::make_shared<EmptyEvent>());
}

void EventBus::fireNamed(const QString &name)
{
    fire(std::make_shared<NamedEvent>(name));
}

void EventBus::post(AppEventPtr event)
{
    _last = event;
    // The lambda's copy of the shared pointer keeps the event alive until its delivery.
    QMetaObject::invokeMethod(
        this, [this, event] { Q_EMIT delivered(event); }, Qt::QueuedConnection);
}

#include "moc_event_bus.cpp"
