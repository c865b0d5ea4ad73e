#pragma once

#include "utils/json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class JsonStreamRequest;

// What a streamed request hands its caller, in the order of the reply. Any of them may be left
// empty. Once one of them has cancelled the request, none is called again.
struct JsonStreamCallbacks
{
    // Once, after the stream ended normally and the text left over was handled.
    std::function<void()> onDone;
    // For every chunk, first; `received` counts the body's bytes so far.
    std::function<void(const QByteArray &chunk, qint64 received)> onChunk;
    // Once, when the request or the stream fails. The text never shows the request's address.
    std::function<void(const QString &error)> onError;
    // For every complete object, in the order of the text.
    std::function<void(const Json &object, qint64 received)> onEvent;
    // For every chunk, after onChunk, when the reply announced its length.
    std::function<void(qint64 received, qint64 total)> onProgress;
};

// A running streamed request, for its caller to stop. Copies refer to the same request.
class JsonStreamHandle
{
public:
    JsonStreamHandle() = default;
    // Stops the request at once; no callback is called after this.
    void cancel();
    // Until the request has ended, failed or been cancelled.
    bool isRunning() const;

private:
    friend class Agent;
    explicit JsonStreamHandle(QObject *request) : _request(request) {}
    QPointer<QObject> _request;
};

// The service client: one named function per call, as a form POST to the one endpoint. It
// keeps the sign-in token that every successful reply renews, refuses a second call of a
// function whose first call is still running, and turns every outcome into a value: the
// function's data, or an error map {"errno", "errmsg"}.
class Agent : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const Json &result)>;

    static constexpr const char *path = "/vorelia/f.php";
    static constexpr std::chrono::milliseconds defaultTimeout{60000};
    static constexpr const char *chatFunc = "sendChat";
    static constexpr std::chrono::milliseconds defaultStreamConnectTimeout{5000};
    static constexpr std::chrono::milliseconds defaultStreamReceiveTimeout{30000};

    // The one client of the run, for the endpoint of the build settings.
    static Agent &instance();

    explicit Agent(const QUrl &base, QObject *parent = nullptr);
    ~Agent() override;

    QUrl endPoint() const { return _endPoint; }
    // Scheme, host and port of the service; the path is always ours.
    void setBase(const QUrl &base);

    std::optional<QString> token() const { return _token; }
    void setToken(std::optional<QString> token) { _token = std::move(token); }
    bool isInFlight(const QString &func) const { return _funcs.contains(func); }

    // Calls `func` with `params` (an object). `done` receives the result once, on a later turn
    // of the event loop, and only while `context` lives (when one is given).
    void asyncCall(const QString &func, const Json &params, QObject *context, Callback done);

    // The longest silence a call may meet before it fails.
    void setTimeout(std::chrono::milliseconds timeout) { _timeout = timeout; }
    std::chrono::milliseconds timeout() const { return _timeout; }

    QNetworkAccessManager *network();

    // Sends "sendChat" with `params` and reads the streamed reply: every JSON object in it goes
    // to onEvent, after any "token" it carries has replaced the client's token. Everything
    // reaches the caller through `callbacks`, only while `context` lives (when one is given).
    JsonStreamHandle performJsonStreamRequest(const Json &params, QObject *context,
                                              JsonStreamCallbacks callbacks);

    // The longest wait for the request to be sent, and for the reply to begin or go on.
    void setStreamTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds receive)
    {
        _streamConnectTimeout = connect;
        _streamReceiveTimeout = receive;
    }
    std::chrono::milliseconds streamConnectTimeout() const { return _streamConnectTimeout; }
    std::chrono::milliseconds streamReceiveTimeout() const { return _streamReceiveTimeout; }
    // The HTTP client of the latest streamed request; each request gets a new one.
    QNetworkAccessManager *chatClient() const;

    // The address of a streamed request: the endpoint with "?param=" and the request object,
    // percent-encoded. It carries the token: never print it.
    QUrl streamAddress(const Json &params) const;

    // Forgets the token and every call in flight (tests).
    void reset();
    // Ends every call and streamed request in flight at once: none of their callbacks is
    // called, and their replies are freed, as are those of answered calls still waiting to be.
    void abortAll();
    // abortAll(), then the HTTP client goes with its worker thread (made again if asked for).
    // Runs as the application object goes, for the client of the run.
    void endNetwork();

    // The request object {"funcs": [{"func", "param"}], "token"?}.
    static Json requestObject(const QString &func, const Json &params, const std::optional<QString> &token);
    static Json errorMap(Json errorNumber, Json message);
    // Copies of data with the secrets taken out, for anything printed.
    static Json withoutSecrets(const Json &value);

Q_SIGNALS:
    // A call of `func` has ended and its result was handed over: the function is free again.
    void callEnded(const QString &func);

private:
    void finish(QNetworkReply *reply, const QString &func, QPointer<QObject> context, bool contextGiven,
                const Callback &done, bool timedOut);
    Json readReply(QNetworkReply *reply, const QString &func, bool timedOut);
    void abortStreams();

    QUrl _endPoint;
    std::optional<QString> _token;
    QSet<QString> _funcs;
    QSet<QNetworkReply *> _replies;
    // Answered replies whose results are being handed over (a callback may wait in a loop of
    // its own, where another result comes).
    QList<QNetworkReply *> _handingOver;
    QNetworkAccessManager *_network = nullptr;
    std::chrono::milliseconds _timeout = defaultTimeout;

    friend class JsonStreamRequest;
    QPointer<QNetworkAccessManager> _chatClient;
    std::chrono::milliseconds _streamConnectTimeout = defaultStreamConnectTimeout;
    std::chrono::milliseconds _streamReceiveTimeout = defaultStreamReceiveTimeout;
};
