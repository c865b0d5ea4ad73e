#pragma once

#include "utils/json.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class AppEvent
{
public:
    AppEvent();
    virtual ~AppEvent() = default;
    QDateTime timestamp;
    virtual QString className() const { return QStringLiteral("AppEvent"); }
    virtual QString toString() const;
};

class NamedEvent : public AppEvent
{
public:
    explicit NamedEvent(QString name, Json data = Json::object());
    QString name;
    Json data;
    QString className() const override { return QStringLiteral("NamedEvent"); }
    QString toString() const override;
};

// Follows every fired event, so the replayed latest event is never a real one.
class EmptyEvent : public AppEvent
{
public:
    QString className() const override { return QStringLiteral("EmptyEvent"); }
};

using AppEventPtr = std::shared_ptr<const AppEvent>;

// Carries application events between views that do not know each other. Delivery is
// asynchronous (after fire() has returned) and in firing order.
class EventBus : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxHistory = 100;

    static EventBus &instance();

    void fire(std::shared_ptr<AppEvent> event);
    // The latest event of the stream, or nullptr before the first fire.
    AppEventPtr last() const { return _last; }
    int historySize() const { return _history; }

    // Listens for events of type T (subclasses included) while `context` lives. A new listener
    // first receives the latest event when it is a T.
    template <class T> QMetaObject::Connection on(QObject *context, std::function<void(const T &)> listener)
    {
        auto deliver = [listener](const AppEventPtr &event) {
            if (auto typed = dynamic_cast<const T *>(event.get()))
                listener(*typed);
        };
        if (_last && dynamic_cast<const T *>(_last.get())) {
            QMetaObject::invokeMethod(
                context, [deliver, event = _last] { deliver(event); }, Qt::QueuedConnection);
        }
        return connect(this, &EventBus::delivered, context, deliver);
    }

    // For views: fires a NamedEvent with an empty data map.
    Q_INVOKABLE void fireNamed(const QString &name);

Q_SIGNALS:
    void delivered(const AppEventPtr &event);

private:
    void post(AppEventPtr event);

    int _history = 0;
    AppEventPtr _last;
};
