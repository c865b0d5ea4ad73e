/*
 * Drives ReportedValues against a local fake service that holds each request until the test
 * decides its fate. tap() shows a value and reports it, the service's handler queues the exchange
 * in held, and answer() settles the oldest one. The callbacks then append to results and write any
 * put-back value to shown, so the tests compare shown, the toasts and the pending count with what
 * the service accepted. init() restores all of this shared state before each test.
 */
#include "components/toast.h"
#include "providers/reported_values.h"
#include "tests/support/fake_service.h"
#include "tests/support/test_env.h"
#include "utils/agent.h"
#include "utils/serial_calls.h"

#include <QPointer>
#include <QTcpServer>
#include <QTest>

// Changes told to the service one report each: a failed report with nothing of the same value
// behind it puts back what the service last accepted and says so once; a report that waits, or
// one followed by a later change, changes nothing on screen.
class TestReportedValues : public QObject
{
    Q_OBJECT

    enum class Failure { Errno, Http500, CutBody, TimeOut, Refused };

    FakeService service;
    QUrl refusingBase; // a port nobody listens on
    ReportedValues values;
    Json shown; // the value on screen
    QList<Json> results;
    // Oldest first. QPointer, because an exchange may be deleted while it is still queued here.
    QList<QPointer<FakeService::Exchange>> held;

    // Shows the value before reporting it. On a second quick tap `before` is the first tap's
    // unconfirmed value: with taps 1 and 2 both failing, 0 must come back, not 1.
    void tap(const Json &value)
    {
        const Json before = shown;
        shown = value;
        values.report(
            "q1", before, value, "mark", Json{{"status", value}}, this,
            {[this](const Json &r) { results << r; }, [this](const Json &accepted) { shown = accepted; }});
    }
    void answer(bool ok, Failure failure)
    {
        // On a time-out this returns from answer() only; the calling test runs on, already marked
        // failed.
        QTRY_VERIFY(!held.isEmpty() && held.first());
        QPointer<FakeService::Exchange> x = held.takeFirst();
        if (ok) {
            x->replyJson(FakeService::functionReply("mark", Json::object(), std::nullopt));
            return;
        }
        switch (failure) {
        case Failure::Errno:
            x->replyJson(FakeService::functionError("mark", 1, "refused", std::nullopt));
            break;
        case Failure::Http500:
            x->reply(500, "{}");
            break;
        case Failure::CutBody:
            // Promises 80 bytes of body, sends 10 and closes, so the reply ends early despite its
            // status 200.
            x->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                     "80\r\n\r\n{\"data\":[{")
                .close();
            break;
        // The exchange has still left held, so the next answer() gets the next request; the
        // client's own time-out ends this one.
        case Failure::TimeOut:
            break; // never answered
        case Failure::Refused:
            break; // never reaches the service
        }
    }
    int notSavedToasts() const
    {
        int n = 0;
        for (const auto &e : ToastModel::instance().entries())
            n += e.msg == ReportedValues::notSavedText();
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(service.listen());
        // Listening gets a free port from the system; the server is destroyed on return, which
        // leaves the port refusing connections.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        refusingBase = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    }

    void init()
    {
        resetApplicationState();
        // outcomes() may have left the refusing address and a 300 ms time-out behind.
        Agent::instance().setBase(service.baseUrl());
        Agent::instance().setTimeout(std::chrono::milliseconds(60000));
        ToastModel::instance().clear();
        values.reset();
        shown = 0;
        results.clear();
        held.clear();
        service.clearHandlers();
        // Only queues the exchange: without a reply the report stays pending until answer().
        service.onFunc("mark", [this](const Json &, FakeService::Exchange &x) { held.append(&x); });
    }

    void outcomes_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QList<bool>>("answers"); // one per tap: taps 1, 2, 3... in order
        // 0 is the value before any tap, n the value of tap n. Answers {true, false} end at 1 with
        // one toast; {false, true} end at 2 with none, as the later success covers the failure.
        QTest::addColumn<int>("finallyShown");
        QTest::addColumn<int>("toasts");

        const QList<QPair<const char *, Failure>> kinds{{"errno", Failure::Errno},
                                                        {"HTTP 500", Failure::Http500},
                                                        {"cut body", Failure::CutBody},
                                                        {"time-out", Failure::TimeOut}};
        // Nobody listening: every call of the row fails.
        QTest::addRow("refused, one tap") << Failure::Refused << QList<bool>{false} << 0 << 1;
        QTest::addRow("refused, two taps") << Failure::Refused << QList<bool>{false, false} << 0 << 1;
        for (const auto &[name, kind] : kinds) {
            QTest::addRow("%s, one tap failed", name) << kind << QList<bool>{false} << 0 << 1;
            QTest::addRow("%s, first of two failed", name) << kind << QList<bool>{false, true} << 2 << 0;
            QTest::addRow("%s, second of two failed", name) << kind << QList<bool>{true, false} << 1 << 1;
            QTest::addRow("%s, both failed", name) << kind << QList<bool>{false, false} << 0 << 1;
        }
        // The failure kind is not used here, since no answer is false.
        QTest::addRow("all saved") << Failure::Errno << QList<bool>{true, true, true} << 3 << 0;
    }
    void outcomes()
    {
        QFETCH(Failure, failure);
        QFETCH(QList<bool>, answers);
        QFETCH(int, finallyShown);
        QFETCH(int, toasts);

        const bool anyTimeOut = failure == Failure::TimeOut && answers.contains(false);
        if (anyTimeOut)
            Agent::instance().setTimeout(std::chrono::milliseconds(300));
        if (failure == Failure::Refused)
            Agent::instance().setBase(refusingBase);

        // Quick taps: every one is made before the first is answered.
        for (int n = 1; n <= answers.size(); ++n)
            tap(n);
        JCOMPARE(shown, Json(answers.size()));
        QCOMPARE(values.pending("q1"), int(answers.size()));

        for (int n = 0; n < answers.size(); ++n) {
            // A refused call never fills held, so answer() would wait in vain.
            if (failure != Failure::Refused)
                answer(answers[n], failure);
            QTRY_VERIFY_WITH_TIMEOUT(results.size() > n, 5000);
            QCOMPARE(json::isErrorMap(results[n]), !answers[n]);
            // Skipped once the last result is in, which can happen early when refused calls fail
            // within one wait; the final value is checked after the loop.
            if (results.size() < answers.size())
                JCOMPARE(shown, Json(answers.size())); // later taps still on their way decide
        }
        JCOMPARE(shown, Json(finallyShown));
        QCOMPARE(notSavedToasts(), toasts);
        QCOMPARE(values.pending("q1"), 0);
    }

    void aWaitIsNoFailure()
    {
        tap(1);
        QTRY_COMPARE(held.size(), 1);
        // Far below the 60 s time-out, so the report is merely waiting.
        QTest::qWait(100);
        JCOMPARE(shown, Json(1));
        QCOMPARE(notSavedToasts(), 0);
        answer(true, Failure::Errno);
        QTRY_COMPARE(results.size(), 1);
        JCOMPARE(shown, Json(1));
    }

    // Both keys use the same function, yet the success of b must neither cover the failure of a
    // nor be undone by it.
    void keysAreApart()
    {
        values.report("a", 0, 1, "mark", Json::object(), this,
                      {nullptr, [this](const Json &v) { shown = v; }});
        values.report("b", 5, 6, "mark", Json::object(), this,
                      {nullptr, [](const Json &) { QFAIL("b undone"); }});
        // Set by hand, as report() is called without tap(); left at 0, the last comparison would
        // pass even if nothing were put back.
        shown = 1;
        answer(false, Failure::Errno);
        answer(true, Failure::Errno);
        // No result callback was given, so the end of the calls is seen from the queue.
        QTRY_COMPARE(SerialCalls::instance().pending("mark"), 0);
        JCOMPARE(shown, Json(0));
        QCOMPARE(notSavedToasts(), 1);
    }

    void aNewVisitIgnoresOldResults()
    {
        tap(1);
        // Reset while the report is on its way: its result still arrives, but must neither put
        // back 0 nor raise a toast.
        values.reset();
        shown = 7; // the new visit's value
        answer(false, Failure::Errno);
        QTRY_COMPARE(results.size(), 1);
        JCOMPARE(shown, Json(7));
        QCOMPARE(notSavedToasts(), 0);
    }
};

// Sockets and timers need an event loop but no window.
QTEST_GUILESS_MAIN(TestReportedValues)
#include "tst_reported_values.moc"
