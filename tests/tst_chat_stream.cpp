/*
 * Starts a streamed request on an Agent, lets a FakeService answer it piece by piece, and compares
 * what the caller's callbacks received, and in which order, with what was sent. A test installs
 * its answer with onFunc before the request starts, hands over the callbacks of a Recorder, and
 * runs the event loop through the QTRY macros while it waits. Tests of time-outs create a
 * ManualScheduler first and move time by hand. The token is state that the stream shares with
 * ordinary calls: a streamed object may renew it, and the next call sends it. The last tests stop
 * a stream early and check that nothing more is delivered.
 */
#include "tests/support/fake_service.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/test_env.h"
#include "utils/agent.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Everything a streamed request hands its caller, in order.
struct Recorder
{
    // One line per callback, without the text of an error, so that a test can compare the whole
    // sequence exactly or just count it.
    QStringList log;
    QStringList errors;
    QList<Json> events;
    // A counter and not a flag, so that a second onDone for the same stream would show.
    int done = 0;

    // The lambdas capture this: the Recorder must stay where it is, and alive, for as long as the
    // stream can still call back. Tests that need more wrap onEvent and call the recorded one from
    // inside.
    JsonStreamCallbacks callbacks()
    {
        // Designated initializers must follow the order in which JsonStreamCallbacks declares its
        // members, so a new callback has to be added at its matching place.
        return {
            .onDone =
                [this] {
                    ++done;
                    log << QStringLiteral("done");
                },
            .onChunk = [this](const QByteArray &,
                              qint64 received) { log << QStringLiteral("chunk %1").arg(received); },
            .onError =
                [this](const QString &e) {
                    errors << e;
                    log << QStringLiteral("error");
                },
            .onEvent =
                [this](const Json &o, qint64 received) {
                    events << o;
                    log << QStringLiteral("event %1 %2")
                               .arg(received)
                               .arg(QString::fromStdString(json::dump(o)));
                },
            .onProgress =
                [this](qint64 received, qint64 total) {
                    log << QStringLiteral("progress %1/%2").arg(received).arg(total);
                },
        };
    }
    // True after a completed or a failed stream. A cancelled one sets neither, so tests of
    // cancelling wait for an event count instead of this.
    bool ended() const { return done > 0 || !errors.isEmpty(); }
};

// The value of info is a string that holds JSON, not a nested object, so its quotes are escaped
// once more when the whole is dumped. The order of the keys matters too, because
// requestLineAndHeaders compares the request as text.
Json chatParams(const QString &content = QStringLiteral("勾股定理是什么？"))
{
    Json p = Json::object();
    p["info"] = R"({"lesson_id":"7"})";
    p["chat_id"] = 0;
    p["bot"] = "raiseBot";
    p["content"] = json::str(content);
    return p;
}

// Frames an object as one server-sent event: six bytes of prefix before it and the blank line that
// ends the event after it. The 14 bytes of {"type":"end"} become 22.
QByteArray sse(const QByteArray &object)
{
    return "data: " + object + "\n\n";
}

// Letters and a hyphen pass percent-encoding unchanged, so one search finds this text in a plain
// message and in an encoded URL alike.
const QString secret = QStringLiteral("SECRET-TOKEN");

} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each row of those with a
// _data partner, so no token, handler or open stream carries over from one row to the next.
class TestChatStream : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void requestLineAndHeaders_data();
    void requestLineAndHeaders();
    void chunksAsTheyArrive();
    void endOfStream_data();
    void endOfStream();
    void contentLength_data();
    void contentLength();
    void tokenFromTheStream_data();
    void tokenFromTheStream();
    void errorStatusHandlesNoBody();
    void receiveTimeoutRestartsWithEveryChunk();
    void connectTimeout();
    void slowAnswerAfterTheRequestWasSent();
    void failuresNeverShowTheToken_data();
    void failuresNeverShowTheToken();
    void streamCutInsideItsTokenShowsNoneOfIt();
    void cancelStopsEveryCallback();
    void goneContextGetsNothing();
    void resetSettlesAStreamInFlight_data();
    void resetSettlesAStreamInFlight();

private:
    // Declared before the agent that talks to it, so that the agent is also destroyed first if
    // cleanup() has not run.
    std::unique_ptr<FakeService> _service;
    std::unique_ptr<Agent> _agent;
};

void TestChatStream::init()
{
    _service = std::make_unique<FakeService>();
    // The address is handed to the agent after listening has succeeded; on failure QVERIFY leaves
    // init() and no agent is built.
    QVERIFY(_service->listen());
    _agent = std::make_unique<Agent>(_service->baseUrl());
}

void TestChatStream::cleanup()
{
    // The client goes before the server, so an open stream is not ended by the service
    // disappearing under it.
    _agent.reset();
    _service.reset();
}

void TestChatStream::requestLineAndHeaders_data()
{
    QTest::addColumn<bool>("withToken");
    QTest::newRow("with a token") << true;
    QTest::newRow("without a token") << false;
}

// Checks the request as it arrived at the service: everything travels in the query of the URL,
// while the POST body stays empty.
void TestChatStream::requestLineAndHeaders()
{
    QFETCH(bool, withToken);
    if (withToken)
        _agent->setToken(secret);
    // An answer without a single chunk is still a complete stream, so it ends in one onDone.
    _service->onFunc("sendChat",
                     [](const Json &, FakeService::Exchange &x) { x.beginChunked().endChunked(); });

    Recorder r;
    // The content mixes characters that would change the meaning of a query if left bare: & must
    // arrive as %26, + as %2B, a space as %20, and 你 as its three UTF-8 bytes %E4%BD%A0.
    _agent->performJsonStreamRequest(chatParams(QStringLiteral("a b&c+d%e!~*'()/?你")), nullptr,
                                     r.callbacks());
    QTRY_VERIFY(r.ended());
    QCOMPARE(r.done, 1);

    QCOMPARE(_service->requests().size(), 1);
    const FakeService::Request req = _service->requests().first();
    QCOMPARE(req.method, QByteArray("POST"));
    QCOMPARE(req.version, QByteArray("HTTP/1.1"));
    Json expected = Json::object();
    expected["funcs"] = Json::array(
        {Json{{"func", "sendChat"}, {"param", chatParams(QStringLiteral("a b&c+d%e!~*'()/?你"))}}});
    if (withToken) {
        // Added after funcs because the token comes last in the target; without a token the key
        // must be absent altogether, not empty.
        expected["token"] = json::str(secret);
        // Only letters, digits and - _ . ! ~ * ' ( ) stay as they are.
        QCOMPARE(
            req.target,
            QByteArray("/vorelia/"
                       "f.php?param=%7B%22funcs%22%3A%5B%7B%22func%22%3A%22sendChat%22%2C%22param%22%3A%7B%22"
                       "info%22%3A%22%7B%5C%22lesson_id%5C%22%3A%5C%227%5C%22%7D%22%2C%22chat_id%22%3A0%2C%"
                       "22bot%22%3A%"
                       "22raiseBot%22%2C%22content%22%3A%22a%20b%26c%2Bd%25e!~*'()%2F%3F%E4%BD%A0%22%7D%7D%"
                       "5D%2C%22to"
                       "ken%22%3A%22SECRET-TOKEN%22%7D"));
    }
    // Both sides are dumped to text, so a different order of keys fails as well as a different
    // value.
    QCOMPARE(json::dump(req.call()), json::dump(expected));
    QCOMPARE(req.header("Content-Type"), QByteArray("text/event-stream"));
    QCOMPARE(req.header("Cache-Control"), QByteArray("no-cache"));
    QCOMPARE(req.header("Connection"), QByteArray("keep-alive"));
    QCOMPARE(req.header("X-Accel-Buffering"), QByteArray("no"));
    QVERIFY(req.body.isEmpty());
    QCOMPARE(req.header("Content-Length"), QByteArray("0"));
}

// Shows that objects are cut out of the byte stream by their braces and not by chunk or event
// borders. Characters split between chunks must be joined before they are decoded.
void TestChatStream::chunksAsTheyArrive()
{
    // 股 is E8 82 A1: the first chunk ends inside it.
    const QByteArray c1 = "data: {\"type\":\"answer\",\"answer\":\"勾\xE8\x82";
    // The second event holds two objects back to back, and the first of them has a closing brace
    // inside a string, which must not count as its end.
    const QByteArray c2 = "\xA1定理\"}\n\n" + sse(R"({"type":"answer","answer":"a}b"}{"chat_id":42})");
    const QByteArray c3 = sse(R"({"type":"end"})");
    _service->onFunc("sendChat", [&](const Json &, FakeService::Exchange &x) {
        x.beginChunked().chunk(c1).chunk(c2, 80).chunk(c3, 80).endChunked(80);
    });

    Recorder r;
    _agent->performJsonStreamRequest(chatParams(), nullptr, r.callbacks());
    QTRY_VERIFY(r.ended());

    // The count handed to the callbacks is the running total of bytes, not the size of the chunk.
    // The first chunk has 38 bytes, so r1 is 38, and r2 adds the whole of c2.
    const qint64 r1 = c1.size(), r2 = r1 + c2.size(), r3 = r2 + c3.size();
    // The first chunk closes no object and so gives no event. The second closes three, and all
    // three carry the same total r2.
    QCOMPARE(r.log, (QStringList{
                        QStringLiteral("chunk %1").arg(r1),
                        QStringLiteral("chunk %1").arg(r2),
                        QStringLiteral("event %1 {\"type\":\"answer\",\"answer\":\"勾股定理\"}").arg(r2),
                        QStringLiteral("event %1 {\"type\":\"answer\",\"answer\":\"a}b\"}").arg(r2),
                        QStringLiteral("event %1 {\"chat_id\":42}").arg(r2),
                        QStringLiteral("chunk %1").arg(r3),
                        QStringLiteral("event %1 {\"type\":\"end\"}").arg(r3),
                        QStringLiteral("done"),
                    }));
}

// The column printed tells whether a leftover must be reported on the console. Framing and line
// ends after the last object are no leftover; an object without its closing brace is.
void TestChatStream::endOfStream_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("events");
    QTest::addColumn<bool>("printed");
    QTest::newRow("last object closed, nothing after it")
        << QByteArray(R"({"a":1}{"type":"end"})") << 2 << false;
    QTest::newRow("framing after the last object") << sse(R"({"type":"end"})") + "\r\n" << 1 << false;
    QTest::newRow("last object without its closing brace")
        << QByteArray(R"({"a":1}{"type":"end")") << 1 << true;
}

void TestChatStream::endOfStream()
{
    QFETCH(QByteArray, body);
    QFETCH(int, events);
    QFETCH(bool, printed);
    _service->onFunc("sendChat", [&](const Json &, FakeService::Exchange &x) {
        // The cut after five bytes falls inside the first object or inside the data: prefix, so no
        // row arrives in one piece.
        x.beginChunked().chunk(body.left(5)).chunk(body.mid(5), 20).endChunked(20);
    });

    MessageCapture capture;
    Recorder r;
    _agent->performJsonStreamRequest(chatParams(), nullptr, r.callbacks());
    QTRY_VERIFY(r.ended());
    QCOMPARE(r.done, 1);
    // An unfinished last object is dropped and reported on the console, yet the stream still ends
    // as done and not as an error.
    QCOMPARE(r.errors, QStringList());
    QCOMPARE(r.events.size(), events);
    QCOMPARE(r.log.last(), QStringLiteral("done"));
    QCOMPARE(capture.contains(QStringLiteral("Could not parse remaining buffer: ")), printed);
}

void TestChatStream::contentLength_data()
{
    QTest::addColumn<QByteArray>("length");
    QTest::addColumn<bool>("fails");
    QTest::newRow("a number gives progress") << QByteArray() << false;
    QTest::newRow("not a number fails") << QByteArray("abc") << true;
}

// The service writes the raw response here, because the header itself is under test and chunked
// answers carry no length.
void TestChatStream::contentLength()
{
    QFETCH(QByteArray, length);
    QFETCH(bool, fails);
    const QByteArray body = sse(R"({"type":"answer","answer":"你好"})") + sse(R"({"type":"end"})");
    // An empty column stands for the true size, which is 43 + 22 = 65 bytes for the two events.
    const QByteArray announced = length.isEmpty() ? QByteArray::number(body.size()) : length;
    _service->onFunc("sendChat", [&](const Json &, FakeService::Exchange &x) {
        // The body goes out in pieces of 10, 30 and 25 bytes. The network may join them, so the
        // checks below don't rely on a number of chunks.
        x.write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nContent-Length: " + announced +
                "\r\n\r\n")
            .write(body.left(10), 20)
            .write(body.mid(10, 30), 40)
            .write(body.mid(40), 40)
            .done();
    });

    MessageCapture capture;
    Recorder r;
    _agent->performJsonStreamRequest(chatParams(), nullptr, r.callbacks());
    QTRY_VERIFY(r.ended());
    if (fails) {
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors.first().contains(QStringLiteral("content-length")), qPrintable(r.errors.first()));
        // The header is judged before the body: the error is the sole entry, with no chunk or
        // object ahead of it.
        QCOMPARE(r.log, QStringList{QStringLiteral("error")});
        QVERIFY(capture.contains(QStringLiteral("JSON stream onError: ")));
        return;
    }
    QCOMPARE(r.done, 1);
    QCOMPARE(r.events.size(), 2);
    // Each chunk: its bytes first, then the progress, then its objects.
    QStringList progress;
    for (qsizetype i = 0; i < r.log.size(); ++i) {
        if (r.log[i].startsWith(u"progress")) {
            // From "progress 10/65" this takes "10", which must match the chunk line just before;
            // the part after the slash must be the full 65.
            const QString received = r.log[i].section(u' ', 1).section(u'/', 0, 0);
            QCOMPARE(r.log[i - 1], QStringLiteral("chunk ") + received);
            QCOMPARE(r.log[i].section(u'/', 1), QString::number(body.size()));
            progress << received;
        }
    }
    QVERIFY(!progress.isEmpty());
    // The last progress reaches the total, so a progress bar fed from it would fill up.
    QCOMPARE(progress.last(), QString::number(body.size()));
}

// Each row starts from the token T1. Text replaces it, null removes it, and a number makes the
// object invalid, so that the object is withheld and T1 stays.
void TestChatStream::tokenFromTheStream_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QByteArray>("tokenAfter"); // empty: none
    QTest::newRow("text") << QByteArray(R"({"type":"answer","token":"T2"})") << true << QByteArray("T2");
    QTest::newRow("null") << QByteArray(R"({"type":"answer","token":null})") << true << QByteArray();
    QTest::newRow("number fails the object")
        << QByteArray(R"({"type":"answer","token":5})") << false << QByteArray("T1");
}

void TestChatStream::tokenFromTheStream()
{
    QFETCH(QByteArray, object);
    QFETCH(bool, delivered);
    QFETCH(QByteArray, tokenAfter);
    _agent->setToken(QStringLiteral("T1"));

    std::optional<QString> tokenAtEvent;
    _service->onFunc("sendChat", [&](const Json &, FakeService::Exchange &x) {
        x.beginChunked().chunk(sse(object) + sse(R"({"type":"end"})")).endChunked();
    });
    // This reply brings a token of its own, T3. The check at the end reads the token in the
    // request, which was sent before T3 could arrive.
    _service->onFunc("index", [](const Json &, FakeService::Exchange &x) {
        x.replyJson(FakeService::functionReply("index", Json::object(), QStringLiteral("T3")));
    });

    Recorder r;
    JsonStreamCallbacks callbacks = r.callbacks();
    auto onEvent = callbacks.onEvent;
    // Reads the agent's token at the moment of delivery; looking after the stream has ended could
    // not tell whether the renewal came before or after the callback.
    callbacks.onEvent = [&, onEvent](const Json &o, qint64 received) {
        if (o.contains("token"))
            tokenAtEvent = _agent->token();
        onEvent(o, received);
    };
    _agent->performJsonStreamRequest(chatParams(), nullptr, callbacks);
    QTRY_VERIFY(r.ended());
    // A refused object does not stop the stream: the end object behind it is still delivered, as
    // the sole event in that row.
    QCOMPARE(r.events.size(), delivered ? 2 : 1);
    QCOMPARE(json::text(r.events.last()["type"]), QStringLiteral("end"));
    const std::optional<QString> expected =
        tokenAfter.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromLatin1(tokenAfter));
    QCOMPARE(_agent->token(), expected);
    if (delivered)
        QCOMPARE(tokenAtEvent, expected); // renewed before the caller sees the object

    // The next function call sends what the stream left.
    bool called = false;
    _agent->asyncCall("index", Json::object(), nullptr, [&](const Json &) { called = true; });
    QTRY_VERIFY(called);
    const Json call = _service->requestsFor("index").first().call();
    if (expected)
        QCOMPARE(json::text(call["token"]), *expected);
    else
        QVERIFY(!call.contains("token"));
}

// The body of the 500 answer is a well-formed event with a token in it. Neither may have an
// effect: no chunk or object is delivered, and the agent keeps T1.
void TestChatStream::errorStatusHandlesNoBody()
{
    _service->onFunc("sendChat", [](const Json &, FakeService::Exchange &x) {
        x.reply(500, sse(R"({"type":"answer","answer":"oops","token":"EVIL"})"), "text/event-stream");
    });
    _agent->setToken(QStringLiteral("T1"));

    MessageCapture capture;
    Recorder r;
    _agent->performJsonStreamRequest(chatParams(), nullptr, r.callbacks());
    QTRY_VERIFY(r.ended());
    QCOMPARE(r.log, QStringList{QStringLiteral("error")});
    QVERIFY2(r.errors.first().contains(QStringLiteral("500")), qPrintable(r.errors.first()));
    QVERIFY(capture.contains(QStringLiteral("JSON stream request error: ")));
    QCOMPARE(_agent->token(), std::optional<QString>(QStringLiteral("T1")));
}

// With a limit of 30 seconds, the clock stands at 20 when the second piece restarts the wait. At
// 49 the stream still lives, although the first piece is 49 seconds old; at 50 it fails.
void TestChatStream::receiveTimeoutRestartsWithEveryChunk()
{
    ManualScheduler clock;
    _service->onFunc("sendChat", [](const Json &, FakeService::Exchange &x) {
        // A second piece a moment later, then silence in the middle of the answer.
        x.beginChunked()
            .chunk(sse(R"({"type":"answer","answer":"一"})"))
            .chunk(sse(R"({"type":"answer","answer":"二"})"), 100);
    });

    Recorder r;
    _agent->performJsonStreamRequest(chatParams(), nullptr, r.callbacks());
    // Wait for the piece before moving the clock: otherwise the time would count against the
    // connection and not against the silence after a chunk.
    QTRY_COMPARE(r.events.size(), 1);
    // Well past the connect time-out: that one is over once the request was sent.
    clock.advance(20s);
    QTRY_COMPARE(r.events.size(), 2);
    clock.advance(29s);
    QVERIFY(!r.ended());
    clock.advance(1s);
    // The error is there as soon as advance() returns, without a turn of the event loop.
    QCOMPARE(r.errors.size(), 1);
    QVERIFY2(r.errors.first().contains(QStringLiteral("30 seconds")), qPrintable(r.errors.first()));
    QCOMPARE(r.done, 0);
    // The client is let go once the stream is over, which may take a turn of the event loop, hence
    // the waiting check.
    QTRY_VERIFY(!_agent->chatClient());
}

void TestChatStream::connectTimeout()
{
    ManualScheduler clock;
    // Connecting gets 2 seconds and receiving 10, so the number in the message tells which of the
    // two limits struck.
    _agent->setStreamTimeouts(2s, 10s);
    _service->onFunc("sendChat",
                     [](const Json &, FakeService::Exchange &x) { x.beginChunked().endChunked(); });

    Recorder r;
    _agent->performJsonStreamRequest(chatParams(), nullptr, r.callbacks());
    // The clock moves before the connection could be made.
    clock.advance(1999ms);
    QVERIFY(!r.ended());
    // 1999 ms and 1 ms make exactly the 2 seconds: the limit strikes when it is reached, not after
    // it.
    clock.advance(1ms);
    QCOMPARE(r.errors.size(), 1);
    QVERIFY2(r.errors.first().contains(QStringLiteral("within 2 seconds")), qPrintable(r.errors.first()));
    // Gives the network time to bring a late answer, which must not add anything after the error.
    QTest::qWait(50);
    QCOMPARE(r.log, QStringList{QStringLiteral("error")});
}

// The connect time-out must stop counting when the request is sent, not when the answer begins;
// otherwise a slow first word would be taken for a failed connection.
void TestChatStream::slowAnswerAfterTheRequestWasSent()
{
    ManualScheduler clock;
    FakeService::Exchange *held = nullptr;
    // The handler answers nothing and keeps the exchange, so the test decides when the response
    // starts.
    _service->onFunc("sendChat", [&](const Json &, FakeService::Exchange &x) { held = &x; });

    Recorder r;
    _agent->performJsonStreamRequest(chatParams(), nullptr, r.callbacks());
    const auto replies = _agent->chatClient()->findChildren<QNetworkReply *>();
    QCOMPARE(replies.size(), 1);
    // The spy is attached before the event loop runs again, so it can't miss the signal. Advancing
    // the clock before that signal would let the connect time-out strike.
    QSignalSpy sent(replies.first(), &QNetworkReply::requestSent);
    QTRY_COMPARE(sent.size(), 1);
    QTRY_VERIFY(held);

    // Once sent, the answer may take its time to begin, up to the receive time-out.
    clock.advance(29s);
    QVERIFY(!r.ended());
    held->beginChunked().chunk(sse(R"({"type":"end"})")).endChunked();
    QTRY_VERIFY(r.ended());
    QCOMPARE(r.done, 1);
    QCOMPARE(r.events.size(), 1);
}

void TestChatStream::failuresNeverShowTheToken_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("status 500") << "status";
    QTest::newRow("connection refused") << "refused";
    QTest::newRow("connection dropped in the middle") << "dropped";
    QTest::newRow("receive time-out") << "timeout";
}

// The token is part of the request URL, and Qt's own network error texts can quote that URL.
// Whatever is printed or handed to onError must therefore be free of it, for each way of failing.
void TestChatStream::failuresNeverShowTheToken()
{
    QFETCH(QString, kind);
    ManualScheduler clock;
    _agent->setToken(secret);
    if (kind == u"refused") {
        // A port that nobody listens on.
        QTcpServer probe;
        // The system picks a free port; the probe closes at the end of this block, which leaves
        // the port without a listener.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        _agent->setBase(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort())));
    }
    _service->onFunc("sendChat", [&](const Json &, FakeService::Exchange &x) {
        if (kind == u"status")
            x.reply(500, "<html>failed</html>", "text/html");
        else if (kind == u"dropped")
            x.beginChunked().chunk(sse(R"({"type":"answer","answer":"半"})")).drop(30);
        else
            x.beginChunked().chunk(sse(R"({"type":"answer","answer":"半"})"));
    });

    MessageCapture capture;
    Recorder r;
    _agent->performJsonStreamRequest(chatParams(), nullptr, r.callbacks());
    if (kind == u"timeout") {
        // With the first object in, the time that passes next counts as silence in the stream and
        // not as a slow connection.
        QTRY_COMPARE(r.events.size(), 1);
        clock.advance(30s);
    }
    QTRY_VERIFY(r.ended());
    QCOMPARE(r.errors.size(), 1);
    QCOMPARE(r.done, 0);
    if (kind == u"dropped" || kind == u"timeout")
        QCOMPARE(r.events.size(), 1); // what arrived before the failure stays delivered
    QVERIFY(capture.contains(QStringLiteral("JSON stream request error: ")));

    // The console lines and the error texts are searched together. Besides the token, the query's
    // param= and an encoded quote, %22, would betray a piece of the URL.
    const QStringList printed = capture.lines() + r.errors;
    for (const QString &line : printed) {
        QVERIFY2(!line.contains(secret), qPrintable(line));
        QVERIFY2(!line.contains(QStringLiteral("param=")), qPrintable(line));
        QVERIFY2(!line.contains(QStringLiteral("%22")), qPrintable(line));
    }
}

// A leftover at the end of a stream is reported on the console, and it may hold part of a token.
// The report has to say what went wrong without quoting the text.
void TestChatStream::streamCutInsideItsTokenShowsNoneOfIt()
{
    const QByteArray token = "Qj7XwZ2mV8rK5pHy";
    const QByteArray whole =
        sse(R"({"type":"answer","answer":"半"})") + "{\"type\":\"end\",\"token\":\"" + token + "\"}";
    const qsizetype tokenStart = whole.indexOf(token);
    // The token has 16 characters, so this runs 17 streams, from a cut just before its first
    // character to one just after its last, where the closing quote is still missing.
    for (qsizetype cut = tokenStart; cut <= tokenStart + token.size(); ++cut) {
        const QByteArray body = whole.left(cut);
        _service->onFunc("sendChat", [=](const Json &, FakeService::Exchange &x) {
            x.beginChunked().chunk(body).endChunked();
        });
        // Created anew for each cut, so that a failing line belongs to the cut named in the
        // message.
        MessageCapture capture;
        Recorder r;
        _agent->performJsonStreamRequest(chatParams(), nullptr, r.callbacks());
        QTRY_VERIFY(r.ended());
        QCOMPARE(r.done, 1);
        QCOMPARE(r.events.size(), 1);
        // Looks for each of the 15 neighbouring pairs, so even two characters of the token in a
        // row would be noticed. Single characters would also turn up in ordinary words.
        for (qsizetype i = 0; i + 2 <= token.size(); ++i) {
            const QString piece = QString::fromLatin1(token.mid(i, 2));
            for (const QString &line : capture.lines())
                QVERIFY2(!line.contains(piece),
                         qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(line)));
        }
        QVERIFY(capture.contains(QStringLiteral("Could not parse remaining buffer: not JSON: ")));
    }
}

// The first two objects share a chunk. Cancelling inside the callback for the first must hold back
// the second, though its bytes have already arrived.
void TestChatStream::cancelStopsEveryCallback()
{
    _service->onFunc("sendChat", [](const Json &, FakeService::Exchange &x) {
        x.beginChunked()
            .chunk(sse(R"({"n":1})") + sse(R"({"n":2})"))
            .chunk(sse(R"({"n":3})"), 30)
            .endChunked(30);
    });

    Recorder r;
    // Declared before the callback that captures it by reference, and filled when the request
    // returns. That works because the callbacks come later, from the event loop.
    JsonStreamHandle handle;
    JsonStreamCallbacks callbacks = r.callbacks();
    auto onEvent = callbacks.onEvent;
    callbacks.onEvent = [&, onEvent](const Json &o, qint64 received) {
        onEvent(o, received);
        handle.cancel(); // a new conversation began
    };
    handle = _agent->performJsonStreamRequest(chatParams(), nullptr, callbacks);
    QVERIFY(handle.isRunning());
    QTRY_COMPARE(r.events.size(), 1);
    QVERIFY(!handle.isRunning());
    QTRY_VERIFY(!_agent->chatClient());
    // Long enough for the rest of the answer to arrive if the connection were still open.
    QTest::qWait(100);
    QCOMPARE(r.events.size(), 1);
    QCOMPARE(r.log.size(), 2); // the chunk and its first object
    handle.cancel();           // harmless once over
}

// The context object bounds the life of the callbacks: once it is destroyed, here in the middle of
// one, the stream stops as if cancelled, with neither onDone nor onError.
void TestChatStream::goneContextGetsNothing()
{
    _service->onFunc("sendChat", [](const Json &, FakeService::Exchange &x) {
        x.beginChunked().chunk(sse(R"({"n":1})")).chunk(sse(R"({"n":2})"), 50).endChunked(50);
    });

    Recorder r;
    auto context = std::make_unique<QObject>();
    JsonStreamCallbacks callbacks = r.callbacks();
    auto onEvent = callbacks.onEvent;
    callbacks.onEvent = [&, onEvent](const Json &o, qint64 received) {
        onEvent(o, received);
        context.reset(); // the page is gone
    };
    const JsonStreamHandle handle = _agent->performJsonStreamRequest(chatParams(), context.get(), callbacks);
    QTRY_COMPARE(r.events.size(), 1);
    QVERIFY(!handle.isRunning());
    QTest::qWait(150);
    QCOMPARE(r.log.size(), 2);
}

// The two rows differ in when the HTTP client may be freed: at once between chunks, but later when
// reset() is called from a callback that the stream itself is still running.
void TestChatStream::resetSettlesAStreamInFlight_data()
{
    QTest::addColumn<bool>("fromACallback");
    QTest::newRow("between chunks") << false;
    QTest::newRow("inside a callback") << true;
}

void TestChatStream::resetSettlesAStreamInFlight()
{
    QFETCH(bool, fromACallback);
    _service->onFunc("sendChat", [](const Json &, FakeService::Exchange &x) {
        // The long pause before the second object keeps the stream open while reset() is called.
        x.beginChunked().chunk(sse(R"({"n":1})")).chunk(sse(R"({"n":2})"), 2000).endChunked(50);
    });

    Recorder r;
    JsonStreamCallbacks callbacks = r.callbacks();
    auto onEvent = callbacks.onEvent;
    callbacks.onEvent = [&, onEvent](const Json &o, qint64 received) {
        onEvent(o, received);
        if (fromACallback)
            _agent->reset(); // the world ends while the answer is being read
    };
    const JsonStreamHandle handle = _agent->performJsonStreamRequest(chatParams(), nullptr, callbacks);
    QTRY_COMPARE(r.events.size(), 1);
    if (!fromACallback) {
        _agent->reset();
        // Its HTTP client and reply are freed at once.
        QVERIFY(!_agent->chatClient());
    }
    QVERIFY(!handle.isRunning());
    // For the reset inside a callback the client may outlive the call for a moment, so this check
    // waits.
    QTRY_VERIFY(!_agent->chatClient());
    QTest::qWait(200);
    QCOMPARE(r.log.size(), 2); // the chunk and its first object, then nothing
    QCOMPARE(r.done, 0);
}

// A QCoreApplication is enough here: the network and the timers need an event loop but no window.
QTEST_GUILESS_MAIN(TestChatStream)
#include "tst_chat_stream.moc"
