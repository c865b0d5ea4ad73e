#pragma once

#include "utils/json.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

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

    // Forgets the token and every call in flight (tests).
    void reset();

    // The request object {"funcs": [{"func", "param"}], "token"?}.
    static Json requestObject(const QString &func, const Json &params, const std::optional<QString> &token);
    static Json errorMap(Json errorNumber, Json message);
    // Copies of data with the secrets taken out, for anything printed.
    static Json withoutSecrets(const Json &value);

private:
    void finish(QNetworkReply *reply, const QString &func, QPointer<QObject> context, bool contextGiven,
                const Callback &done, bool timedOut);
    Json readReply(QNetworkReply *reply, const QString &func, bool timedOut);

    QUrl _endPoint;
    std::optional<QString> _token;
    QSet<QString> _funcs;
    QNetworkAccessManager *_network = nullptr;
    std::chrono::milliseconds _timeout = defaultTimeout;
};
