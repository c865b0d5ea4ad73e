/*
 * Sends a lesson request after a delay and decides whether its reply and callback still count.
 * Each request remembers the visit number it started under; endVisit() raises that number, so a
 * late reply is dropped.
 */
#include "providers/lesson_load.h"

#include "utils/scheduler.h"
#include "utils/serial_calls.h"

#include <utility>

void LessonLoad::endVisit()
{
    ++_visit;
    if (_timer)
        _timer->cancel();
}

bool LessonLoad::askedBy(QObject *context) const
{
    // A page destroyed since leaves a null pointer while _contextGiven stays true, so it does not
    // match a load asked for without a page.
    return _contextGiven == (context != nullptr) && _context.data() == context;
}

void LessonLoad::start(qint64 lessonId, std::chrono::milliseconds delay, QObject *context, Callback callback,
                       std::function<void(const Json &reply)> replied)
{
    _context = context;
    _contextGiven = context != nullptr;
    _callback = std::move(callback);
    const quint64 visit = _visit;
    _timer =
        Scheduler::instance().after(_owner, delay, [this, lessonId, visit, replied = std::move(replied)] {
            Json params = Json::object();
            params["id"] = lessonId;
            // Queued behind the call of the visit before, when that one is still out.
            SerialCalls::instance().call(QStringLiteral("lessonGet"), params, _owner,
                                         [this, visit, replied](const Json &reply) {
                                             if (visit == _visit)
                                                 replied(reply);
                                         });
        });
}

void LessonLoad::done(const Json &items)
{
    // Taken out before it runs, so a second done() finds nothing and the callback may itself start
    // a new load.
    const Callback callback = std::exchange(_callback, {});
    if (callback && (!_contextGiven || _context))
        callback(items);
}
