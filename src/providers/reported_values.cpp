/*
 * Counts the reports still out for each key and remembers the value of the last successful one.
 * `report` counts up and queues the call; its result runs `onResult` and then `ended`, which
 * counts down and settles the key.
 */
#include "providers/reported_values.h"

#include "components/toast.h"
#include "utils/serial_calls.h"

QString ReportedValues::notSavedText()
{
    return QStringLiteral("保存失败，请稍后再试");
}

void ReportedValues::report(const QString &key, const Json &before, const Json &value, const QString &func,
                            const Json &params, QObject *context, Handlers handlers)
{
    Key &k = _keys[key];
    if (k.out == 0) {
        // Nothing of this value is on its way: what the screen showed is what the service holds.
        k.accepted = before;
    }
    ++k.out;
    // Captured so that a result arriving after `reset` cannot count down a newer entry under the
    // same key.
    const quint64 visit = _visit;
    SerialCalls::instance().call(
        func, params, context, [this, key, visit, value, context, handlers](const Json &result) {
            if (handlers.onResult)
                handlers.onResult(result);
            // Runs after `onResult`, which therefore still finds this report counted in `pending`.
            ended(key, visit, value, json::isErrorMap(result), context, handlers.undo);
        });
}

void ReportedValues::ended(const QString &key, quint64 visit, const Json &value, bool failed,
                           QObject *context, const std::function<void(const Json &)> &undo)
{
    auto it = _keys.find(key);
    if (visit != _visit || it == _keys.end())
        return;
    Key &k = *it;
    --k.out;
    // From 0, a saved 1 followed by a failed 2 leaves 1 here, and undo gets 1.
    if (!failed)
        k.accepted = value;
    if (k.out > 0)
        return; // a later change of the same value is still on its way and decides
    // Copied first, because the erase destroys the entry that `k` refers to.
    const Json accepted = k.accepted;
    _keys.erase(it);
    if (failed) {
        if (undo)
            undo(accepted);
        Toast::show(context, notSavedText());
    }
}

int ReportedValues::pending(const QString &key) const
{
    auto it = _keys.constFind(key);
    return it == _keys.constEnd() ? 0 : it->out;
}

void ReportedValues::reset()
{
    ++_visit;
    _keys.clear();
}
