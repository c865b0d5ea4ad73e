#include "utils/serial_calls.h"

SerialCalls &SerialCalls::instance()
{
    static SerialCalls calls{Agent::instance()};
    return calls;
}

SerialCalls::SerialCalls(Agent &agent, QObject *parent) : QObject(parent), _agent(agent)
{
    // A call made past the queue (straight through the client) holds the function too: the
    // queue goes on once that one has ended.
    connect(&_agent, &Agent::callEnded, this, &SerialCalls::sendNext);
}

void SerialCalls::call(const QString &func, const Json &params, QObject *context, Agent::Callback done)
{
    _queues[func].calls.push_back({params, context, context != nullptr, std::move(done)});
    sendNext(func);
}

int SerialCalls::pending(const QString &func) const
{
    const auto it = _queues.constFind(func);
    return it == _queues.cend() ? 0 : int(it->calls.size());
}

void SerialCalls::reset()
{
    _queues.clear();
    ++_generation;
}

void SerialCalls::sendNext(const QString &func)
{
    const auto it = _queues.find(func);
    if (it == _queues.end() || it->running || it->calls.empty() || _agent.isInFlight(func))
        return;
    it->running = true;
    const quint64 generation = _generation;
    _agent.asyncCall(func, it->calls.front().params, this,
                     [this, func, generation](const Json &result) { ended(func, generation, result); });
}

void SerialCalls::ended(const QString &func, quint64 generation, const Json &result)
{
    if (generation != _generation)
        return;
    Queue &queue = _queues[func];
    Call call = std::move(queue.calls.front());
    queue.calls.pop_front();
    queue.running = false;
    // The next call goes out before this result is handed over, so a caller that queues
    // another call from its callback finds its place behind the waiting ones.
    sendNext(func);
    if (call.done && (!call.contextGiven || call.context))
        call.done(result);
}

#include "moc_serial_calls.cpp"
