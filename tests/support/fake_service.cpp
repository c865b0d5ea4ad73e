/*
 * Runs a small HTTP/1.1 server that records each complete request and hands it to a handler the
 * test registered. Bytes gather on the socket until readFrom() can cut out a whole request;
 * dispatch() then picks the handler by function name, by path prefix or as a fallback. The handler
 * answers through an Exchange, whose writes, waits and closes are queued steps run one after
 * another from the event loop. A connection serves one request at a time: it stays busy until
 * done() runs, after which a request already buffered is taken up.
 */
#include "tests/support/fake_service.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Per-connection state, kept on the socket itself.
const char *bufferProperty = "kalvoBuffer";
// True from the moment a request is taken off the buffer until done() runs. Bytes that come
// meanwhile are only buffered, which keeps pipelined replies in order.
const char *busyProperty = "kalvoBusy";

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

// The first match wins, whatever its case. A missing header gives the same empty value as a blank
// one; hasHeader() tells them apart.
QByteArray FakeService::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool FakeService::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString FakeService::Request::path() const
{
    const qsizetype q = target.indexOf('?');
    return QString::fromUtf8(q < 0 ? target : target.left(q));
}

QUrlQuery FakeService::Request::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QUrlQuery() : QUrlQuery(QString::fromUtf8(target.mid(q + 1)));
}

// The call is JSON, either after "param=" in the body, taken as it stands, or in the target's
// query, percent-decoded first. Text that is empty or doesn't parse gives a null value, which
// func() and param() turn into an empty name and a null parameter.
Json FakeService::Request::call() const
{
    QByteArray text;
    if (body.startsWith("param="))
        text = body.mid(6);
    else if (const qsizetype q = target.indexOf("?param="); q >= 0)
        text = QByteArray::fromPercentEncoding(target.mid(q + 7));
    Json value;
    if (text.isEmpty() || !json::parse(text, value))
        return Json();
    return value;
}

QString FakeService::Request::func() const
{
    const Json c = call();
    if (!c.is_object() || !c.contains("funcs") || !c["funcs"].is_array() || c["funcs"].empty())
        return {};
    return json::text(c["funcs"][0].value("func", Json()));
}

Json FakeService::Request::param() const
{
    const Json c = call();
    if (!c.is_object() || !c.contains("funcs") || !c["funcs"].is_array() || c["funcs"].empty())
        return Json();
    return c["funcs"][0].value("param", Json());
}

FakeService::Exchange::Exchange(QTcpSocket *socket, Request request, QObject *parent)
    : QObject(parent), _socket(socket), _request(std::move(request))
{}

void FakeService::Exchange::schedule(int delayMs, std::function<void()> step)
{
    // Even a step without delay goes through a timer in runNext(), so nothing is sent inside this
    // call. A step added while others run or wait just joins the queue.
    _steps.append({delayMs, std::move(step)});
    if (!_running)
        runNext();
}

void FakeService::Exchange::runNext()
{
    if (_steps.isEmpty()) {
        _running = false;
        return;
    }
    _running = true;
    auto [delay, step] = _steps.takeFirst();
    QTimer::singleShot(delay, this, [this, step = std::move(step)] {
        if (_socket)
            step();
        // A step from waitFor() may have set _waiting; the gate then restarts the queue.
        if (!_waiting)
            runNext();
    });
}

void FakeService::Exchange::waitFor(FileGate *gate, qint64 offset)
{
    schedule(0, [this, gate = QPointer<FileGate>(gate), offset] {
        if (!gate || gate->lets(offset))
            return;
        _waiting = true;
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(gate, &FileGate::opened, this, [this, gate, offset, connection] {
            if (!gate->lets(offset))
                return;
            // Without this, the next opened() would call runNext() again and let two steps run
            // side by side.
            disconnect(*connection);
            _waiting = false;
            runNext();
        });
    });
}

void FileGate::open(qint64 offset)
{
    // Stored before the signal, as the waiting steps ask lets() again while it is emitted.
    _openTo = offset;
    Q_EMIT opened();
}

QByteArray FakeService::Exchange::statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
}

FakeService::Exchange &FakeService::Exchange::write(const QByteArray &bytes, int delayMs)
{
    schedule(delayMs, [this, bytes] { _socket->write(bytes); });
    return *this;
}

FakeService::Exchange &FakeService::Exchange::reply(int status, const QByteArray &body,
                                                    const QByteArray &contentType,
                                                    const QList<QPair<QByteArray, QByteArray>> &headers,
                                                    int delayMs)
{
    QByteArray head = statusLine(status);
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    for (const auto &h : headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    write(head + body, delayMs);
    return done();
}

FakeService::Exchange &FakeService::Exchange::replyJson(const Json &value, int status, int delayMs)
{
    return reply(status, QByteArray::fromStdString(json::dump(value)), "application/json; charset=utf-8", {},
                 delayMs);
}

FakeService::Exchange &
FakeService::Exchange::beginChunked(int status, const QByteArray &contentType,
                                    const QList<QPair<QByteArray, QByteArray>> &headers, int delayMs)
{
    QByteArray head = statusLine(status);
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    for (const auto &h : headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "Transfer-Encoding: chunked\r\n\r\n";
    return write(head, delayMs);
}

FakeService::Exchange &FakeService::Exchange::chunk(const QByteArray &bytes, int delayMs)
{
    // A chunk of size zero ends a chunked body, so empty input must write nothing. Sizes are
    // hexadecimal: 26 bytes are announced as "1a".
    if (bytes.isEmpty())
        return *this;
    return write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n", delayMs);
}

FakeService::Exchange &FakeService::Exchange::endChunked(int delayMs)
{
    write("0\r\n\r\n", delayMs);
    return done();
}

FakeService::Exchange &FakeService::Exchange::close(int delayMs)
{
    schedule(delayMs, [this] {
        _socket->flush();
        _socket->disconnectFromHost();
    });
    return *this;
}

FakeService::Exchange &FakeService::Exchange::drop(int delayMs)
{
    schedule(delayMs, [this] { _socket->abort(); });
    return *this;
}

FakeService::Exchange &FakeService::Exchange::done()
{
    // Queued behind the writes, so the next request is not dispatched before this reply has gone
    // to the socket.
    schedule(0, [this] {
        QTcpSocket *socket = _socket;
        socket->setProperty(busyProperty, false);
        // The next request on this connection, if one is waiting.
        QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
    });
    return *this;
}

FakeService::Exchange &FakeService::Exchange::serveBytes(const QByteArray &data, const FileOptions &options)
{
    qint64 start = 0;
    const QByteArray range = _request.header("Range");
    const bool ranged = range.startsWith("bytes=") && !options.ignoreRange;
    if (ranged) {
        const QByteArray bytes = range.mid(6);
        // Only the start of the range is read, and the reply runs to the end of the data:
        // "bytes=9000-" on 10000 bytes gives 1000 bytes and "bytes 9000-9999/10000".
        start = bytes.left(bytes.indexOf('-')).toLongLong();
        if (start >= data.size()) {
            return reply(416, {}, {}, {{"Content-Range", "bytes */" + QByteArray::number(data.size())}});
        }
    }
    const QByteArray body = data.mid(start);
    QByteArray head = statusLine(ranged ? 206 : 200);
    head += "Content-Type: " + options.contentType + "\r\n";
    head += "Accept-Ranges: bytes\r\n";
    if (ranged)
        head += "Content-Range: bytes " + QByteArray::number(start) + '-' +
                QByteArray::number(data.size() - 1) + '/' + QByteArray::number(data.size()) + "\r\n";
    if (options.sendLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    else
        head += "Connection: close\r\n";
    head += "\r\n";
    write(head);

    // The cut counts from the start of the body, while a Content-Length already sent still names
    // the whole body, so the client can tell that it ended early.
    const qint64 limit = options.cutAfter >= 0 ? qMin<qint64>(options.cutAfter, body.size()) : body.size();
    // A limited rate is sent in twentieths of a second: 100000 bytes per second makes pieces of
    // 5000, each 50 ms after the last. The minimum of 1 keeps the loop moving for rates under 20.
    qint64 piece = options.bytesPerSecond > 0 ? qMax<qint64>(1, options.bytesPerSecond / 20) : limit;
    // Small pieces let the gate hold the data back close to its offset.
    if (options.gate)
        piece = qMin<qint64>(piece, 4096);
    for (qint64 at = 0; at < limit; at += piece) {
        const qint64 size = qMin(piece, limit - at);
        // The gate is asked about the end of the piece, counted in the whole data: with start
        // 9000, a first piece of 4096 waits for 13096.
        if (options.gate)
            waitFor(options.gate, start + at + size);
        write(body.mid(at, size), options.bytesPerSecond > 0 ? 50 : 0);
    }
    // Every byte before the cut arrives: a graceful close sends what is still buffered, where
    // breaking the connection off (drop) would throw it away on a busy machine.
    if (options.cutAfter >= 0 && options.cutAfter < body.size())
        return close();
    // With no length announced, closing the connection is what marks the end of the body.
    if (!options.sendLength)
        return close();
    return done();
}

FakeService::FakeService(QObject *parent) : QObject(parent), _server(new QTcpServer(this))
{
    connect(_server, &QTcpServer::newConnection, this, &FakeService::accept);
}

FakeService::~FakeService() = default;

bool FakeService::listen(quint16 port, const QHostAddress &address)
{
    // Port 0 lets the system choose a free port, which port() and baseUrl() then report.
    return _server->listen(address, port);
}

quint16 FakeService::port() const
{
    return _server->serverPort();
}

QUrl FakeService::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void FakeService::onFunc(const QString &func, FuncHandler handler)
{
    _funcs.append({func, std::move(handler)});
}

void FakeService::onPath(const QString &prefix, Handler handler)
{
    // The first matching prefix wins, so longer ones must be added before shorter ones: "/a" added
    // first also takes "/a/b".
    _paths.append({prefix, std::move(handler)});
}

void FakeService::clearHandlers()
{
    _funcs.clear();
    _paths.clear();
    _fallback = nullptr;
}

QList<FakeService::Request> FakeService::requestsFor(const QString &func) const
{
    QList<Request> list;
    for (const Request &r : _requests) {
        if (r.func() == func)
            list.append(r);
    }
    return list;
}

Json FakeService::functionReply(const QString &func, const Json &data, const std::optional<QString> &token)
{
    Json reply = Json::object();
    // The token is left out, not null, when none is given. functionError() keeps this status of
    // 200 too and shows the failure only in the function's own entry.
    reply["status"] = 200;
    if (token)
        reply["token"] = json::str(*token);
    reply["data"] = Json::object();
    reply["data"][json::str(func)] = Json{{"data", data}};
    return reply;
}

Json FakeService::functionError(const QString &func, const Json &errorNumber, const Json &message,
                                const std::optional<QString> &token)
{
    Json reply = Json::object();
    reply["status"] = 200;
    if (token)
        reply["token"] = json::str(*token);
    reply["data"] = Json::object();
    reply["data"][json::str(func)] = Json{{"errno", errorNumber}, {"errMsg", message}};
    return reply;
}

void FakeService::accept()
{
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // The exchanges are children of the socket, so they and their pending steps go with it.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeService::readFrom(QTcpSocket *socket)
{
    QByteArray buffer = socket->property(bufferProperty).toByteArray() + socket->readAll();
    socket->setProperty(bufferProperty, buffer);
    if (socket->property(busyProperty).toBool())
        return;
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    request.version = first.value(2);
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // Until the whole body is there nothing is taken off the buffer, and the next readyRead parses
    // it again from the start. With the blank line found at 120 and a Content-Length of 30, 154
    // bytes are needed.
    if (buffer.size() < end + 4 + length)
        return;
    request.body = buffer.mid(end + 4, length);
    request.raw = buffer.left(end + 4 + length);
    socket->setProperty(bufferProperty, buffer.mid(end + 4 + length));
    socket->setProperty(busyProperty, true);
    // Recorded before the signal and the handler, so both find the request in the list.
    _requests.append(request);
    Q_EMIT requestReceived(int(_requests.size()) - 1);
    dispatch(socket, request);
}

void FakeService::dispatch(QTcpSocket *socket, const Request &request)
{
    auto *exchange = new Exchange(socket, request, socket);
    const QString func = request.func();
    if (!func.isEmpty()) {
        for (const auto &[name, handler] : _funcs) {
            if (name == func) {
                handler(request.param(), *exchange);
                return;
            }
        }
    }
    const QString path = request.path();
    for (const auto &[prefix, handler] : _paths) {
        if (path.startsWith(prefix)) {
            handler(request, *exchange);
            return;
        }
    }
    // With no handler at all nothing is sent and the connection stays busy, so later requests on
    // it are only buffered.
    if (_fallback)
        _fallback(request, *exchange);
}

#include "moc_fake_service.cpp"
