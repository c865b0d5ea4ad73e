#pragma once

#include "utils/json.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

// Values the student changes on screen and the service is told of, one report per change, in
// the order they were made (a mark, a proficiency level, an error reason). The screen shows a
// change at once. When a report fails and no later report of the same value is still on its
// way, the value goes back to what the service last accepted, and one toast says the change
// was not saved. A report that merely waits in the queue has not failed.
class ReportedValues
{
public:
    // The text of the toast for every change that did not reach the service.
    static QString notSavedText();

    // What the holder does with a report's outcome.
    struct Handlers
    {
        // Every result, failed or not, in the order the reports were made (for what a holder
        // prints or counts).
        std::function<void(const Json &result)> onResult;
        // The value must show `accepted` again: the last one the service took, or the one on
        // screen before the first change that was not saved.
        std::function<void(const Json &accepted)> undo;
    };

    // Reports the change of the value known as `key` from `before` (on screen until now) to
    // `value` by calling `func` with `params` through the shared call queue. `context` guards
    // the handlers, as for any call.
    void report(const QString &key, const Json &before, const Json &value, const QString &func,
                const Json &params, QObject *context, Handlers handlers);

    // Reports of `key` not answered yet.
    int pending(const QString &key) const;

    // A new visit: results of reports still out no longer change anything shown (their
    // onResult still runs).
    void reset();

private:
    struct Key
    {
        Json accepted; // the value the service holds, as far as we know
        int out = 0;
    };

    void ended(const QString &key, quint64 visit, const Json &value, bool failed, QObject *context,
               const std::function<void(const Json &)> &undo);

    QHash<QString, Key> _keys;
    quint64 _visit = 0;
};
