/*
 * Loads a practice into the shared holder from a scripted service, marks its questions through the
 * list model, and checks what is shown and what is reported back. A mark changes the holder at
 * once, and its report then waits its turn in a queue that sends one at a time; the cases hold
 * those reports and settle them one by one to see what a failure undoes. The model and the answer
 * page's state read the same holder, so a case can load first and build them later. The last cases
 * follow the navigation: leaving resets the practice, and the practice page's reload waits for the
 * queue to empty.
 */
#include "base/provider_create.h"
#include "components/breakthrough_practice/practice_question_model.h"
#include "pages/BreakthroughPractice/breakthrough_practice_answer_page_state.h"
#include "pages/BreakthroughPractice/breakthrough_practice_page_state.h"
#include "providers/breakthrough_practice_provider.h"
#include "providers/reported_values.h"
#include "tests/support/practice_fixture.h"
#include "utils/question_stem.h"
#include "utils/serial_calls.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// Answering a practice: the holder's open practice over the fake service (loads, marks and
// their reports, the recount), the question model the list draws, and the answer page's
// header, print request and leaving.
class TestPracticeAnswer : public QObject
{
    Q_OBJECT

    PracticeWorld world;
    Navigator &nav = Navigator::instance();

    BreakthroughPracticeProvider *holder() const
    {
        return ProviderCreate::get<BreakthroughPracticeProvider>();
    }

    // A practice of questions with these statuses (null: no "status"), the first a single
    // choice question with two sub-questions.
    static Json practice(const QList<Json> &statuses, qint64 firstId = 901)
    {
        // Question ids are texts that count up from firstId: "901", "902" and so on. Two practices
        // built with the default therefore share their ids, which some cases rely on.
        Json questions = Json::array();
        for (qsizetype k = 0; k < statuses.size(); ++k) {
            Json q = Json::parse(R"({"content": {"type": "填空题", "solution": "<p>x = 2</p>",
                                     "explains": "<p>移项</p>", "content": {"caption": "<p>解方程</p>"}}})");
            q["question_id"] = std::to_string(firstId + k);
            if (!statuses[k].is_null())
                q["status"] = statuses[k];
            questions.push_back(q);
        }
        // Element 0 may be touched only if there is one; practice({}) has to stay an empty list.
        // The first question becomes single choice with two options, the others stay fill-in
        // questions without options.
        if (!questions.empty()) {
            questions[0]["content"]["type"] = "单选题";
            questions[0]["content"]["content"]["options"] = Json::array({"<p>1</p>", "<p>2</p>"});
        }
        Json data = Json::object();
        data["questions"] = questions;
        // The score starts at 0 whatever the statuses say, and time 35 is a value that no recount
        // could arrive at, so a test can see which part of the result was counted anew and which
        // was kept.
        data["stat"] = Json{{"score", 0}, {"rights", 0}, {"wrongs", 0}, {"time", 35}};
        return data;
    }
    // What "exerciseAnswer" answers; the fake service keeps the first handler of a function.
    Json served;
    // Sets the reply, asks for the practice and waits for the holder's next notification. True
    // means that the holder told of a change, not that the load went well: failures are told too,
    // so callers check isPracticeError() where it matters.
    bool load(const Json &data, qint64 id = 5, int type = 2)
    {
        served = data;
        QSignalSpy told(holder(), &Provider::changed);
        holder()->getPracticeList(id, type);
        return told.wait(5000);
    }
    // Waits until no mark is queued or out. Held reports have to be released or settled first, or
    // this runs into its five seconds and returns false.
    bool marksSettled()
    {
        return QTest::qWaitFor([] { return SerialCalls::instance().pending("QuestionAnswer") == 0; }, 5000);
    }
    // A missing key reads as false, so a question without the flag counts as not set.
    static bool flag(const Json &q, const char *key) { return q.value(key, false); }

private Q_SLOTS:
    void init()
    {
        world.reset();
        // Hands out whatever load() stored last, so one registration serves several loads in a
        // case. A case that wants to hold this function must clear the handlers first.
        world.answer("exerciseAnswer", [this](const Json &) { return served; });
    }
    void cleanup() { world.tearDown(); }

    void scores_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rights");
        QTest::addColumn<int>("wrongs");
        QTest::addColumn<int>("score");
        // With no questions there is nothing to divide by; the expected score is 100, not 0.
        QTest::newRow("no questions") << 0 << 0 << 0 << 100;
        // 2 of 3 is 66.7 and becomes 67; 1 of 8 in the next row is 12.5 and becomes 13, so halves
        // go up. The seven questions of that row without a mark still count in the whole.
        QTest::newRow("2 of 3") << 3 << 2 << 1 << 67;
        QTest::newRow("1 of 8, a half up") << 8 << 1 << 0 << 13;
        QTest::newRow("none right") << 4 << 0 << 3 << 0;
        QTest::newRow("all right") << 5 << 5 << 0 << 100;
    }
    // The share of all questions marked right; unmarked ones count in the whole.
    void scores()
    {
        QFETCH(int, count);
        QFETCH(int, rights);
        QFETCH(int, wrongs);
        QFETCH(int, score);
        QList<Json> statuses;
        // Puts the rights first, then the wrongs, then the unmarked: 4 questions with 0 rights and
        // 3 wrongs give 2, 2, 2, 0.
        for (int k = 0; k < count; ++k)
            statuses.append(k < rights ? 1 : k < rights + wrongs ? 2 : 0);
        QVERIFY(load(practice(statuses)));
        // The recount is asked for here because a load keeps the result the service sent, which in
        // practice() is a score of 0.
        holder()->practiceRefreshLocalCount();
        const Json &stat = holder()->stat();
        QCOMPARE(stat.value("score", -1), score);
        QCOMPARE(stat.value("rights", -1), rights);
        QCOMPARE(stat.value("wrongs", -1), wrongs);
        QCOMPARE(stat.value("time", -1), 35); // kept
    }

    void flagsFromStatus()
    {
        // One question for each case: status 1 sets the right flag, 2 the wrong flag, and both 0
        // and a missing status set neither. The explanations start closed.
        QVERIFY(load(practice({1, 2, 0, Json()})));
        const Json &list = holder()->questionList();
        QCOMPARE(list.size(), size_t(4));
        const QList<QPair<bool, bool>> expected{{true, false}, {false, true}, {false, false}, {false, false}};
        for (size_t k = 0; k < 4; ++k) {
            QCOMPARE(flag(list[k], "selectedCorrect"), expected[int(k)].first);
            QCOMPARE(flag(list[k], "selectedError"), expected[int(k)].second);
            QCOMPARE(flag(list[k], "selectedSolution"), false);
        }
        QVERIFY(!holder()->isPracticeError());
        QCOMPARE(holder()->stat().value("time", -1), 35);
    }

    void stems_data()
    {
        QTest::addColumn<QByteArray>("stem");
        QTest::addColumn<QString>("html");
        QTest::newRow("no children") << QByteArray(R"({"caption": "<p>A</p>"})") << "<p>A</p>";
        QTest::newRow("empty list") << QByteArray(R"({"caption": "<p>A</p>", "children": []})") << "<p>A</p>";
        // Sub-questions are appended to the caption, each on a new line with a number counted from
        // 1.
        QTest::newRow("two") << QByteArray(R"({"caption": "A", "children": [{"content": {"caption": "B"}},
                                               {"content": {"caption": "C"}}]})")
                             << "A<br>(1)B<br>(2)C";
        // A child without a caption still gets its number, and a missing caption of the stem adds
        // nothing in front of it.
        QTest::newRow("nothing there") << QByteArray(R"({"children": [{"content": {}}]})") << "<br>(1)";
        QTest::newRow("not a map") << QByteArray("null") << "";
    }
    void stems()
    {
        QFETCH(QByteArray, stem);
        QFETCH(QString, html);
        QCOMPARE(question::stemHtml(Json::parse(stem)), html);
    }

    void otherShapesFail_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("error map") << QByteArray(R"({"errno": 1001, "errMsg": "未找到该练习"})");
        QTest::newRow("a list") << QByteArray("[1, 2]");
        QTest::newRow("questions not a list") << QByteArray(R"({"questions": {"a": 1}, "stat": {}})");
        QTest::newRow("stat not a map") << QByteArray(R"({"questions": [], "stat": 3})");
        // A missing "stat" is a failure here, not an empty result: the reply needs both the
        // question list and the result map.
        QTest::newRow("no stat") << QByteArray(R"({"questions": []})");
        QTest::newRow("a question not a map") << QByteArray(R"({"questions": [3], "stat": {}})");
    }
    // Fails like an error map: the error panel, never a spinner left turning.
    void otherShapesFail()
    {
        QFETCH(QByteArray, reply);
        QSignalSpy told(holder(), &Provider::changed);
        // load() returns true for these replies as well, because the holder announces a failure as
        // it does a success. The error flag on the next line tells the two apart.
        QVERIFY(load(Json::parse(reply)));
        QVERIFY(holder()->isPracticeError());
        QTRY_VERIFY(told.count() > 0);
        // A good reply on the retry clears it.
        QVERIFY(load(practice({1})));
        QVERIFY(!holder()->isPracticeError());
        QCOMPARE(holder()->questionList().size(), size_t(1));
    }

    // Missing keys draw empty, never "null"; only a single-choice question shows options.
    void theModelDrawsWhatIsThere()
    {
        Json data = practice({0, 0});
        // A question with nothing but its id: no content, type or status. The roles read from row
        // 2 below have to cope with that.
        data["questions"].push_back(Json{{"question_id", "999"}});
        QVERIFY(load(data));
        PracticeQuestionModel model;
        // The model was handed no list. It reads the holder's, and has its rows as soon as it is
        // built after a load.
        QCOMPARE(model.rowCount(), 3);
        auto role = [&](int row, int r) { return model.data(model.index(row), r); };
        // Numbers count from 1, so row 0 is "练1".
        QCOMPARE(role(0, PracticeQuestionModel::NumberRole).toString(), QStringLiteral("练1"));
        QCOMPARE(role(0, PracticeQuestionModel::OptionsRole).toStringList(),
                 QStringList({"<p>1</p>", "<p>2</p>"}));
        QVERIFY(role(1, PracticeQuestionModel::OptionsRole).toStringList().isEmpty());
        for (int r : {PracticeQuestionModel::SolutionRole, PracticeQuestionModel::StemRole,
                      PracticeQuestionModel::ExplainsRole})
            QCOMPARE(role(2, r).toString(), QString());
    }

    void remarking_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("qtype");
        // The practice's type decides the "qtype" text of the report: 1 sends 强化练习, 2 sends 突破练习.
        QTest::newRow("standard") << 1 << "强化练习";
        QTest::newRow("personal") << 2 << "突破练习";
    }
    // A question the service has as wrong, marked right: the marks swap, the result is counted
    // again and the report says right, for the lesson the page was opened with.
    void remarking()
    {
        QFETCH(int, type);
        QFETCH(QString, qtype);
        world.answer("QuestionAnswer", Json::object());
        // The statuses are wrong, right, unmarked. Marking the first one right makes two rights of
        // three, which is the 67 below, and leaves no wrong one.
        QVERIFY(load(practice({2, 1, 0}), 5, type));
        PracticeQuestionModel model;
        model.setLessonId(11);
        model.setType(type);
        QSignalSpy rowsChanged(&model, &QAbstractItemModel::dataChanged);
        model.markRight(0);
        const Json &q = holder()->questionList()[0];
        QVERIFY(flag(q, "selectedCorrect"));
        QVERIFY(!flag(q, "selectedError"));
        QCOMPARE(holder()->stat().value("score", -1), 67);
        QCOMPARE(holder()->stat().value("rights", -1), 2);
        QCOMPARE(holder()->stat().value("wrongs", -1), 0);
        // The model passes the change on a little after the holder has it, so this waits. The
        // range must cover row 0 alone, so the other rows are not drawn again.
        QTRY_COMPARE(rowsChanged.count(), 1);
        QCOMPARE(rowsChanged.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(rowsChanged.first().at(1).toModelIndex().row(), 0);
        QVERIFY(model.data(model.index(0), PracticeQuestionModel::CorrectRole).toBool());
        // The mark already set does nothing.
        model.markRight(0);
        QVERIFY(marksSettled());
        const QList<Json> sent = world.params("QuestionAnswer");
        // Two calls of markRight(0) but a single report: a mark that is already set is not sent
        // again.
        QCOMPARE(sent.size(), 1);
        // Compared as text, which also fixes the order of the keys and their types: the lesson is
        // a number, the question id a text.
        QCOMPARE(
            json::qs(sent[0].dump()),
            QStringLiteral(R"({"lesson_id":11,"id":"901","status":1,"qtype":"%1","answer":""})").arg(qtype));
    }

    // Two marks in quick succession both reach the service, one after the other.
    void quickMarksAllArriveInOrder()
    {
        QVERIFY(load(practice({0, 0})));
        world.hold("QuestionAnswer");
        PracticeQuestionModel model;
        model.setLessonId(11);
        model.setType(2);
        model.markWrong(0);
        model.markRight(1);
        QVERIFY(world.waitHeld(1));
        QTest::qWait(50);
        // The second mark has been made but is not sent while the first report is unanswered. Sent
        // side by side, two reports could reach the service in the wrong order.
        QCOMPARE(world.held.size(), 1);
        world.release(0, Json::object());
        QVERIFY(world.waitHeld(2));
        world.release(1, Json::object());
        QVERIFY(marksSettled());
        QCOMPARE(world.held[0].param.value("id", ""), "901");
        QCOMPARE(world.held[0].param.value("status", 0), 2);
        QCOMPARE(world.held[1].param.value("id", ""), "902");
        QCOMPARE(world.held[1].param.value("status", 0), 1);
        // One right of two questions. The one marked wrong counts in the whole, like an unmarked
        // one.
        QCOMPARE(holder()->stat().value("score", -1), 50);
    }

    // A mark whose report fails, with no later mark of the question behind it, goes back to
    // what the service holds, the result with it, and one toast says so. Taps are quicker
    // than the service: every one is made before the first is answered.
    void aFailedMarkIsUndone_data()
    {
        using Outcome = PracticeWorld::Outcome;
        QTest::addColumn<QList<int>>("taps"); // on the first question: 1 right, 2 wrong
        QTest::addColumn<QList<Outcome>>("outcomes");
        QTest::addColumn<int>("mark"); // shown at the end: 0 none
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("toasts");
        const QList<QPair<const char *, Outcome>> kinds{
            {"errno", Outcome::Errno}, {"HTTP 500", Outcome::Http500}, {"time-out", Outcome::TimeOut}};
        for (const auto &[name, kind] : kinds) {
            // The single tap marks question 1 right and its report fails, so the mark goes back to
            // none. The second question is still right: 1 of 2 gives 50.
            QTest::addRow("%s, one tap", name) << QList<int>{1} << QList<Outcome>{kind} << 0 << 50 << 1;
            // Right was saved and wrong failed, so the mark returns to right and not to none: what
            // counts is the last mark that the service took. Both questions are right then, which
            // gives 100.
            QTest::addRow("%s, the second of two", name)
                << QList<int>{1, 2} << QList<Outcome>{Outcome::Saved, kind} << 1 << 100 << 1;
            // The first report fails, but a later mark of the same question is waiting behind it.
            // Nothing is undone and no toast comes; the later mark is saved and stays.
            QTest::addRow("%s, the first of two", name)
                << QList<int>{1, 2} << QList<Outcome>{kind, Outcome::Saved} << 2 << 50 << 0;
        }
        // Both reports fail, yet there is one toast: the first failure is passed over because of
        // the mark behind it, and the second goes back to the state before both taps.
        QTest::addRow("both of two") << QList<int>{1, 2} << QList<Outcome>{Outcome::CutBody, Outcome::Errno}
                                     << 0 << 50 << 1;
        QTest::addRow("all saved") << QList<int>{1, 2} << QList<Outcome>{Outcome::Saved, Outcome::Saved} << 2
                                   << 50 << 0;
    }
    void aFailedMarkIsUndone()
    {
        using Outcome = PracticeWorld::Outcome;
        QFETCH(QList<int>, taps);
        QFETCH(QList<Outcome>, outcomes);
        QFETCH(int, mark);
        QFETCH(int, score);
        QFETCH(int, toasts);
        const auto limit = Agent::instance().timeout();
        // Shortened so that a report left unanswered fails in 300 ms instead of after the full
        // limit. The agent is shared with the other cases, so the old limit must come back.
        if (outcomes.contains(Outcome::TimeOut))
            Agent::instance().setTimeout(std::chrono::milliseconds(300));
        // Runs on every way out of the function, including the early return of a failed
        // comparison, so the short limit cannot stay behind.
        auto restore = qScopeGuard([limit] { Agent::instance().setTimeout(limit); });
        // The first question unmarked, the second right.
        QVERIFY(load(practice({0, 1})));
        world.hold("QuestionAnswer");
        PracticeQuestionModel model;
        model.setLessonId(11);
        model.setType(2);
        // The taps are made in one go, before a report is answered, so the holder has to remember
        // more than the mark it shows.
        for (int tap : taps)
            tap == 1 ? model.markRight(0) : model.markWrong(0);
        // The last tap shows at once, while its report is still waiting to be sent.
        QCOMPARE(flag(holder()->questionList()[0], "selectedError"), taps.last() == 2);
        // Report n + 1 comes up once report n is settled, so the outcomes are given in the order
        // of the taps, and each report must carry the status of its own tap.
        for (int n = 0; n < outcomes.size(); ++n) {
            QVERIFY(world.waitHeld(n + 1));
            JCOMPARE(world.held[n].param, Json({{"lesson_id", 11},
                                                {"id", "901"},
                                                {"status", taps[n]},
                                                {"qtype", "突破练习"},
                                                {"answer", ""}}));
            world.settle(n, outcomes[n]);
        }
        QVERIFY(marksSettled());
        const Json &q = holder()->questionList()[0];
        QCOMPARE(flag(q, "selectedCorrect"), mark == 1);
        QCOMPARE(flag(q, "selectedError"), mark == 2);
        QCOMPARE(holder()->stat().value("score", -1), score);
        // The second question is right throughout, so there is one right answer without the first
        // question and two with it.
        QCOMPARE(holder()->stat().value("rights", -1), mark == 1 ? 2 : 1);
        QCOMPARE(holder()->stat().value("wrongs", -1), mark == 2 ? 1 : 0);
        QTRY_COMPARE(model.data(model.index(0), PracticeQuestionModel::CorrectRole).toBool(), mark == 1);
        // Counts the one text for an unsaved mark, so other toasts would not disturb the number.
        QCOMPARE(PracticeWorld::toasts().count(ReportedValues::notSavedText()), toasts);
    }

    // A report still out when the answer page is left changes nothing of the next practice.
    void aFailureAfterLeavingChangesNothing()
    {
        QVERIFY(load(practice({0})));
        world.hold("QuestionAnswer");
        PracticeQuestionModel model;
        model.markRight(0);
        QVERIFY(world.waitHeld(1));
        // Leaves the practice while its report is held. The next one loaded has a question 901 as
        // well, so the question's id alone cannot show that the report belongs to the practice
        // before.
        holder()->resetPracticeData();
        QVERIFY(load(practice({0, 0})));
        // A mark in the new practice queues up behind the old report. It has to go out after that
        // one fails and must keep its own result.
        model.markWrong(1);
        world.settle(0, PracticeWorld::Outcome::Errno);
        QVERIFY(world.waitHeld(2));
        world.settle(1, PracticeWorld::Outcome::Saved);
        QVERIFY(marksSettled());
        QVERIFY(!flag(holder()->questionList()[0], "selectedCorrect"));
        QVERIFY(flag(holder()->questionList()[1], "selectedError"));
        // The failure is not told either: the mark it belongs to is no longer on screen.
        QVERIFY(PracticeWorld::toasts().isEmpty());
    }

    // Back and another set before the first reply: the first set's reply is dropped, the
    // second set is asked for once it is in, and only its questions show.
    void aLateReplyOfAnEarlierSetIsDropped()
    {
        // init() has registered a handler that answers at once; without this the first request
        // would not be held.
        world.service().clearHandlers();
        world.hold("exerciseAnswer");
        holder()->getPracticeList(5, 2);
        QVERIFY(world.waitHeld(1));
        holder()->resetPracticeData();
        holder()->getPracticeList(11, 1);
        // The old set has three questions from 500, the new one a single question, 600, so the
        // list shows by its size and its id which reply got in.
        world.release(0, practice({1, 1, 1}, 500));
        QVERIFY(world.waitHeld(2));
        QCOMPARE(json::qs(world.held[1].param.dump()), QStringLiteral(R"({"id":11,"type":1})"));
        // Still loading and empty after the old reply: it must not end the wait of the set that is
        // open now.
        QVERIFY(holder()->isPracticeLoading());
        QVERIFY(holder()->questionList().empty());
        world.release(1, practice({0}, 600));
        QTRY_VERIFY(!holder()->isPracticeLoading());
        QCOMPARE(holder()->questionList().size(), size_t(1));
        QCOMPARE(holder()->questionList()[0].value("question_id", ""), "600");
    }

    // One explanation open at a time; closing one opens none.
    void oneExplanationOpenAtATime()
    {
        QVERIFY(load(practice({0, 0, 0, 0})));
        PracticeQuestionModel model;
        QSignalSpy opened(&model, &PracticeQuestionModel::opened);
        auto open = [&](int row) { return flag(holder()->questionList()[size_t(row)], "selectedSolution"); };
        model.toggleSolution(0);
        model.toggleSolution(2);
        QVERIFY(!open(0));
        QVERIFY(open(2));
        // Each opening is announced with its row, here 0 and then 2. Opening row 2 closed row 0
        // without a signal of its own, and closing row 2 below adds none either.
        QCOMPARE(opened.count(), 2);
        QCOMPARE(opened.last().at(0).toInt(), 2);
        model.toggleSolution(2);
        QVERIFY(!open(2));
        QCOMPARE(opened.count(), 2);
        QTRY_VERIFY(!model.data(model.index(2), PracticeQuestionModel::SolutionOpenRole).toBool());
    }

    void header_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("color");
        // The rows stand on the edges of the bands: 81 starts the highest, 80 and 61 belong to the
        // middle, and 60 is still the lowest.
        QTest::newRow("81") << 81 << "score_90" << QColor("#84FFA5");
        QTest::newRow("80") << 80 << "score_70" << QColor("#FFDE72");
        QTest::newRow("61") << 61 << "score_70" << QColor("#FFDE72");
        QTest::newRow("60") << 60 << "score_60" << QColor("#FF477F");
        QTest::newRow("unmarked 0") << 0 << "score_60" << QColor("#FF477F");
    }
    void header()
    {
        QFETCH(int, score);
        QFETCH(QString, icon);
        QFETCH(QColor, color);
        Json data = practice({0, 0, 0});
        // The result is the service's own and has nothing to do with the unmarked questions, so
        // the header must show it as sent. "wrongs" is left out and has to come up as 0.
        data["stat"] = Json{{"score", score}, {"rights", 2}};
        QVERIFY(load(data));
        BreakthroughPracticeAnswerPageState page;
        page.setType(2);
        QCOMPARE(page.countText(), QStringLiteral("共3题"));
        const QVariantMap look = page.scoreLook();
        QCOMPARE(look.value("text").toString(), QStringLiteral("得分：%1分").arg(score));
        QVERIFY(look.value("icon").toString().endsWith(icon + ".png"));
        QCOMPARE(look.value("color").value<QColor>(), color);
        QCOMPARE(page.rightsLook().value("text").toString(), QStringLiteral("正确：2"));
        QCOMPARE(page.wrongsLook().value("text").toString(), QStringLiteral("错误：0"));
        // The colour of the name goes by the type, so changing the type on the same page has to
        // change it.
        QCOMPARE(page.nameColor(), QColor("#FFFBBA"));
        page.setType(1);
        QCOMPARE(page.nameColor(), QColor("#84FFA5"));
    }

    void printing_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("func");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("toast");
        const QByteArray ok = "{}";
        // Nothing is sent in this row and the next, hence the empty function name. A practice
        // without questions and an id of 0 are refused by the page itself, with different texts.
        QTest::newRow("no questions") << true << qint64(11) << 1 << ok << ""
                                      << ""
                                      << "先去生成强化练习吧";
        QTest::newRow("id 0") << false << qint64(0) << 1 << ok << ""
                              << ""
                              << "强化练习空空如也呢";
        // The type chooses the service function: a standard practice goes to printApply with a
        // "types" key, a personal one to exercisePrint with its id alone.
        QTest::newRow("standard") << false << qint64(11) << 1 << ok << "printApply"
                                  << R"({"id":11,"types":"standard"})"
                                  << "提交成功，请在管理系统确认打印";
        QTest::newRow("personal") << false << qint64(7001) << 2 << ok << "exercisePrint"
                                  << R"({"id":7001})"
                                  << "提交成功，请在管理系统确认打印";
        // A refusal shows the service's own message, unlike a success, which has a fixed text.
        QTest::newRow("refused") << false << qint64(7001) << 2
                                 << QByteArray(R"({"errno": 1, "errMsg": "该练习的PDF还没有生成"})")
                                 << "exercisePrint"
                                 << R"({"id":7001})"
                                 << "该练习的PDF还没有生成";
    }
    // Print waits for the service's answer and tells its outcome.
    void printing()
    {
        QFETCH(bool, empty);
        QFETCH(qint64, id);
        QFETCH(int, type);
        QFETCH(QByteArray, reply);
        QFETCH(QString, func);
        QFETCH(QString, sent);
        QFETCH(QString, toast);
        // Rows that expect no request register no handler.
        if (!func.isEmpty())
            world.answer(func, Json::parse(reply));
        QVERIFY(load(empty ? practice({}) : practice({0}), id, type));
        BreakthroughPracticeAnswerPageState page;
        page.setPracticeId(id);
        page.setType(type);
        QSignalSpy activity(&page, &BreakthroughPracticeAnswerPageState::activityCounted);
        // The answer page's own words before a reply.
        if (reply == "{}" && !func.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, type == 1 ? "printResult==={}" : "exercisePrintResult==={}");
        // The expected debug line is registered before this tap, since Qt Test matches messages as
        // they come and fails the case if an announced one does not turn up.
        page.printTapped();
        // The tap counts as activity whether or not a request follows.
        QCOMPARE(activity.count(), 1);
        QTRY_COMPARE(PracticeWorld::toasts(), QStringList{toast});
        if (func.isEmpty()) {
            QCOMPARE(world.count("printApply") + world.count("exercisePrint"), 0);
        } else {
            QCOMPARE(world.params(func).size(), 1);
            QCOMPARE(json::qs(world.params(func)[0].dump()), sent);
        }
    }

    // However the answer page leaves, a sign-out's clearing included, the next one starts
    // loading on nothing of it.
    void leavingResetsThePractice_data()
    {
        QTest::addColumn<bool>("cleared");
        QTest::newRow("popped") << false;
        QTest::newRow("stack cleared") << true;
    }
    void leavingResetsThePractice()
    {
        QFETCH(bool, cleared);
        QVERIFY(load(practice({1, 0})));
        QVERIFY(nav.pushNamed("breakthroughAnswer", Json::parse(R"({"id":5,"type":2,"name":"专属练习"})")));
        // A page state that knows its route is enough here: when the route ends, by a pop or by
        // removal, the practice must be reset.
        BreakthroughPracticeAnswerPageState page;
        page.setRouteId(int(nav.top()->route.id));
        if (cleared)
            nav.removeRoute(nav.top()->route.id);
        else
            nav.pop();
        // Checked without waiting, so the reset is part of leaving. A page built directly
        // afterwards is loading before it has asked for anything.
        QVERIFY(holder()->isPracticeLoading());
        QVERIFY(holder()->questionList().empty());
        QVERIFY(holder()->stat().empty());
        BreakthroughPracticeAnswerPageState next;
        QVERIFY(next.loading());
    }

    // Back on the practice page, its reload goes out once the marks given are answered.
    void theReturnReloadWaitsForTheMarks()
    {
        // A standard practice and no personal ones, so the page has exactly one card, at row 0.
        world.answer("exclusiveExerciseList", Json::parse(R"({"lessons": [{"id": 11}], "lesson_id": 11,
                     "standard": {"amount": 2}})"));
        BreakthroughPracticePageState practicePage;
        practicePage.setTextbookId(7);
        practicePage.getBreakthroughList(true);
        // The card is listed once the holder's notification has gone out, a turn after the reply.
        QTRY_COMPARE(practicePage.cards()->rowCount(), 1);
        practicePage.answerTapped(0);
        QCOMPARE(nav.topName(), QStringLiteral("breakthroughAnswer"));
        // The tap has pushed the route but this case builds no answer page, so it loads the
        // practice itself, with the id and type that the standard card stands for: lesson 11 and
        // type 1.
        QVERIFY(load(practice({0, 0}), 11, 1));
        world.hold("QuestionAnswer");
        PracticeQuestionModel model;
        model.setLessonId(11);
        model.setType(1);
        model.markRight(0);
        model.markRight(1);
        QVERIFY(world.waitHeld(1));
        // Taken before the pop, so that the reload on return is the one that makes it before + 1.
        const int before = world.count("exclusiveExerciseList");
        nav.pop();
        QTest::qWait(50);
        QCOMPARE(world.count("exclusiveExerciseList"), before);
        world.release(0, Json::object());
        // One report is answered and the second is now out. The reload must still hold back: sent
        // now, it could fetch a result that lacks the second mark.
        QVERIFY(world.waitHeld(2));
        QTest::qWait(50);
        QCOMPARE(world.count("exclusiveExerciseList"), before);
        world.release(1, Json::object());
        QTRY_COMPARE(world.count("exclusiveExerciseList"), before + 1);
    }
};

// No window system is needed here either: QColor is a plain value and the models are read without
// a view.
QTEST_GUILESS_MAIN(TestPracticeAnswer)
#include "tst_practice_answer.moc"
