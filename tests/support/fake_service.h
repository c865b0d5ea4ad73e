#pragma once

#include "utils/json.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

class QTcpServer;
class QTcpSocket;

// Lets served files through up to an offset that the test moves on, so that a test waits
// on what the client did with each part rather than on how fast the machine runs.
class FileGate : public QObject
{
    Q_OBJECT
public:
    explicit FileGate(qint64 openTo = 0, QObject *parent = nullptr) : QObject(parent), _openTo(openTo) {}
    bool lets(qint64 offset) const { return _openTo < 0 || offset <= _openTo; }
    void open(qint64 offset);
    void openAll() { open(-1); }

Q_SIGNALS:
    void opened();

private:
    qint64 _openTo; // -1: all of it
};

// A small HTTP/1.1 server on loopback that answers as each test programs it: exact bytes,
// status lines, delays, chunked and split streams, held replies, dropped connections and
// ranged file replies, whole or let through a gate. It records every request it receives.
class FakeService : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QByteArray version;
        QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
        QByteArray body;
        QByteArray raw; // request line, headers and body as received

        QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
        bool hasHeader(const QByteArray &name) const;
        QString path() const;
        QUrlQuery query() const;
        // The service's request object: from "param=" in the body, or in the query for the chat.
        Json call() const;
        QString func() const;
        Json param() const;
    };

    // One request and the answer being written to it. Steps given to it run one after the
    // other, each after its own delay.
    class Exchange : public QObject
    {
    public:
        Exchange(QTcpSocket *socket, Request request, QObject *parent);
        const Request &request() const { return _request; }

        Exchange &write(const QByteArray &bytes, int delayMs = 0);
        // A whole reply with Content-Length.
        Exchange &reply(int status, const QByteArray &body,
                        const QByteArray &contentType = "application/json",
                        const QList<QPair<QByteArray, QByteArray>> &headers = {}, int delayMs = 0);
        Exchange &replyJson(const Json &value, int status = 200, int delayMs = 0);
        Exchange &beginChunked(int status = 200, const QByteArray &contentType = "text/event-stream",
                               const QList<QPair<QByteArray, QByteArray>> &headers = {}, int delayMs = 0);
        Exchange &chunk(const QByteArray &bytes, int delayMs = 0);
        Exchange &endChunked(int delayMs = 0);
        // Closes the connection after what was written.
        Exchange &close(int delayMs = 0);
        // Breaks the connection off at once.
        Exchange &drop(int delayMs = 0);
        // The reply is complete: the connection may carry the next request.
        Exchange &done();

        struct FileOptions
        {
            QByteArray contentType = "application/octet-stream";
            qint64 cutAfter = -1;     // close the connection after this many body bytes
            bool ignoreRange = false; // answer a ranged request with the whole file (200)
            bool sendLength = true;   // send Content-Length
            int bytesPerSecond = 0;   // 0: as fast as the socket takes them
            QPointer<FileGate> gate;  // when set, no byte past its opening is sent
        };
        // Serves `data` honouring "Range: bytes=N-" (206), or 416 for a start past the end.
        Exchange &serveBytes(const QByteArray &data, const FileOptions &options);
        Exchange &serveBytes(const QByteArray &data) { return serveBytes(data, FileOptions()); }

    private:
        void schedule(int delayMs, std::function<void()> step);
        void runNext();
        // The steps after this one wait until the gate lets the file through to `offset`.
        void waitFor(FileGate *gate, qint64 offset);
        static QByteArray statusLine(int status);

        QPointer<QTcpSocket> _socket;
        Request _request;
        QList<QPair<int, std::function<void()>>> _steps;
        bool _running = false;
        bool _waiting = false;
    };

    using Handler = std::function<void(const Request &, Exchange &)>;
    using FuncHandler = std::function<void(const Json &param, Exchange &)>;

    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const;
    QUrl baseUrl() const;

    // Handlers, tried in this order: a function by name, a path prefix, then the fallback.
    // A request that no handler answers is held open forever.
    void onFunc(const QString &func, FuncHandler handler);
    void onPath(const QString &prefix, Handler handler);
    void setFallback(Handler handler) { _fallback = std::move(handler); }
    void clearHandlers();

    QList<Request> requests() const { return _requests; }
    QList<Request> requestsFor(const QString &func) const;
    void clearRequests() { _requests.clear(); }

    // The service's reply texts.
    static Json functionReply(const QString &func, const Json &data, const std::optional<QString> &token);
    static Json functionError(const QString &func, const Json &errorNumber, const Json &message,
                              const std::optional<QString> &token);

Q_SIGNALS:
    void requestReceived(int index);

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void dispatch(QTcpSocket *socket, const Request &request);

    QTcpServer *_server;
    QList<Request> _requests;
    QList<QPair<QString, FuncHandler>> _funcs;
    QList<QPair<QString, Handler>> _paths;
    Handler _fallback;
};
