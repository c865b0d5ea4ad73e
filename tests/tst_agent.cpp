/*
 * Drives one client per test against a fake service and checks the bytes sent, the result given to
 * the callback and the token kept afterwards. A test installs a handler by function name, starts a
 * call, then either answers inside the handler or keeps the Exchange and answers later, which
 * leaves the call in flight as long as it needs. The service is shared by all tests, with its
 * handlers and recorded requests cleared before each. Results come through the event loop, so the
 * checks wait for them.
 */
#include "tests/support/fake_service.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/test_env.h"
#include "utils/agent.h"
#include "utils/logger.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Every record the service client writes, as text.
class RecordingConsole : public Console
{
public:
    // Records are kept as compact JSON text, so one search covers keys, values and nested parts
    // alike.
    QStringList texts;
    void write(const Json &record) override { texts << QString::fromStdString(json::dump(record)); }
};

// The first two-character piece of `secret` found in one of `lines`; empty when none is.
QString pieceShown(const QStringList &lines, const QString &secret)
{
    // The pieces overlap: "abcd" is tried as "ab", "bc" and "cd", so two neighbouring characters
    // are found wherever they start. A secret of one character has no piece and gives an empty
    // result.
    for (qsizetype i = 0; i + 2 <= secret.size(); ++i) {
        for (const QString &line : lines) {
            if (line.contains(secret.mid(i, 2)))
                return secret.mid(i, 2) + QStringLiteral(" in ") + line;
        }
    }
    return QString();
}

} // namespace

// The service client over the fake service: what goes on the wire, and what every kind of
// reply turns into.
class TestAgent : public QObject
{
    Q_OBJECT

    FakeService service;
    // Declared after the service, so it is destroyed before it, and its calls end while the
    // service is still there.
    std::unique_ptr<Agent> agent;

    // The reply of the one call in flight.
    QNetworkReply *onlyReply()
    {
        // Replies are children of their network manager, including finished ones not yet deleted.
        // With none or several there is no single call to speak of, and the result is null.
        const auto replies = agent->network()->findChildren<QNetworkReply *>();
        return replies.size() == 1 ? replies.first() : nullptr;
    }

    // Starts "index" with a 10 s limit against a service that holds it unanswered; the held
    // exchange lands in `held`, the result in `result`. Returns the call's one reply.
    QNetworkReply *startHeldCall(QPointer<FakeService::Exchange> &held, std::optional<Json> &result)
    {
        // The handler runs once the event loop has turned, so `held` can still be null when this
        // returns and the caller has to wait for it. Both variables are captured by reference and
        // must outlive the call.
        service.onFunc("index", [&held](const Json &, FakeService::Exchange &x) { held = &x; });
        agent->setTimeout(10s);
        agent->asyncCall("index", Json::object(), nullptr, [&result](const Json &r) { result = r; });
        return onlyReply();
    }

    // Calls `func` and waits for its one result.
    Json call(const QString &func, const Json &params = Json::object())
    {
        std::optional<Json> result;
        agent->asyncCall(func, params, nullptr, [&](const Json &r) { result = r; });
        // After 10 s without a result the caller gets a plain text. It is no error map and no test
        // expects it, so a comparison fails and shows the reason.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
            return Json("no result");
        return *result;
    }

private Q_SLOTS:
    // Runs once, before the first init(), which builds its client from the address of the
    // listening service.
    void initTestCase() { QVERIFY(service.listen()); }

    void init()
    {
        // Handlers of the last test may hold references to its local variables, so they must be
        // gone before another request comes in.
        service.clearHandlers();
        service.clearRequests();
        // A new client starts without the token, the time limit and the calls in flight of the
        // test before.
        agent = std::make_unique<Agent>(service.baseUrl());
    }

    void requestOnTheWire_data()
    {
        QTest::addColumn<QByteArray>("paramsJson");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("no token")
            << QByteArray(R"({"mobile":"13800000000","password":"pw"})") << false
            << QByteArray(
                   R"(param={"funcs":[{"func":"login","param":{"mobile":"13800000000","password":"pw"}}]})");
        // Sorted keys would come out as a, m, z, so this row fails if an order is imposed on the
        // parameters.
        QTest::newRow("token last, keys in written order")
            << QByteArray(R"({"z":1,"a":2.5,"m":[true,null]})") << true
            << QByteArray(
                   R"(param={"funcs":[{"func":"login","param":{"z":1,"a":2.5,"m":[true,null]}}],"token":"t-1"})");
        // By the rules of a urlencoded form, & starts a new field, + is a space and % opens an
        // escape. The body goes out under that content type with all three left raw, and this row
        // holds the client to it.
        QTest::newRow("characters outside ASCII as they are, nothing percent-encoded")
            << QByteArray(R"({"subject":"数学 & 物理 + 50%"})") << false
            << QByteArray(R"(param={"funcs":[{"func":"login","param":{"subject":"数学 & 物理 + 50%"}}]})");
    }

    void requestOnTheWire()
    {
        QFETCH(QByteArray, paramsJson);
        QFETCH(bool, withToken);
        QFETCH(QByteArray, body);
        service.onFunc("login", [](const Json &, FakeService::Exchange &x) {
            x.replyJson(FakeService::functionReply("login", 1, std::nullopt));
        });
        if (withToken)
            agent->setToken(QStringLiteral("t-1"));
        call("login", Json::parse(paramsJson.toStdString()));

        QCOMPARE(service.requests().size(), 1);
        const FakeService::Request r = service.requests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path(), QStringLiteral("/vorelia/f.php"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        // Compared as bytes and not as parsed JSON, so key order, spacing and the "param=" prefix
        // all count.
        QCOMPARE(r.body, body);
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("replyBody");
        QTest::addColumn<int>("httpStatus");
        // The text "-1" here means an error map with errno -1 and some message, whose wording is
        // left open. Other values are compared exactly with the dumped result.
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("tokenAfter"); // "<kept>" or "<none>" or the new token

        // The 2.0 must come back as 2.0 and not as 2: a number written with a fraction stays one
        // on its way through the client.
        QTest::newRow("data")
            << QByteArray("application/json")
            << QByteArray(
                   R"({"status":200,"token":"new","data":{"index":{"data":{"name":"王小明","n":2.0}}}})")
            << 200 << QByteArray(R"({"name":"王小明","n":2.0})") << "new";
        // Status 200 makes the reply as a whole a good one although the function failed, so its
        // token state is taken over: "old" is replaced by none. The service's errMsg reaches the
        // caller as errmsg.
        QTest::newRow("function error renews the token, absent token means none")
            << QByteArray("application/json")
            << QByteArray(R"({"status":200,"data":{"index":{"errno":3,"errMsg":"密码错误"}}})") << 200
            << QByteArray(R"({"errno":3,"errmsg":"密码错误"})") << "<none>";
        QTest::newRow("function error without a message")
            << QByteArray("application/json")
            << QByteArray(R"({"status":200,"token":"t2","data":{"index":{"errno":7}}})") << 200
            << QByteArray(R"({"errno":7,"errmsg":null})") << "t2";
        QTest::newRow("entry without data yields none")
            << QByteArray("application/json")
            << QByteArray(R"({"status":200,"token":"t3","data":{"index":{}}})") << 200 << QByteArray("null")
            << "t3";
        // The reply carries the token "x", yet "old" stays: a token is taken over only with status
        // 200.
        QTest::newRow("status not 200 keeps the token")
            << QByteArray("application/json")
            << QByteArray(R"({"status":401,"message":"请重新登录","token":"x"})") << 200
            << QByteArray(R"({"errno":401,"errmsg":"请重新登录"})") << "<kept>";
        // The status also reaches the caller unconverted: errno is the text "200", not a number.
        QTest::newRow("status as text is not 200")
            << QByteArray("application/json")
            << QByteArray(R"({"status":"200","token":"x","data":{"index":{"data":1}}})") << 200
            << QByteArray(R"({"errno":"200","errmsg":null})") << "<kept>";
        QTest::newRow("the HTTP status code is not examined")
            << QByteArray("application/json")
            << QByteArray(R"({"status":200,"token":"t5","data":{"index":{"data":5}}})") << 500
            << QByteArray("5") << "t5";
        // The token is taken over even though the called function has no entry: the result is an
        // error, and "t6" is still the new token.
        QTest::newRow("function missing from data")
            << QByteArray("application/json")
            << QByteArray(R"({"status":200,"token":"t6","data":{"other":{"data":1}}})") << 200
            << QByteArray("-1") << "t6";
        // The entry for the function is good here, but a token of the wrong type fails the whole
        // reply, and the old token stays.
        QTest::newRow("token that is not text")
            << QByteArray("application/json")
            << QByteArray(R"({"status":200,"token":5,"data":{"index":{"data":1}}})") << 200
            << QByteArray("-1") << "<kept>";
        // This fails because the body is not JSON, not because of the 502: the row above with HTTP
        // status 500 and a good body succeeds.
        QTest::newRow("an HTML error page")
            << QByteArray("text/html") << QByteArray("<html><body>502 Bad Gateway</body></html>") << 502
            << QByteArray("-1") << "<kept>";
        QTest::newRow("JSON that is not an object")
            << QByteArray("application/json") << QByteArray("[1,2]") << 200 << QByteArray("-1") << "<kept>";
        QTest::newRow("bytes that are not UTF-8 under application/json")
            << QByteArray("application/json") << QByteArray("{\"status\":200,\"x\":\"\xff\xfe\"}") << 200
            << QByteArray("-1") << "<kept>";
        // The lone byte e9 is not valid UTF-8 either, but as plain text without a charset the body
        // is read as Latin-1, where it is é. The same reply under application/json would meet the
        // rule of the row above.
        QTest::newRow("Latin-1 without a charset")
            << QByteArray("text/plain")
            << QByteArray("{\"status\":200,\"token\":\"t\xe9\",\"data\":{\"index\":{\"data\":\"ok\"}}}")
            << 200 << QByteArray(R"("ok")") << "té";
    }

    void replies()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, replyBody);
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, expected);
        QFETCH(QString, tokenAfter);
        // The handler stays installed after this function returns, until the next init() clears
        // it, so it copies the row's values.
        service.onFunc("index", [=](const Json &, FakeService::Exchange &x) {
            x.reply(httpStatus, replyBody, contentType);
        });
        // A known token beforehand tells the three outcomes apart: still "old", none at all, or
        // the one from the reply.
        agent->setToken(QStringLiteral("old"));

        const Json result = call("index");
        if (expected == "-1") {
            QVERIFY2(json::isErrorMap(result), json::dump(result).c_str());
            JCOMPARE(result["errno"], Json(-1));
            QVERIFY(result["errmsg"].is_string() && !result["errmsg"].get<std::string>().empty());
            QCOMPARE(result.size(), size_t(2));
        } else {
            QCOMPARE(QByteArray::fromStdString(json::dump(result)), expected);
        }
        if (tokenAfter == "<kept>")
            QCOMPARE(agent->token(), std::optional<QString>(QStringLiteral("old")));
        else if (tokenAfter == "<none>")
            QVERIFY(!agent->token().has_value());
        else
            QCOMPARE(agent->token(), std::optional<QString>(tokenAfter));
    }

    void tokenOfOneReplyTravelsWithTheNextCall()
    {
        service.onFunc("login", [](const Json &, FakeService::Exchange &x) {
            x.replyJson(FakeService::functionReply("login", 42, QStringLiteral("abc")));
        });
        service.onFunc("index", [](const Json &, FakeService::Exchange &x) {
            x.replyJson(FakeService::functionReply("index", Json::object(), std::nullopt));
        });
        JCOMPARE(call("login"), Json(42));
        call("index");
        call("index");
        const auto calls = service.requestsFor("index");
        QCOMPARE(calls.size(), 2);
        QCOMPARE(json::text(calls[0].call()["token"]), QStringLiteral("abc"));
        QVERIFY(!calls[1].call().contains("token")); // the reply before it carried none
    }

    void secondCallOfAFunctionInFlightIsRefused()
    {
        QList<FakeService::Exchange *> held;
        service.onFunc("lessonGet", [&](const Json &, FakeService::Exchange &x) { held.append(&x); });
        QList<Json> results;
        agent->asyncCall("lessonGet", Json{{"id", 1}}, nullptr, [&](const Json &r) { results.append(r); });
        agent->asyncCall("lessonGet", Json{{"id", 1}}, nullptr, [&](const Json &r) { results.append(r); });
        // The service is holding the first call, so the first result to arrive belongs to the
        // second: the refusal comes from the client alone.
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(QByteArray::fromStdString(json::dump(results[0])),
                 QByteArray(R"({"errno":-1,"errmsg":"func already called"})"));
        QTRY_COMPARE(held.size(), 1);
        QVERIFY(agent->isInFlight("lessonGet"));

        held[0]->replyJson(FakeService::functionReply("lessonGet", "first", std::nullopt));
        QTRY_COMPARE(results.size(), 2);
        JCOMPARE(results[1], Json("first"));
        QVERIFY(!agent->isInFlight("lessonGet"));

        // Once the first has finished, the function can be called again.
        agent->asyncCall("lessonGet", Json::object(), nullptr, [&](const Json &r) { results.append(r); });
        QTRY_COMPARE(held.size(), 2);
        // Three calls were made but two requests arrived: the refused one never went out.
        QCOMPARE(service.requestsFor("lessonGet").size(), 2);
    }

    void transportFailuresAreErrorMaps()
    {
        // A connection that breaks off before any reply.
        service.onFunc("tick", [](const Json &, FakeService::Exchange &x) { x.drop(); });
        const Json dropped = call("tick");
        JCOMPARE(dropped["errno"], Json(-1));
        // A failed call must give up its in-flight mark too, or later calls of the same function
        // would be refused as already called.
        QVERIFY(!agent->isInFlight("tick"));

        // Nobody listening.
        Agent nowhere(QUrl("http://127.0.0.1:1"));
        std::optional<Json> result;
        nowhere.asyncCall("tick", Json::object(), nullptr, [&](const Json &r) { result = r; });
        QTRY_VERIFY(result.has_value());
        JCOMPARE((*result)["errno"], Json(-1));
    }

    // The limit is a silence on the manual clock: a reply that says nothing for all of it fails,
    // one a moment short of it is still waited for.
    void silenceEndsACallOnlyPastTheLimit()
    {
        // Made before the call starts, so the limit is measured on this clock and real time spent
        // waiting does not count towards it.
        ManualScheduler clock;
        QPointer<FakeService::Exchange> held;
        std::optional<Json> result;
        QNetworkReply *reply = startHeldCall(held, result);
        QVERIFY(reply);
        // The signal carries the bytes sent and the total, and the two are equal once the body is
        // out. An upload step arriving after the clock had moved to 9.999 s would start the
        // silence anew, and the last millisecond would then end nothing.
        QSignalSpy sent(reply, &QNetworkReply::uploadProgress);
        // The request is all out: nothing of it restarts the silence after this.
        QTRY_VERIFY(held && !sent.isEmpty() && sent.last().at(0) == sent.last().at(1));

        clock.advance(10s - 1ms);
        // Gives a result that came too early the chance to be delivered before the check that
        // there is none.
        QCoreApplication::processEvents();
        QVERIFY(!result.has_value());
        QVERIFY(agent->isInFlight("index"));

        // 9.999 s and 0.001 s add up to the limit exactly: reaching it is enough to end the call.
        clock.advance(1ms);
        QTRY_VERIFY(result.has_value());
        JCOMPARE((*result)["errno"], Json(-1));
        JCOMPARE((*result)["errmsg"], Json("No reply from the service for 10 seconds"));
        QVERIFY(!agent->isInFlight("index"));
    }

    // Slow but steady data is not a silence: every piece starts it anew.
    void steadyDataIsNotASilence()
    {
        ManualScheduler clock;
        QPointer<FakeService::Exchange> held;
        std::optional<Json> result;
        QNetworkReply *reply = startHeldCall(held, result);
        QVERIFY(reply);
        QSignalSpy headers(reply, &QNetworkReply::metaDataChanged);
        QSignalSpy data(reply, &QNetworkReply::readyRead);
        QTRY_VERIFY(held);

        const QByteArray body =
            QByteArray::fromStdString(json::dump(FakeService::functionReply("index", 1, std::nullopt)));
        held->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n");
        QTRY_VERIFY(!headers.isEmpty());
        clock.advance(10s - 1ms);
        // The largest multiple of 8 below the body's size: 50 bytes give 48, and 48 give 40. The
        // final piece therefore has 1 to 8 bytes and is never empty, and the reply cannot be
        // complete while the loop still runs.
        const qsizetype last = (body.size() - 1) / 8 * 8;
        for (qsizetype at = 0; at < last; at += 8) {
            const qsizetype before = data.size();
            held->write(body.mid(at, 8));
            // The client must have seen this piece before the clock moves. Otherwise two steps
            // would count as one silence of 19.998 s, and the call would fail although data was
            // sent.
            QTRY_VERIFY(data.size() > before);
            clock.advance(10s - 1ms);
            QVERIFY2(!result.has_value(), "timed out while data came");
        }
        held->write(body.mid(last)).done();
        QTRY_VERIFY(result.has_value());
        JCOMPARE(*result, Json(1));
    }

    void resultForAContextThatIsGoneIsDropped()
    {
        FakeService::Exchange *held = nullptr;
        service.onFunc("index", [&](const Json &, FakeService::Exchange &x) { held = &x; });
        auto *page = new QObject;
        bool delivered = false;
        // `page` is the context of the call: deleting it drops the callback, while the call itself
        // runs on to its end.
        agent->asyncCall("index", Json::object(), page, [&](const Json &) { delivered = true; });
        QTRY_VERIFY(held);
        delete page;
        held->replyJson(FakeService::functionReply("index", 1, std::nullopt));
        // Once the mark is gone the client has dealt with the reply, so `delivered` being false
        // means dropped and not merely late.
        QTRY_VERIFY(!agent->isInFlight("index"));
        QVERIFY(!delivered);
    }

    void replyCutInsideItsTokenShowsNoneOfIt()
    {
        // No two neighbouring characters of this token may occur in ordinary log text, or
        // pieceShown() would report a leak where there is none.
        const QString token = QStringLiteral("Qj7XwZ2mV8rK5pHy");
        const QByteArray whole =
            "{\"status\":200,\"token\":\"" + token.toUtf8() + "\",\"data\":{\"index\":{\"data\":1}}}";
        const qsizetype tokenStart = whole.indexOf(token.toUtf8());
        RecordingConsole console;
        Logger::instance().setConsole(&console);
        // The logger holds a pointer to a local object, and a failing check returns early. The
        // guard is declared after the console, so it runs first and the logger never points at a
        // destroyed one.
        const auto restore = qScopeGuard([] { Logger::instance().setConsole(nullptr); });

        // The 16-character token gives 17 cuts, from just before its first character to just after
        // its last. The closing quote is missing in all of them, so none is valid JSON.
        for (qsizetype cut = tokenStart; cut <= tokenStart + token.size(); ++cut) {
            const QByteArray body = whole.left(cut);
            service.onFunc("index", [=](const Json &, FakeService::Exchange &x) { x.reply(200, body); });
            MessageCapture capture;
            // Both recorders start empty for each cut, so a leaked piece is reported with the cut
            // that caused it.
            console.texts.clear();
            const Json result = call("index");
            const QString errmsg = json::text(result["errmsg"]);
            JCOMPARE(result["errno"], Json(-1));
            // The three ways out for the text: Qt's log lines, the records given to the console
            // and the message the caller receives.
            const QStringList printed = capture.lines() + console.texts + QStringList{errmsg};
            const QString shown = pieceShown(printed, token);
            QVERIFY2(shown.isEmpty(), qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(shown)));
            // With the text itself left out, the message must still say what was wrong and at
            // which byte.
            QVERIFY2(
                QRegularExpression(QStringLiteral("^not JSON: .+ at byte \\d+$")).match(errmsg).hasMatch(),
                qPrintable(errmsg));
            QVERIFY(!console.texts.isEmpty()); // the failure is still recorded
        }
    }

    void callsInFlightEndWithTheClient_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("reset") << false;
        QTest::newRow("destroyed") << true;
    }

    void callsInFlightEndWithTheClient()
    {
        QFETCH(bool, destroyed);
        // Guarded pointers, because an exchange goes away with its connection: a null entry below
        // means the client has let go of it.
        QList<QPointer<FakeService::Exchange>> held;
        service.onFunc("index", [&](const Json &, FakeService::Exchange &x) { held.append(&x); });
        // A second function is needed for two calls at once, since a repeated call of "index"
        // would be refused.
        service.onFunc("tick", [&](const Json &, FakeService::Exchange &x) { held.append(&x); });
        int delivered = 0;
        agent->asyncCall("index", Json::object(), nullptr, [&](const Json &) { ++delivered; });
        agent->asyncCall("tick", Json::object(), nullptr, [&](const Json &) { ++delivered; });
        QTRY_COMPARE(held.size(), 2);

        if (destroyed) {
            // This is the smart pointer's reset and destroys the client. The one with the arrow
            // below is the client's own and leaves it alive.
            agent.reset();
        } else {
            agent->setToken(QStringLiteral("abc"));
            agent->reset();
            // Freed at once, not on a later turn that the end of a run never gets.
            QVERIFY(agent->network()->findChildren<QNetworkReply *>().isEmpty());
            QVERIFY(!agent->isInFlight("index"));
            QVERIFY(!agent->token());
        }
        // Exchanges still there are answered on purpose: a reply sent after the calls were ended
        // must not reach a callback.
        for (const auto &x : held) {
            if (x)
                x->replyJson(FakeService::functionReply(x->request().func(), 1, std::nullopt));
        }
        // The client has dropped both connections: no reply can reach it any more.
        for (const auto &x : held)
            QTRY_VERIFY(!x);
        QCOMPARE(delivered, 0);
        if (destroyed)
            return;

        // The client goes on as new.
        service.clearHandlers();
        service.onFunc("index", [](const Json &, FakeService::Exchange &x) {
            x.replyJson(FakeService::functionReply("index", 2, std::nullopt));
        });
        // If the reset had left "index" marked as in flight, this call would return the refusal
        // and not 2.
        JCOMPARE(call("index"), Json(2));
    }

    // A call whose result has been handed over leaves its reply for a later turn of the event
    // loop, which the end of a run never gets: ending the calls frees it too, while the client's
    // worker thread is still there to let go of its side. Not the reply whose result is being
    // handed over, though: a caller may end the calls from its callback.
    void answeredCallsEndWithTheClient()
    {
        service.onFunc("index", [](const Json &, FakeService::Exchange &x) {
            x.replyJson(FakeService::functionReply("index", 1, std::nullopt));
        });
        int delivered = 0;
        {
            QEventLoop loop; // its own loop: the reply's deletion waits for an outer one
            agent->asyncCall("index", Json::object(), nullptr, [&](const Json &) {
                ++delivered;
                agent->reset(); // from inside the reply's own signal
                loop.quit();
            });
            loop.exec();
        }
        QCOMPARE(delivered, 1);
        // The reset inside the callback spared this reply because its signal was still running,
        // and the inner loop ended before the deletion could take place. The next reset comes from
        // outside the signal and frees it at once.
        QCOMPARE(agent->network()->findChildren<QNetworkReply *>().size(), 1); // left for later
        agent->reset();
        QVERIFY(agent->network()->findChildren<QNetworkReply *>().isEmpty());
        // Ending the calls twice leaves the client usable: a further call goes out and gets its
        // answer.
        JCOMPARE(call("index"), Json(1));
    }

    void printedRecordsLeaveSecretsOut()
    {
        // The parameters hold a password at the top and one inside a nested object, and the reply
        // holds a token, so both directions of the traffic are covered.
        const Json params =
            Json{{"mobile", "138"}, {"password", "secret-pw"}, {"nested", {{"password", "x"}}}};
        const Json reply =
            Json{{"status", 200}, {"token", "secret-token"}, {"data", {{"login", {{"data", 1}}}}}};
        const std::string printed =
            json::dump(Agent::withoutSecrets(params)) + json::dump(Agent::withoutSecrets(reply));
        // The top password and the token both begin with "secret", so a single search finds either
        // of them.
        QVERIFY(printed.find("secret") == std::string::npos);
        // The mobile number must still be there: removing everything would pass the check above
        // but leave the records useless.
        QVERIFY(printed.find("138") != std::string::npos);
    }
};

// Creates the application object that the event loop and the network classes need, then runs the
// test slots. The class is declared in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(TestAgent)
#include "tst_agent.moc"
