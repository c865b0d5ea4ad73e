// The streamed chat reply of the service client: one POST with the request in its query, read
// chunk by chunk while the answer is written, cut into JSON objects.

#include "utils/agent.h"
#include "utils/json_stream_cutter.h"
#include "utils/scheduler.h"

#include <QDebug>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// An error of the network layer in words, with where it happened. Never the whole address: its
// query carries the token.
QString describe(QNetworkReply::NetworkError error, const QUrl &address)
{
    QString what;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        what = QStringLiteral("the service refused the connection");
        break;
    case QNetworkReply::RemoteHostClosedError:
        what = QStringLiteral("the service closed the connection");
        break;
    case QNetworkReply::HostNotFoundError:
        what = QStringLiteral("the service's host was not found");
        break;
    case QNetworkReply::TimeoutError:
        what = QStringLiteral("the connection timed out");
        break;
    case QNetworkReply::SslHandshakeFailedError:
        what = QStringLiteral("the secure connection could not be set up");
        break;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        what = QStringLiteral("the network is not available");
        break;
    default:
        what = QStringLiteral("the transfer failed");
        break;
    }
    const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    const int port = address.port(address.scheme() == QLatin1String("https") ? 443 : 80);
    return QStringLiteral("%1 (%2, %3:%4)")
        .arg(what, QString::fromLatin1(key ? key : "UnknownNetworkError"), address.host())
        .arg(port);
}

QString seconds(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0);
}

} // namespace

// One streamed request, from sending to its end, failure or cancellation. It deletes itself
// (and its HTTP client) once it is over.
class JsonStreamRequest : public QObject
{
public:
    JsonStreamRequest(Agent *agent, QObject *context, JsonStreamCallbacks callbacks)
        : QObject(agent), _agent(agent), _context(context), _contextGiven(context != nullptr),
          _callbacks(std::move(callbacks))
    {
        // A caller that is gone gets nothing more, and the answer is not read for nobody.
        if (context)
            connect(context, &QObject::destroyed, this, [this] { cancel(); });
    }

    void start(const Json &params);
    void cancel();
    // Ends the request with no callback and frees its reply now, unless it is handling one
    // of its reply's signals or timers, which still use it: then on the next turn.
    void abortNow();
    bool isRunning() const { return !_ended; }

private:
    // Marks the request as busy in one of its own handlers while it lives.
    struct Busy
    {
        explicit Busy(JsonStreamRequest *r) : request(r) { ++request->_busy; }
        ~Busy() { --request->_busy; }
        JsonStreamRequest *request;
    };
    template <typename Handler> auto guarded(Handler handler)
    {
        return [this, handler] {
            const Busy busy(this);
            handler();
        };
    }

    bool alive() const { return !_ended && (!_contextGiven || _context); }

    void requestSent();
    void headersArrived();
    void readyRead();
    void finished();
    void processChunk(const QByteArray &bytes);
    bool deliver(Json &&object);
    bool takeToken(const Json &object);
    void processRemainingBuffer();
    void fail(bool networkError, const QString &error);
    void stop();
    void restartReceiveTimer();

    Agent *_agent;
    QPointer<QObject> _context;
    bool _contextGiven;
    JsonStreamCallbacks _callbacks;
    QNetworkAccessManager *_client = nullptr;
    QNetworkReply *_reply = nullptr;
    QUrl _address;
    JsonStreamCutter _cutter;
    qint64 _received = 0;
    qint64 _total = 0;
    bool _headers = false;
    bool _ended = false;
    int _busy = 0;
    QPointer<ScheduledTimer> _connectTimer;
    QPointer<ScheduledTimer> _receiveTimer;
};

void JsonStreamRequest::start(const Json &params)
{
    _client = new QNetworkAccessManager(this);
    _agent->_chatClient = _client;
    _address = _agent->streamAddress(params);

    QNetworkRequest request(_address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/event-stream"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Connection", "keep-alive");
    request.setRawHeader("X-Accel-Buffering", "no");
    // A "Connection" header has no place in HTTP/2; and a redirect would hand the token in the
    // address to wherever it points.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    // Sent as a custom request: a POST with an empty body never signals that the request went
    // out, and that signal ends the connect time-out.
    _reply = _client->sendCustomRequest(request, "POST");
    connect(_reply, &QNetworkReply::requestSent, this, guarded([this] { requestSent(); }));
    connect(_reply, &QNetworkReply::metaDataChanged, this, guarded([this] { headersArrived(); }));
    connect(_reply, &QNetworkReply::readyRead, this, guarded([this] { readyRead(); }));
    connect(_reply, &QNetworkReply::finished, this, guarded([this] { finished(); }));

    // The network layer has no connect time-out of its own: the request must be on its way
    // within this time.
    const auto timeout = _agent->streamConnectTimeout();
    _connectTimer = Scheduler::instance().after(
        this, timeout, guarded([this, timeout] {
            fail(true,
                 QStringLiteral("no connection to the service within %1 seconds").arg(seconds(timeout)));
        }));
}

void JsonStreamRequest::restartReceiveTimer()
{
    if (_connectTimer) {
        _connectTimer->cancel();
        _connectTimer->deleteLater();
    }
    if (_receiveTimer) {
        _receiveTimer->cancel();
        _receiveTimer->deleteLater();
    }
    const auto timeout = _agent->streamReceiveTimeout();
    _receiveTimer = Scheduler::instance().after(
        this, timeout, guarded([this, timeout] {
            fail(true, QStringLiteral("no data from the service for %1 seconds").arg(seconds(timeout)));
        }));
}

void JsonStreamRequest::requestSent()
{
    if (!_ended && !_headers)
        restartReceiveTimer();
}

void JsonStreamRequest::headersArrived()
{
    if (_ended || _headers)
        return;
    const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    _headers = true;
    restartReceiveTimer();
    _received = 0;
    _total = 0;

    // Before any of the body is looked at: an error page is not an answer.
    const int code = status.toInt();
    if (code < 200 || code > 299) {
        fail(true, QStringLiteral("the service answered with HTTP status %1").arg(code));
        return;
    }
    if (_reply->hasRawHeader("Content-Length")) {
        const QByteArray value = _reply->rawHeader("Content-Length").trimmed();
        bool ok = false;
        const qint64 length = value.toLongLong(&ok);
        if (!ok) {
            fail(false, QStringLiteral("the reply's content-length is not a number: \"%1\"")
                            .arg(QString::fromLatin1(value.left(40))));
            return;
        }
        _total = length;
    }
}

void JsonStreamRequest::readyRead()
{
    if (!_headers)
        headersArrived();
    if (_ended)
        return;
    const QByteArray bytes = _reply->readAll();
    if (!bytes.isEmpty())
        processChunk(bytes);
}

void JsonStreamRequest::processChunk(const QByteArray &bytes)
{
    _received += bytes.size();
    restartReceiveTimer();
    if (_callbacks.onChunk) {
        _callbacks.onChunk(bytes, _received);
        if (!alive())
            return;
    }
    if (_total > 0 && _callbacks.onProgress) {
        _callbacks.onProgress(_received, _total);
        if (!alive())
            return;
    }
    _cutter.feed(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                 [this](Json &&object) { return deliver(std::move(object)); });
}

bool JsonStreamRequest::takeToken(const Json &object)
{
    const auto it = object.find("token");
    if (it == object.end())
        return true;
    if (it->is_null())
        _agent->setToken(std::nullopt);
    else if (it->is_string())
        _agent->setToken(json::qs(it->get<std::string>()));
    else
        return false;
    return true;
}

bool JsonStreamRequest::deliver(Json &&object)
{
    // An object whose token is not text is dropped; the stream goes on.
    if (!takeToken(object))
        return true;
    if (_callbacks.onEvent)
        _callbacks.onEvent(object, _received);
    return alive();
}

void JsonStreamRequest::finished()
{
    if (_ended)
        return;
    if (!_headers)
        headersArrived();
    if (_ended)
        return;
    if (const QByteArray rest = _reply->readAll(); !rest.isEmpty()) {
        processChunk(rest);
        if (!alive())
            return;
    }
    if (_reply->error() != QNetworkReply::NoError) {
        fail(true, describe(_reply->error(), _address));
        return;
    }
    processRemainingBuffer();
}

void JsonStreamRequest::processRemainingBuffer()
{
    JsonStreamCutter::Rest rest = _cutter.finish();
    if (!rest.empty) {
        if (!rest.object)
            qDebug().noquote() << "Could not parse remaining buffer: " + QString::fromStdString(rest.error);
        else if (!takeToken(*rest.object))
            qDebug().noquote() << "Could not parse remaining buffer: the token is not text";
        else if (_callbacks.onEvent)
            _callbacks.onEvent(*rest.object, _received);
        if (!alive())
            return;
    }
    stop();
    if (_callbacks.onDone)
        _callbacks.onDone();
}

void JsonStreamRequest::fail(bool networkError, const QString &error)
{
    if (_ended)
        return;
    const bool deliverIt = alive();
    qDebug().noquote() << (networkError ? "JSON stream request error: " : "JSON stream onError: ") + error;
    stop();
    if (deliverIt && _callbacks.onError)
        _callbacks.onError(error);
}

void JsonStreamRequest::cancel()
{
    if (!_ended)
        stop();
}

void JsonStreamRequest::stop()
{
    _ended = true;
    if (_connectTimer)
        _connectTimer->cancel();
    if (_receiveTimer)
        _receiveTimer->cancel();
    if (_reply) {
        disconnect(_reply, nullptr, this, nullptr);
        // Not at once: this may run inside one of the reply's own signals, which the reply
        // does not expect to be aborted from.
        QMetaObject::invokeMethod(_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
    // The cutter is left alone: this may run inside its own call of deliver().
    deleteLater();
}

void JsonStreamRequest::abortNow()
{
    // Also for a request already over: its reply may still wait for the queued abort.
    _ended = true;
    if (_connectTimer)
        _connectTimer->cancel();
    if (_receiveTimer)
        _receiveTimer->cancel();
    if (_reply) {
        disconnect(_reply, nullptr, this, nullptr);
        _reply->abort();
    }
    if (_busy > 0)
        deleteLater();
    else
        delete this; // its HTTP client and the reply go with it
}

void Agent::abortStreams()
{
    const QObjectList kids = children();
    for (QObject *child : kids) {
        if (auto *request = dynamic_cast<JsonStreamRequest *>(child))
            request->abortNow();
    }
}

void JsonStreamHandle::cancel()
{
    if (auto *request = static_cast<JsonStreamRequest *>(_request.data()))
        request->cancel();
}

bool JsonStreamHandle::isRunning() const
{
    const auto *request = static_cast<const JsonStreamRequest *>(_request.data());
    return request && request->isRunning();
}

QNetworkAccessManager *Agent::chatClient() const
{
    return _chatClient;
}

QUrl Agent::streamAddress(const Json &params) const
{
    const QByteArray text =
        QByteArray::fromStdString(json::dump(requestObject(QLatin1String(chatFunc), params, _token)));
    QByteArray address = _endPoint.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    address += "?param=" + text.toPercentEncoding("-_.!~*'()");
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

JsonStreamHandle Agent::performJsonStreamRequest(const Json &params, QObject *context,
                                                 JsonStreamCallbacks callbacks)
{
    auto *request = new JsonStreamRequest(this, context, std::move(callbacks));
    request->start(params);
    return JsonStreamHandle(request);
}
