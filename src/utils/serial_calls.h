#pragma once

#include "utils/agent.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <deque>

// Calls of one service function, one after another. The service client refuses a call of a
// function whose previous call is still running; a call queued here instead waits for that call
// to end and then goes out, as one request with exactly its own parameters. There is one queue
// per function name for the whole run, so callers in different places never refuse each other.
// Every call is sent, also when its caller is gone by then; the result reaches the caller only
// while its context lives.
class SerialCalls : public QObject
{
    Q_OBJECT
public:
    // The queues of the run, over the one service client.
    static SerialCalls &instance();

    explicit SerialCalls(Agent &agent, QObject *parent = nullptr);

    // Queues a call of `func`; `done` gets its result once, while `context` lives (when one is
    // given).
    void call(const QString &func, const Json &params, QObject *context, Agent::Callback done);

    // Calls of `func` not answered yet: the one running and the ones waiting.
    int pending(const QString &func) const;

    // Forgets every queue; results of calls still running are dropped (tests).
    void reset();

private:
    struct Call
    {
        Json params;
        QPointer<QObject> context;
        bool contextGiven;
        Agent::Callback done;
    };
    struct Queue
    {
        std::deque<Call> calls; // the front one is running when `running`
        bool running = false;
    };

    void sendNext(const QString &func);
    void ended(const QString &func, quint64 generation, const Json &result);

    Agent &_agent;
    QHash<QString, Queue> _queues;
    quint64 _generation = 0;
};
