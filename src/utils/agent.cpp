/*
 * Sends function calls to the service's single endpoint as form POSTs and turns each reply into a
 * JSON value. A call enters through asyncCall(), which reserves the function's name, posts the
 * request and ties a silence watchdog to the reply. When the reply finishes, finish() releases the
 * bookkeeping, has readReply() decode and judge the body, then runs the callback. The name set,
 * the set of open replies and the token are shared by these steps, so abortAll() must leave them
 * consistent with one another. Replies belong to the HTTP client object, which is created on first
 * use and can be dropped and recreated.
 */
#include "utils/agent.h"

#include "build_settings.h"
#include "utils/logger.h"
#include "utils/scheduler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <utility>

namespace {

// Thrown by readReply() and decodeBody() and caught at the end of readReply(), which makes an
// error map with number -1 from the text.
struct Failure
{
    QString text;
};

bool isTransportError(QNetworkReply::NetworkError error)
{
    // Below 100 the connection itself failed; the errors above are derived from the HTTP status
    // code, and the body of such a reply is read as any other.
    return error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
}

// The charset named by a Content-Type header, or an empty text.
QByteArray charsetOf(const QByteArray &contentType)
{
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        // The name is matched without regard to case but the value keeps its own: `text/html;
        // Charset="UTF-8"` gives `UTF-8`. The 8 skipped below is the length of `charset=`.
        if (p.toLower().startsWith("charset=")) {
            QByteArray value = p.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray charset = charsetOf(contentType);
    // Without a named charset, JSON is read as UTF-8 and everything else, a missing header
    // included, as Latin-1.
    if (charset.isEmpty()) {
        const QByteArray mime = contentType.split(';').value(0).trimmed().toLower();
        charset = mime == "application/json" ? QByteArray("utf-8") : QByteArray("latin1");
    }
    // Stateless, because the whole body is decoded in one go: a multi-byte character cut off at
    // the end counts as an error instead of being held for a next call.
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        throw Failure{QStringLiteral("Unsupported charset \"%1\"").arg(QString::fromLatin1(charset))};
    // The conversion to QString is what runs the decoder, so hasError() means something only after
    // this line.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw Failure{QStringLiteral("The reply is not valid %1 text").arg(QString::fromLatin1(charset))};
    return text;
}

// Copies the value recursively and drops the key at every depth, along with all that lies under
// it: {"a":{"token":"x","n":1}} becomes {"a":{"n":1}}. The key must match exactly, case included.
Json stripKey(const Json &value, const char *key)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() != key)
                out[it.key()] = stripKey(it.value(), key);
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto &e : value)
            out.push_back(stripKey(e, key));
        return out;
    }
    return value;
}

// Fails a call after a silence of `limit`: a hung reply must not block its function. Every sign
// of life from the reply starts the silence anew. It goes with its reply.
class SilenceWatchdog : public QObject
{
public:
    SilenceWatchdog(QNetworkReply *reply, std::chrono::milliseconds limit)
        : QObject(reply), _reply(reply), _limit(limit)
    {
        const auto rearm = [this] { arm(); };
        connect(reply, &QNetworkReply::metaDataChanged, this, rearm);
        connect(reply, &QNetworkReply::readyRead, this, rearm);
        connect(reply, &QNetworkReply::uploadProgress, this, rearm);
        arm();
    }

    bool hasFired() const { return _fired; }
    void stop()
    {
        _stopped = true;
        dropTimer();
    }

private:
    void arm()
    {
        // Aborting or finishing can make the reply signal again; without this check such a signal
        // would start a timer for a call already over.
        if (_fired || _stopped)
            return;
        dropTimer();
        _timer = Scheduler::instance().after(this, _limit, [this] {
            // Set before abort(), which emits finished() from inside the call: the handler there
            // reads hasFired() to tell a time-out from other failures.
            _fired = true;
            _reply->abort();
        });
    }
    void dropTimer()
    {
        if (_timer) {
            _timer->cancel();
            // Deleted later because stop() can be reached from this timer's own callback, by way
            // of abort() and finished().
            _timer->deleteLater();
        }
    }

    QNetworkReply *_reply;
    std::chrono::milliseconds _limit;
    QPointer<ScheduledTimer> _timer;
    bool _fired = false;
    bool _stopped = false;
};

} // namespace

Agent &Agent::instance()
{
    static Agent agent{QUrl(QString::fromLatin1(BuildSettings::endpoint))};
    // A static initialiser, so the routine is registered once however often instance() is called.
    static const bool endsWithTheApplication = [] {
        qAddPostRoutine([] { instance().endNetwork(); });
        return true;
    }();
    Q_UNUSED(endsWithTheApplication);
    return agent;
}

Agent::Agent(const QUrl &base, QObject *parent) : QObject(parent)
{
    setBase(base);
}

Agent::~Agent()
{
    abortAll();
}

void Agent::setBase(const QUrl &base)
{
    _endPoint = base;
    _endPoint.setPath(QString::fromLatin1(path));
    _endPoint.setQuery(QString());
    _endPoint.setFragment(QString());
}

QNetworkAccessManager *Agent::network()
{
    // endNetwork() sets the pointer back to null, so a later call gets a fresh client here.
    if (!_network)
        _network = new QNetworkAccessManager(this);
    return _network;
}

// The client's worker thread must be gone before the application object is destroyed: an
// event it dispatched then (a socket closed by the peer) would reach an application half gone.
void Agent::endNetwork()
{
    // Must precede the deletion below: the client owns its replies, and deleting it first would
    // leave dangling pointers in _replies.
    abortAll();
    delete std::exchange(_network, nullptr);
}

void Agent::reset()
{
    _token.reset();
    abortAll();
}

void Agent::abortAll()
{
    // Deleted now, not later: at the end of a run or a test no event loop is left to do it.
    const QSet<QNetworkReply *> replies = std::exchange(_replies, {});
    for (QNetworkReply *reply : replies) {
        // Disconnected first, since abort() emits finished(), which would otherwise run finish()
        // and the caller's callback.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        delete reply;
    }
    // So are the replies of answered calls, which wait for a later turn to be deleted: freed
    // with the client instead, their side in its worker thread would be let go of only as the
    // thread stops, and could still be alive there at the end. The replies whose results are
    // being handed over are still inside their own signals; they go on the later turn.
    if (_network) {
        const QList<QNetworkReply *> answered =
            _network->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
        for (QNetworkReply *reply : answered) {
            if (!_handingOver.contains(reply))
                delete reply;
        }
    }
    // Aborted calls never reach finish(), which normally frees the name; left here, their
    // functions would be refused from then on.
    _funcs.clear();
    abortStreams();
}

Json Agent::requestObject(const QString &func, const Json &params, const std::optional<QString> &token)
{
    Json call = Json::object();
    call["func"] = json::str(func);
    call["param"] = params.is_null() ? Json::object() : params;
    Json request = Json::object();
    request["funcs"] = Json::array({call});
    // Only an unset token is left out; an empty one is still sent.
    if (token)
        request["token"] = json::str(*token);
    return request;
}

Json Agent::errorMap(Json errorNumber, Json message)
{
    Json map = Json::object();
    map["errno"] = std::move(errorNumber);
    map["errmsg"] = std::move(message);
    return map;
}

Json Agent::withoutSecrets(const Json &value)
{
    return stripKey(stripKey(value, "password"), "token");
}

void Agent::asyncCall(const QString &func, const Json &params, QObject *context, Callback done)
{
    Logger::instance().debug(Json::array({"endPoint:", json::str(_endPoint.toString()),
                                          "func:", json::str(func), "param:", withoutSecrets(params)}));

    const QPointer<QObject> ctx(context);
    // A null QPointer can mean that no context was given or that it has died. The flag tells them
    // apart: the first still gets its result, the second does not.
    const bool contextGiven = context != nullptr;

    if (_funcs.contains(func)) {
        qDebug().noquote() << "_funcs.contains(func) " + func + "=== ";
        // Queued so that even a refusal reaches the caller after asyncCall() has returned. The
        // running call keeps its reservation, and no callEnded follows for the refused one.
        QMetaObject::invokeMethod(
            this,
            [ctx, contextGiven, done] {
                if (done && (!contextGiven || ctx))
                    done(errorMap(-1, "func already called"));
            },
            Qt::QueuedConnection);
        return;
    }
    _funcs.insert(func);

    QNetworkRequest request(_endPoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    const QByteArray body =
        "param=" + QByteArray::fromStdString(json::dump(requestObject(func, params, _token)));
    QNetworkReply *reply = network()->post(request, body);
    _replies.insert(reply);

    auto *watchdog = new SilenceWatchdog(reply, _timeout);
    // Captures by value, as the caller's arguments are gone by the time the reply finishes. The
    // watchdog is a child of the reply and so still exists here.
    connect(reply, &QNetworkReply::finished, this, [=, this] {
        watchdog->stop();
        finish(reply, func, ctx, contextGiven, done, watchdog->hasFired());
    });
}

void Agent::finish(QNetworkReply *reply, const QString &func, QPointer<QObject> context, bool contextGiven,
                   const Callback &done, bool timedOut)
{
    _replies.remove(reply);
    // Not deleted directly, because this runs inside the reply's finished() signal.
    reply->deleteLater();
    const Json result = readReply(reply, func, timedOut);
    // Freed before the callback runs, so that the callback may call the same function again.
    _funcs.remove(func);
    // While listed here the reply is spared by abortAll(), which the callback may call.
    _handingOver.append(reply);
    if (done && (!contextGiven || context))
        done(result);
    _handingOver.removeOne(reply);
    Q_EMIT callEnded(func);
}

Json Agent::readReply(QNetworkReply *reply, const QString &func, bool timedOut)
{
    try {
        // Checked first: a reply aborted by the watchdog would otherwise report a mere
        // cancellation.
        if (timedOut)
            throw Failure{
                QStringLiteral("No reply from the service for %1 seconds").arg(_timeout.count() / 1000.0)};
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A 404 reply has error 203 and a valid status, so its body is still read; a refused
        // connection has error 1 and fails here. Errors without any HTTP status fail too, whatever
        // their number.
        if (reply->error() != QNetworkReply::NoError &&
            (!status.isValid() || isTransportError(reply->error())))
            throw Failure{reply->errorString()};

        const QString text =
            decodeBody(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
        Json decoded;
        QString parseError;
        if (!json::parse(text.toUtf8(), decoded, &parseError))
            throw Failure{parseError};
        Logger::instance().dump(withoutSecrets(decoded));

        if (!decoded.is_object())
            throw Failure{QStringLiteral("The reply is not a JSON object")};

        // The conditional yields a temporary copy, which the const reference keeps alive to the
        // end of the block; a missing member becomes null.
        const Json &replyStatus = decoded.contains("status") ? decoded["status"] : Json();
        // This is the status inside the JSON body, not the HTTP one. It must be a number: the text
        // "200" goes to the error map below.
        if (replyStatus.is_number() && replyStatus.get<double>() == 200) {
            // A missing or null token clears the stored one. This happens before the result is
            // looked up, so the token changes even when the reply holds nothing for this function.
            if (!decoded.contains("token") || decoded["token"].is_null())
                _token.reset();
            else if (decoded["token"].is_string())
                _token = json::qs(decoded["token"].get<std::string>());
            else
                throw Failure{QStringLiteral("The reply's token is not text")};

            const std::string name = json::str(func);
            const Json &data = decoded.contains("data") ? decoded["data"] : Json();
            if (!data.is_object() || !data.contains(name) || !data[name].is_object())
                throw Failure{QStringLiteral("The reply holds no result for %1").arg(func)};
            const Json &entry = data[name];
            // The service spells the member "errMsg", while the map given to callers uses
            // "errmsg".
            if (entry.contains("errno"))
                return errorMap(entry["errno"], entry.contains("errMsg") ? entry["errMsg"] : Json());
            // A successful entry without data gives null, not an error map.
            return entry.contains("data") ? entry["data"] : Json();
        }
        // Here the reply's own status serves as the error number, null if it had none, and the
        // stored token stays as it was.
        return errorMap(replyStatus, decoded.contains("message") ? decoded["message"] : Json());
    } catch (const Failure &failure) {
        Logger::instance().error(Json::array({"Agent.asyncCall(", json::str(failure.text), ")"}));
        return errorMap(-1, json::str(failure.text));
    }
}

#include "moc_agent.cpp"
