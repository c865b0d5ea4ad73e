/*
 * Drives a queue of named calls against a local fake service and looks at what was sent and when.
 * The handler for "mark" gives no answer but keeps the exchange, so a test decides when a call
 * ends by answering the oldest one kept. The service's record of requests shows which parameters
 * have gone out, and the pending count shows what the queue still holds. The service and the queue
 * are shared by the tests, so each test also answers the "mark" calls it made.
 */
#include "tests/support/fake_service.h"
#include "tests/support/test_env.h"
#include "utils/agent.h"
#include "utils/serial_calls.h"

#include <QPointer>
#include <QTest>

// Calls queued per function: each one sent with its own parameters once the one before it has
// ended, none refused, results only for callers still there.
class TestSerialCalls : public QObject
{
    Q_OBJECT

    FakeService service;
    // Exchanges of "mark" not answered yet, in the order they came.
    QList<QPointer<FakeService::Exchange>> held;

    static Json param(int n) { return Json{{"n", n}}; }
    QList<int> sentNumbers(const QString &func) const
    {
        // A request without "n" shows up as -1, so it breaks the comparison instead of being left
        // out.
        QList<int> numbers;
        for (const auto &r : service.requestsFor(func))
            numbers << r.param().value("n", -1);
        return numbers;
    }
    void answerOldest(const Json &data)
    {
        QVERIFY(!held.isEmpty());
        // Taken off the list before the reply goes out: when the size is 1 again, that can only be
        // a newly arrived call.
        QPointer<FakeService::Exchange> e = held.takeFirst();
        QVERIFY(e);
        e->replyJson(FakeService::functionReply("mark", data, std::nullopt));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(service.listen());
        Agent::instance().setBase(service.baseUrl());
    }

    void init()
    {
        resetApplicationState();
        held.clear();
        service.clearHandlers();
        service.clearRequests();
        // Only the pointer is kept and nothing is sent back, which leaves the call open until a
        // test answers it.
        service.onFunc("mark", [this](const Json &, FakeService::Exchange &x) { held.append(&x); });
        // Echoes its parameters at once, so a caller can tell its own reply.
        service.onFunc("other", [](const Json &p, FakeService::Exchange &x) {
            x.replyJson(FakeService::functionReply("other", p, std::nullopt));
        });
    }

    void callsOfOneFunctionGoOutOneAfterAnother()
    {
        QList<Json> results;
        for (int n = 1; n <= 3; ++n)
            SerialCalls::instance().call("mark", param(n), this, [&results](const Json &r) { results << r; });
        // Counted before the event loop has run: nothing is answered yet, so all three are
        // pending.
        QCOMPARE(SerialCalls::instance().pending("mark"), 3);
        QTRY_COMPARE(held.size(), 1);
        // One held exchange does not prove that the second call waits, since it might arrive a
        // moment later. The pause gives it time to show up.
        QTest::qWait(50);
        QCOMPARE(sentNumbers("mark"), QList<int>{1});

        answerOldest(Json{{"reply", 1}});
        QTRY_COMPARE(held.size(), 1);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(sentNumbers("mark"), (QList<int>{1, 2}));
        answerOldest(Json{{"reply", 2}});
        QTRY_COMPARE(held.size(), 1);
        answerOldest(Json{{"reply", 3}});

        QTRY_COMPARE(results.size(), 3);
        QCOMPARE(sentNumbers("mark"), (QList<int>{1, 2, 3}));
        for (int n = 0; n < 3; ++n)
            JCOMPARE(results[n], (Json{{"reply", n + 1}}));
        QCOMPARE(SerialCalls::instance().pending("mark"), 0);
    }

    void waitsForACallMadePastTheQueue()
    {
        Json direct;
        // This call goes straight to the agent, so the queue has not seen it, yet the queued call
        // to the same function must stay back until it ends.
        Agent::instance().asyncCall("mark", param(0), this, [&direct](const Json &r) { direct = r; });
        QTRY_COMPARE(held.size(), 1);
        Json queued;
        SerialCalls::instance().call("mark", param(1), this, [&queued](const Json &r) { queued = r; });
        QTest::qWait(50);
        QCOMPARE(sentNumbers("mark"), QList<int>{0});

        answerOldest(Json{{"reply", 0}});
        QTRY_COMPARE(held.size(), 1);
        answerOldest(Json{{"reply", 1}});
        QTRY_VERIFY(!queued.is_null());
        JCOMPARE(direct, (Json{{"reply", 0}}));
        JCOMPARE(queued, (Json{{"reply", 1}}));
    }

    void aGoneCallerGetsNothingButItsCallIsSent()
    {
        auto caller = std::make_unique<QObject>();
        int delivered = 0;
        SerialCalls::instance().call("mark", param(1), caller.get(),
                                     [&delivered](const Json &) { ++delivered; });
        SerialCalls::instance().call("mark", param(2), caller.get(),
                                     [&delivered](const Json &) { ++delivered; });
        QTRY_COMPARE(held.size(), 1);
        // The caller goes while call 1 is unanswered and call 2 still waits, which covers both
        // states a call can be in.
        caller.reset();
        answerOldest(Json::object());
        QTRY_COMPARE(held.size(), 1);
        answerOldest(Json::object());
        // Only when nothing is pending have both calls ended, so the delivery count means
        // something from here on.
        QTRY_COMPARE(SerialCalls::instance().pending("mark"), 0);
        QCOMPARE(sentNumbers("mark"), (QList<int>{1, 2}));
        QCOMPARE(delivered, 0);
    }

    void otherFunctionsDoNotWait()
    {
        SerialCalls::instance().call("mark", param(1), this, {});
        Json other;
        SerialCalls::instance().call("other", param(7), this, [&other](const Json &r) { other = r; });
        QTRY_VERIFY(!other.is_null());
        JCOMPARE(other, param(7));
        // "other" has returned while "mark" is still open, so it cannot have waited for it.
        QCOMPARE(held.size(), 1);
        answerOldest(Json::object());
        QTRY_COMPARE(SerialCalls::instance().pending("mark"), 0);
    }

    void aFailureMovesTheQueueOn()
    {
        QList<Json> results;
        SerialCalls::instance().call("mark", param(1), this, [&results](const Json &r) { results << r; });
        SerialCalls::instance().call("mark", param(2), this, [&results](const Json &r) { results << r; });
        QTRY_COMPARE(held.size(), 1);
        QPointer<FakeService::Exchange> first = held.takeFirst();
        // A bare HTTP error instead of a function reply ends the first call as a failure. Its
        // callback still runs, with an error map, and the second call is sent.
        first->reply(503, "busy", "text/plain");
        QTRY_COMPARE(held.size(), 1);
        answerOldest(Json{{"ok", true}});
        QTRY_COMPARE(results.size(), 2);
        QVERIFY(json::isErrorMap(results[0]));
        JCOMPARE(results[1], (Json{{"ok", true}}));
    }
};

QTEST_GUILESS_MAIN(TestSerialCalls)
#include "tst_serial_calls.moc"
