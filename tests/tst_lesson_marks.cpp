#include "answer_regard_new_widget_state.h"
#include "exercise_question_model.h"
#include "providers/reported_values.h"
#include "tests/support/lesson_fixture.h"
#include "utils/serial_calls.h"

#include <QTcpServer>
#include <QTest>

// The student's own marks in the lesson's answer review: each tap is shown at once and reported
// as "QuestionAnswer"; a report that fails with no later tap of that question behind it puts
// back the mark the service last took, and one toast says the mark was not saved. And what the
// review writes to the debug console.
class TestLessonMarks : public QObject
{
    Q_OBJECT

    SignInService service;
    std::unique_ptr<LessonWorld> world;
    QList<QPointer<FakeService::Exchange>> held;
    QUrl refusingBase; // a port nobody listens on

    LessonNewProvider &holder() { return world->holder(); }

    // The mark the question shows: 0 none, 1 right, 2 wrong.
    int shown(int item, int question)
    {
        const Json &q = holder().knowledgeItem(item)["data"][size_t(question)];
        if (q["selectedCorrect"] == true && q["selectedError"] == true)
            return -1;
        return q["selectedCorrect"] == true ? 1 : q["selectedError"] == true ? 2 : 0;
    }
    void answer(bool taken, const QString &failure)
    {
        QTRY_VERIFY(!held.isEmpty() && held.first());
        QPointer<FakeService::Exchange> x = held.takeFirst();
        const QString func = QStringLiteral("QuestionAnswer");
        if (taken)
            x->replyJson(FakeService::functionReply(func, Json::object(), QStringLiteral("tok")));
        else if (failure == u"errno")
            x->replyJson(FakeService::functionError(func, 1003, "保存失败", QStringLiteral("tok")));
        else if (failure == u"HTTP 500")
            x->reply(500, "{}");
        else if (failure == u"cut body")
            x->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                     "90\r\n\r\n{\"status\":200,")
                .close();
        else if (failure == u"time-out") // never answered: the client's limit passes
            world->clock.advance(Agent::instance().timeout());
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
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        refusingBase = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    }
    void init()
    {
        world = std::make_unique<LessonWorld>(service);
        held.clear();
        QVERIFY(world->load());
        service.handle(QStringLiteral("QuestionAnswer"),
                       [this](const Json &, FakeService::Exchange &x) { held.append(&x); });
    }
    void cleanup()
    {
        world.reset();
        Agent::instance().setTimeout(Agent::defaultTimeout);
    }

    void aFailedMarkIsUndone_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QList<int>>("taps");     // marks tapped on one question before any answer
        QTest::addColumn<QList<bool>>("answers"); // whether the service took each report
        QTest::addColumn<int>("finallyShown");
        QTest::addColumn<int>("toasts");

        for (const char *failure : {"errno", "HTTP 500", "cut body", "time-out"}) {
            QTest::addRow("%s, one tap", failure) << failure << QList<int>{2} << QList<bool>{false} << 0 << 1;
            QTest::addRow("%s, first of two taps", failure)
                << failure << QList<int>{1, 2} << QList<bool>{false, true} << 2 << 0;
            QTest::addRow("%s, second of two taps", failure)
                << failure << QList<int>{1, 2} << QList<bool>{true, false} << 1 << 1;
            QTest::addRow("%s, both of two taps", failure)
                << failure << QList<int>{1, 2} << QList<bool>{false, false} << 0 << 1;
        }
        // Nobody listens: every report of the row fails.
        QTest::addRow("refused, one tap") << "refused" << QList<int>{1} << QList<bool>{false} << 0 << 1;
        QTest::addRow("refused, two taps")
            << "refused" << QList<int>{1, 2} << QList<bool>{false, false} << 0 << 1;
        QTest::addRow("all taken") << "errno" << QList<int>{2, 1} << QList<bool>{true, true} << 1 << 0;
    }
    void aFailedMarkIsUndone()
    {
        QFETCH(QString, failure);
        QFETCH(QList<int>, taps);
        QFETCH(QList<bool>, answers);
        QFETCH(int, finallyShown);
        QFETCH(int, toasts);

        // The other question of the exercise has a mark of its own, taken by the service.
        holder().markQuestion(1, 1, 1);
        answer(true, failure);
        QTRY_COMPARE(SerialCalls::instance().pending(QStringLiteral("QuestionAnswer")), 0);
        if (failure == u"time-out")
            Agent::instance().setTimeout(std::chrono::milliseconds(300));
        if (failure == u"refused")
            Agent::instance().setBase(refusingBase);

        for (int mark : taps)
            holder().markQuestion(1, 0, mark);
        QCOMPARE(shown(1, 0), taps.last());
        for (int n = 0; n < answers.size(); ++n) {
            if (failure != u"refused")
                answer(answers[n], failure);
            if (n + 1 < answers.size() && failure != u"refused") {
                // A later tap of the question is still on its way: it decides.
                QTRY_COMPARE_WITH_TIMEOUT(SerialCalls::instance().pending(QStringLiteral("QuestionAnswer")),
                                          int(answers.size()) - n - 1, 5000);
                QCOMPARE(shown(1, 0), taps.last());
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(SerialCalls::instance().pending(QStringLiteral("QuestionAnswer")), 0, 5000);
        LessonWorld::settleNotifications();
        QCOMPARE(shown(1, 0), finallyShown);
        QCOMPARE(shown(1, 1), 1);
        QCOMPARE(notSavedToasts(), toasts);

        // Every report kept its shape: one per tap, in the order tapped.
        const QList<Json> sent = service.params(QStringLiteral("QuestionAnswer"));
        if (failure != u"refused") {
            QCOMPARE(sent.size(), taps.size() + 1);
            for (int n = 0; n < taps.size(); ++n) {
                Json expected =
                    Json::parse(R"({"lesson_id":35,"id":"7001","status":0,"qtype":"变式训练","answer":""})");
                expected["status"] = taps[n];
                JCOMPARE(sent[n + 1], expected);
            }
        }
    }

    // A question shown undone is marked again as any other: its report goes out and is taken.
    void anUndoneMarkCanBeTappedAgain()
    {
        holder().markQuestion(1, 0, 2);
        answer(false, QStringLiteral("errno"));
        QTRY_COMPARE(notSavedToasts(), 1);
        QCOMPARE(shown(1, 0), 0);
        holder().markQuestion(1, 0, 2);
        answer(true, QString());
        QTRY_COMPARE(SerialCalls::instance().pending(QStringLiteral("QuestionAnswer")), 0);
        QCOMPARE(shown(1, 0), 2);
        QCOMPARE(notSavedToasts(), 1);
    }

    // A report that fails after the student left, or opened the lesson anew, changes nothing of
    // the new visit and says nothing.
    void aFailureAfterLeavingChangesNothing()
    {
        holder().markQuestion(1, 0, 2);
        QTRY_COMPARE(held.size(), 1);
        QVERIFY(world->load());
        holder().markQuestion(1, 0, 1);
        answer(false, QStringLiteral("errno"));
        QTRY_COMPARE(held.size(), 1);
        QCOMPARE(shown(1, 0), 1);
        QCOMPARE(notSavedToasts(), 0);
        answer(true, QString());
        QTRY_COMPARE(SerialCalls::instance().pending(QStringLiteral("QuestionAnswer")), 0);
        QCOMPARE(shown(1, 0), 1);
    }

    // A solution panel built writes its question map, the student's flags with it.
    void aSolutionPanelWritesItsQuestion()
    {
        holder().markQuestion(1, 1, 2);
        answer(true, QString());
        AnswerRegardNewWidgetState review;
        review.setIndex(1);
        const Json question = holder().knowledgeItem(1)["data"][1];
        QVERIFY(question["selectedError"] == true);
        QTest::ignoreMessage(QtDebugMsg, ("contentAnswer: " + json::dump(question)).c_str());
        review.solutionBuilt(1);
    }
};

QTEST_GUILESS_MAIN(TestLessonMarks)
#include "tst_lesson_marks.moc"
