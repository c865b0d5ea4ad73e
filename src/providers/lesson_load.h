#pragma once

#include "utils/json.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>

class ScheduledTimer;

// A lesson holder's "lessonGet", one visit at a time: sent a while after it is asked for, queued
// behind a call of an earlier visit still out. The reply of a visit that has ended since is
// dropped, and the page's callback runs only while the page that asked for it lives.
class LessonLoad
{
public:
    using Callback = std::function<void(const Json &items)>;

    // `owner` is the context of the timer and the call.
    explicit LessonLoad(QObject *owner) : _owner(owner) {}

    // Ends the visit: its lesson, should it still come, is not wanted.
    void endVisit();
    // Whether the last load was asked for with `context` (none and none count as the same).
    bool askedBy(QObject *context) const;
    // Asks for lesson `lessonId` `delay` from now, within the visit now running. `replied` gets
    // the reply while that visit lasts; `callback` waits for done().
    void start(qint64 lessonId, std::chrono::milliseconds delay, QObject *context, Callback callback,
               std::function<void(const Json &reply)> replied);
    // The lesson has been read: the callback, once, while the page that asked lives.
    void done(const Json &items);

private:
    QObject *_owner;
    // The visit whose lesson is awaited.
    quint64 _visit = 0;
    QPointer<ScheduledTimer> _timer;
    QPointer<QObject> _context;
    bool _contextGiven = false;
    Callback _callback;
};
