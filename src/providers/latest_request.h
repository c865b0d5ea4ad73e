#pragma once

#include <functional>
#include <optional>
#include <utility>

// One request of a kind on its way at a time, the latest one winning. A request made while
// another is on its way waits, replacing any request already waiting; when the reply comes and
// a request waits behind it, the reply is superseded and the waiting request goes out instead.
template <class Request> class LatestRequest
{
public:
    // `send` puts a request on its way; its reply goes to replied().
    explicit LatestRequest(std::function<void(const Request &)> send) : _send(std::move(send)) {}

    void request(Request request)
    {
        if (_running) {
            _pending = std::move(request);
            return;
        }
        sendNow(std::move(request));
    }

    // The reply of the request on its way has come: that request, or nothing when a later one
    // supersedes it (which has gone out now).
    std::optional<Request> replied()
    {
        std::optional<Request> done = std::move(_running);
        _running.reset();
        if (_pending) {
            Request next = std::move(*_pending);
            _pending.reset();
            sendNow(std::move(next));
            return std::nullopt;
        }
        return done;
    }

    // Whether a request is on its way.
    bool isRunning() const { return _running.has_value(); }

    // The request waiting, if any, is not wanted any more.
    void dropWaiting() { _pending.reset(); }

private:
    void sendNow(Request request)
    {
        // On its way before it is sent: a reply may come at once.
        const Request sent = request;
        _running = std::move(request);
        _send(sent);
    }

    std::function<void(const Request &)> _send;
    std::optional<Request> _running;
    std::optional<Request> _pending;
};
