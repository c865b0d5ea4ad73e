/*
 * Drives a LessonProvider through loads, taps, answer reports and chat turns, and checks both the
 * state it shows and the calls it sends. A test first tells the fake service how to reply: at
 * once, with an error, or held until the test releases it. It then acts on the holder, moves the
 * world's clock by hand where a delay must pass, and waits for the call to settle before it looks.
 * The world is rebuilt for each test, while the service object and the agent's time-out outlive
 * it.
 */
#include "components/toast.h"
#include "providers/earlier_chat_model.h"
#include "providers/earlier_question_model.h"
#include "providers/lesson_catalog_model.h"
#include "providers/reported_values.h"
#include "tests/support/lesson_provider_fixture.h"
#include "utils/agent.h"

#include <QSignalSpy>
// QCOMPARE on Json values considers Qt Test's qfloat16 overload, which needs the whole type.
#include <QFloat16>
#include <QTest>

namespace {

// Compared as one list, the names check the number and the order of the items together.
QStringList names(const Json &items)
{
    QStringList out;
    for (const Json &item : items)
        out << json::text(item["name"]);
    return out;
}

// The chat service answers with a conversation under "history", not with a bare answer; the newest
// answer is the last entry.
Json chatReply(const Json &history)
{
    return Json{{"history", history}};
}

// One turn of a conversation; the tests use the roles "user" and "assistant".
Json entry(const char *role, const QString &content)
{
    return Json{{"role", role}, {"content", json::str(content)}};
}

} // namespace

// The earlier lesson pages' holder: the lesson rebuilt with our flags and changed by index, the
// loads of which only the latest counts, the tabs and speed, the catalogue, the answer reports
// and the whole-answer chat with its generations.
class TestLessonProvider : public QObject
{
    Q_OBJECT

    SignInService service;
    std::unique_ptr<EarlierWorld> world;

    LessonProvider &holder() { return world->holder(); }
    // Tests compare this whole list, so a toast that nobody expected fails them as well as a
    // missing one.
    QStringList toasts() const
    {
        QStringList out;
        for (const auto &e : ToastModel::instance().entries())
            out << e.msg;
        return out;
    }
    // Types a question and sends it as the chat panel does.
    void ask(const QString &text)
    {
        // sendQuestion takes no text of its own but sends what the input holds, so the input must
        // be set first. An empty text is passed on as it is, which sendRules relies on.
        holder().setInputText(text);
        holder().sendQuestion();
        EarlierWorld::settleNotifications();
    }

private Q_SLOTS:
    void init() { world = std::make_unique<EarlierWorld>(service); }
    void cleanup()
    {
        world.reset();
        // The time-out belongs to the shared Agent and not to the world. Without this line a test
        // that shortened it would pass the short one on to the next test.
        Agent::instance().setTimeout(Agent::defaultTimeout);
    }

    void rebuildsTheLessonWithOurFlags()
    {
        world->startLoad();
        // Stops 1 ms short of the delay to show that no call goes out early; the next millisecond
        // sends it.
        world->clock.advance(LessonProvider::loadDelay - 1ms);
        QCOMPARE(service.count(QStringLiteral("lessonGet")), 0);
        world->clock.advance(1ms);
        QVERIFY(EarlierWorld::settle("lessonGet"));
        QCOMPARE(service.params(QStringLiteral("lessonGet")), QList<Json>{Json({{"id", 35}})});

        QVERIFY(!holder().isLoading());
        QVERIFY(!holder().isError());
        QCOMPARE(world->callbacks, 1);
        const Json &items = holder().itemList();
        QCOMPARE(names(items), QStringList({"引入", "变式训练", "课后小测", "知识梳理"}));
        // The load callback receives the same flat list that the holder keeps, flags included.
        QCOMPARE(world->given, items);

        // Chapter 0 and its first item are selected, in both copies; nothing else is.
        const Json &catalog = holder().catalogList();
        QCOMPARE(catalog.size(), size_t(3));
        QCOMPARE(catalog[0]["selected"], true);
        QCOMPARE(catalog[1]["selected"], false);
        QCOMPARE(catalog[2]["knowledges"], Json::array());
        QCOMPARE(items[0]["selected"], true);
        QCOMPARE(catalog[0]["knowledges"][0]["selected"], true);
        for (int i = 1; i < 4; ++i)
            QCOMPARE(items[size_t(i)]["selected"], false);
        // The lesson's own "list" carries the flags too, so it can be compared with the catalogue
        // directly.
        QCOMPARE(holder().lessonData()["list"], catalog);
        QCOMPARE(holder().lessonData()["name"], "勾股定理");

        // Exercise flags: none marked whatever "status", videos unplayed, a missing video list empty.
        QCOMPARE(items[1]["selectedRegardAnswer"], false);
        // The flag for shown answers is put on the exercise and not on an item of another kind.
        QVERIFY(!items[0].contains("selectedRegardAnswer"));
        const Json &first = items[1]["data"][0];
        QCOMPARE(first["status"], 1);
        for (const char *flag : {"selectedCorrect", "selectedError", "selectedSolution"})
            QCOMPARE(first[flag], false);
        QCOMPARE(first["question_video"][1]["sVideoE"], false);
        QCOMPARE(items[1]["data"][1]["question_video"], Json::array());
        // The quiz's question comes through as the service sent it, without the flags an exercise
        // question gets.
        QCOMPARE(items[2]["data"], Json::parse(R"([{"question_id": "7101"}])"));
        QCOMPARE(items[1]["duration"], 120);
    }

    void questionsAreOneValueBehindBothCopies()
    {
        QVERIFY(world->load());
        // The changes go in by flat index, item 1, and are read back by chapter 0, place 1, which
        // is the same item. If the two lists held separate questions, the catalogue would still
        // show the old flags.
        holder().toggleSolution(1, 0);
        holder().selectVideoExplanation(1, 0, 1);
        QCOMPARE(holder().catalogItemData(0, 1)[0]["selectedSolution"], true);
        QCOMPARE(holder().catalogItemData(0, 1)[0]["question_video"][1]["sVideoE"], true);

        // "selected" is not shared: the catalogue's choice leaves the flat copy alone.
        holder().changeCatalogSubItem(2);
        QVERIFY(holder().isCatalogSelected(2));
        QCOMPARE(holder().item(2)["selected"], false);
        QCOMPARE(holder().item(0)["selected"], true);
        // The current index has moved to 2 although the flat copy still flags item 0, so that flag
        // must not be read as the current item.
        QCOMPARE(holder().currentIndex(), 2);
    }

    // The rows break the lesson one level further down each time: list, chapter, knowledges, item,
    // question, videos. In the chapter row a good chapter stands before the bad one, so a holder
    // that kept what it had read so far would fail.
    void anUnreadableReplyKeepsTheLesson_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::newRow("no list") << Json::parse(R"({"id": 35})");
        QTest::newRow("list not a list") << Json::parse(R"({"list": {"a": 1}})");
        QTest::newRow("chapter not a map") << Json::parse(R"({"list": [{"id": 1, "knowledges": []}, 3]})");
        QTest::newRow("knowledges not a list") << Json::parse(R"({"list": [{"id": 1, "knowledges": "x"}]})");
        QTest::newRow("item not a map") << Json::parse(R"({"list": [{"id": 1, "knowledges": [null]}]})");
        QTest::newRow("question not a map") << Json::parse(
            R"({"list": [{"id": 1, "knowledges": [{"id": 2, "type": "exercise", "data": [1]}]}]})");
        QTest::newRow("videos not a list") << Json::parse(
            R"({"list": [{"id": 1, "knowledges": [{"id": 2, "type": "exercise", "data": [{"question_video": 5}]}]}]})");
    }
    void anUnreadableReplyKeepsTheLesson()
    {
        QFETCH(Json, reply);
        // On a first load nothing is shown but the error: no spinner for ever.
        service.answer(QStringLiteral("lessonGet"), reply);
        // load() being true says that the load has run its course, not that it succeeded; the
        // outcome is in isError().
        QVERIFY(world->load());
        QVERIFY(holder().isError());
        // With no lesson to show yet, isLoading() stays true beside the error. Code that looks at
        // both has to ask isError() first, or it would take a failed load for a running one.
        QVERIFY(holder().isLoading());
        QCOMPARE(world->callbacks, 0);

        // After a lesson, the same lesson's bad reply keeps it whole.
        service.answer(QStringLiteral("lessonGet"), earlierLesson());
        QVERIFY(world->load());
        QVERIFY(!holder().isError());
        // A copy, because the holder's own list is what the bad reply might change; a reference
        // would compare the list with itself.
        const Json before = holder().itemList();
        service.answer(QStringLiteral("lessonGet"), reply);
        QVERIFY(world->load());
        QVERIFY(holder().isError());
        QVERIFY(!holder().isLoading());
        QCOMPARE(holder().itemList(), before);
        QCOMPARE(holder().catalogList().size(), size_t(3));
        // The good load in the middle is the one that called back; the bad replies before and
        // after it did not.
        QCOMPARE(world->callbacks, 1);
    }

    void edgeLessons()
    {
        // An error map; then an empty lesson; then a non-list "data" that stays as it came.
        service.refuse(QStringLiteral("lessonGet"), 1001, "课程不存在");
        QVERIFY(world->load());
        QVERIFY(holder().isError());
        service.answer(QStringLiteral("lessonGet"), Json::parse(R"({"list": []})"));
        QVERIFY(world->load());
        QVERIFY(!holder().isError());
        QVERIFY(!holder().isLoading());
        // An empty "list" is a valid lesson: loading ends without an error and the callback gets
        // an empty array.
        QCOMPARE(world->given, Json::array());
        service.answer(QStringLiteral("lessonGet"), Json::parse(R"({"list": [{"id": 1, "knowledges": [
            {"id": 2, "type": "exercise", "data": {"x": 1}}]}, {"id": 3}]})"));
        QVERIFY(world->load());
        // An exercise whose "data" is a map is let through untouched, while a list holding
        // something other than a map makes the whole reply unreadable, as the "question not a map"
        // row shows.
        QCOMPARE(holder().item(0)["data"], Json({{"x", 1}}));
        // The second chapter came without "knowledges" and gets an empty list, so readers need not
        // test for the key.
        QCOMPARE(holder().catalogList()[1]["knowledges"], Json::array());
    }

    void onlyTheLatestLoadCounts()
    {
        // A load still in its wait is replaced by the next one.
        world->startLoad(34);
        // 300 ms is still within the wait, so nothing has been sent for lesson 34 when the next
        // load takes its place.
        world->clock.advance(300ms);
        world->startLoad(35);
        world->clock.advance(LessonProvider::loadDelay);
        QVERIFY(EarlierWorld::settle("lessonGet"));
        QCOMPARE(service.params(QStringLiteral("lessonGet")), QList<Json>{Json({{"id", 35}})});
        QCOMPARE(world->callbacks, 1);

        // A load of another lesson while one is out: it starts empty and without the error, waits
        // for the older call, and the older reply is dropped.
        service.refuse(QStringLiteral("lessonGet"), 1, "x");
        QVERIFY(world->load(35));
        QVERIFY(holder().isError());
        service.hold(QStringLiteral("lessonGet"));
        world->startLoad(35);
        world->clock.advance(LessonProvider::loadDelay);
        // From here a call for lesson 35 is out and unanswered, which is the state the load of 36
        // has to cope with.
        QTRY_COMPARE(service.heldCount(), 1);
        world->startLoad(36);
        EarlierWorld::settleNotifications();
        QVERIFY(!holder().isError());
        QCOMPARE(holder().itemCount(), 0);
        QCOMPARE(holder().catalog()->rowCount(), 0);
        world->clock.advance(LessonProvider::loadDelay);
        service.release(QStringLiteral("lessonGet"),
                        Json::parse(R"({"list": [{"id": 1, "knowledges": [{"id": 5}]}]})"));
        // The count is 1 again, but this is another call: the release finished the one for 35, and
        // that let the waiting one for 36 go out.
        QTRY_COMPARE(service.heldCount(), 1);
        // The released reply held one item, so a count of 1 here would mean that the older lesson
        // had been taken.
        QCOMPARE(holder().itemCount(), 0);
        QCOMPARE(service.params(QStringLiteral("lessonGet")).last(), Json({{"id", 36}}));
        service.release(QStringLiteral("lessonGet"), earlierLesson());
        QVERIFY(EarlierWorld::settle("lessonGet"));
        QCOMPARE(holder().itemCount(), 4);
        // One callback comes from the first part and one from lesson 36. The refused load and the
        // overtaken one gave none.
        QCOMPARE(world->callbacks, 2);
        QVERIFY(!holder().isError());
    }

    void speedCycle_data()
    {
        QTest::addColumn<QList<double>>("steps");
        // Four speeds in a ring: after 1.5 comes the slowest, 0.75, then 1.0, and the fifth step
        // is back at 1.25.
        QTest::newRow("from the start") << QList<double>{1.25, 1.5, 0.75, 1.0, 1.25};
    }
    void speedCycle()
    {
        QFETCH(QList<double>, steps);
        for (double expected : steps) {
            holder().changeVideoSpeed();
            QCOMPARE(holder().speed(), expected);
        }
    }

    void tabTaps_data()
    {
        QTest::addColumn<int>("selectedTab");
        QTest::addColumn<bool>("aiEnabled");
        QTest::addColumn<int>("tapped");
        QTest::addColumn<int>("expectedTab");
        QTest::addColumn<QStringList>("expectedToasts");
        QTest::newRow("catalogue again") << 0 << true << 0 << 0 << QStringList();
        QTest::newRow("AI, available") << 0 << true << 1 << 1 << QStringList();
        // A tap on the AI tab while the AI is off is turned down: the tab stays at 0 and a toast
        // gives the reason.
        QTest::newRow("AI, not ready") << 0 << false << 1 << 0 << QStringList{"嘘~AI老师还没就位呢"};
        QTest::newRow("back to the catalogue") << 1 << true << 0 << 0 << QStringList();
        QTest::newRow("AI again") << 1 << true << 1 << 1 << QStringList();
    }
    void tabTaps()
    {
        QFETCH(int, selectedTab);
        QFETCH(bool, aiEnabled);
        QFETCH(int, tapped);
        QFETCH(int, expectedTab);
        QFETCH(QStringList, expectedToasts);
        // The starting tab is reached with the AI on, and the row's own setting is applied
        // afterwards. Both calls name question 1, so the second one changes the availability and
        // not the conversation.
        holder().changeAI(true, 1);
        if (selectedTab == 1)
            holder().changeTab();
        holder().changeAI(aiEnabled, 1);
        if (!aiEnabled && selectedTab == 1)
            QCOMPARE(holder().selectedTab(), 0);
        holder().tabTapped(tapped);
        QCOMPARE(holder().selectedTab(), expectedTab);
        QCOMPARE(toasts(), expectedToasts);
    }

    // A tap names the tab it wants, so tapping 1 twice leaves 1, whereas changeAnswerTab flips to
    // the other tab whichever is open.
    void answerTabs()
    {
        holder().answerTabTapped(0);
        QCOMPARE(holder().answerTab(), 0);
        holder().answerTabTapped(1);
        QCOMPARE(holder().answerTab(), 1);
        holder().answerTabTapped(1);
        QCOMPARE(holder().answerTab(), 1);
        holder().changeAnswerTab();
        QCOMPARE(holder().answerTab(), 0);
        // Flips to tab 1 so that the reset has something to undo.
        holder().changeAnswerTab();
        holder().resetAnswerTab();
        QCOMPARE(holder().answerTab(), 0);
    }

    // The two arguments act separately. The flag decides the tab: off goes back to 0, on leaves
    // the chat open at 1. The question id decides the chat: 7001 again keeps the question asked,
    // 7002 empties it even when the AI is being turned off.
    void changeAI_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qint64>("questionId");
        QTest::addColumn<int>("expectedTab");
        QTest::addColumn<int>("expectedQuestions");
        QTest::newRow("off, same question") << false << qint64(7001) << 0 << 1;
        QTest::newRow("on, same question") << true << qint64(7001) << 1 << 1;
        QTest::newRow("on, another question") << true << qint64(7002) << 1 << 0;
        QTest::newRow("off, another question") << false << qint64(7002) << 0 << 0;
    }
    void changeAI()
    {
        QFETCH(bool, enabled);
        QFETCH(qint64, questionId);
        QFETCH(int, expectedTab);
        QFETCH(int, expectedQuestions);
        // The call is held so that the question is still unanswered when changeAI runs the second
        // time.
        service.hold(QStringLiteral("chat"));
        holder().changeAI(true, 7001);
        holder().changeTab();
        ask(QStringLiteral("为什么？"));
        QCOMPARE(holder().waitingAnswer(), 1);
        holder().changeAI(enabled, questionId);
        QCOMPARE(holder().selectedTab(), expectedTab);
        QCOMPARE(holder().aiEnabled(), enabled);
        QCOMPARE(holder().chatQuestionId(), questionId);
        QCOMPARE(int(holder().chatQuestions().size()), expectedQuestions);
        // The question count serves as the expected wait too: a question that is kept is still
        // awaiting its held answer, and an emptied chat waits for nothing.
        QCOMPARE(holder().waitingAnswer(), expectedQuestions);
    }

    // Chapter 0 is open after a load, so a first tap on it closes it. Opening chapter 1 closes
    // chapter 0 by itself, and taps on 7 or -1, which name no chapter, change nothing.
    void catalogueExpand_data()
    {
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<QList<bool>>("open");
        QTest::newRow("the open one closes") << QList<int>{0} << QList<bool>{false, false, false};
        QTest::newRow("another opens, the open one closes")
            << QList<int>{1} << QList<bool>{false, true, false};
        QTest::newRow("closed, then opened") << QList<int>{0, 0} << QList<bool>{true, false, false};
        QTest::newRow("out of range") << QList<int>{7, -1} << QList<bool>{true, false, false};
    }
    void catalogueExpand()
    {
        QFETCH(QList<int>, taps);
        QFETCH(QList<bool>, open);
        QVERIFY(world->load());
        for (int chapter : taps)
            holder().changeCatalogExpand(chapter);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(holder().catalogList()[size_t(c)]["selected"] == true, open[c]);
    }

    void catalogueSubItem_data()
    {
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<int>("selected"); // -1: none
        QTest::addColumn<int>("current");
        QTest::newRow("another item") << QList<int>{2} << 2 << 2;
        // Item 0 is already chosen after a load, so the tap takes the choice away. The current
        // index stays at 0: having no choice in the catalogue does not mean having no current
        // item.
        QTest::newRow("the chosen one again") << QList<int>{0} << -1 << 0;
        QTest::newRow("out of range") << QList<int>{9} << 0 << 0;
        QTest::newRow("two taps") << QList<int>{1, 3} << 3 << 3;
    }
    void catalogueSubItem()
    {
        QFETCH(QList<int>, taps);
        QFETCH(int, selected);
        QFETCH(int, current);
        QVERIFY(world->load());
        for (int index : taps)
            holder().changeCatalogSubItem(index);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(holder().isCatalogSelected(i), i == selected);
        QCOMPARE(holder().currentIndex(), current);
    }

    void association()
    {
        QVERIFY(world->load());
        // Chapters without ids are told apart by position, so only the item's chapter opens.
        holder().videoAssociationCatalog(3);
        QCOMPARE(holder().catalogList()[0]["selected"], false);
        QCOMPARE(holder().catalogList()[1]["selected"], true);
        QCOMPARE(holder().catalogList()[2]["selected"], false);
        QVERIFY(holder().isCatalogSelected(3));
        QVERIFY(!holder().isCatalogSelected(0));
        EarlierWorld::settleNotifications();
        // The model's rows: chapter, items..., in catalogue order, an is_exercise item hidden.
        LessonCatalogModel *model = holder().catalog();
        // Three chapters and four items make 7 rows. The chapter without items has its row, and
        // the hidden item keeps one too, so row numbers do not depend on what is shown.
        QCOMPARE(model->rowCount(), 7);
        const QModelIndex hidden = model->index(5);
        // A row number is not an item index, because chapter rows are counted in between: row 5 is
        // item 3.
        QCOMPARE(model->data(hidden, LessonCatalogModel::ItemIndexRole).toInt(), 3);
        QCOMPARE(model->data(hidden, LessonCatalogModel::ShownRole).toBool(), false);
        QCOMPARE(model->data(model->index(4), LessonCatalogModel::ShownRole).toBool(), true);
    }

    // Several marks made in quick succession must reach the service one at a time and in the order
    // of the taps, with clears left out.
    void marksAreReportedInOrder()
    {
        QVERIFY(world->load());
        service.hold(QStringLiteral("QuestionAnswer"));
        // Marked right by the service: a clear is not reported, then wrong and right go both.
        holder().markQuestion(35, 1, 0, 0);
        // The clear shows at once in "status", though nothing is sent for it.
        QCOMPARE(holder().item(1)["data"][0]["status"], 0);
        holder().markQuestion(35, 1, 0, 2);
        holder().markQuestion(35, 1, 0, 0);
        holder().markQuestion(35, 1, 0, 1);
        // Item 9 does not exist, so this mark is ignored and adds no report.
        holder().markQuestion(35, 9, 0, 1);
        QTRY_COMPARE(service.heldCount(), 1);
        service.release(QStringLiteral("QuestionAnswer"), Json::object());
        // The second report goes out after the first has been answered, which is what keeps the
        // service from storing an older mark last.
        QTRY_COMPARE(service.count(QStringLiteral("QuestionAnswer")), 2);
        service.release(QStringLiteral("QuestionAnswer"), Json::object());
        QVERIFY(EarlierWorld::settle("QuestionAnswer"));
        const QList<Json> sent = service.params(QStringLiteral("QuestionAnswer"));
        QCOMPARE(sent.size(), 2);
        // Comparing the dumped text fixes the key order and the types as well: the lesson id is a
        // number, the question id a string.
        QCOMPARE(json::dump(sent[0]),
                 R"({"lesson_id":35,"id":"7001","status":2,"qtype":"变式训练","answer":""})");
        QCOMPARE(sent[1]["status"], 1);
        const Json &question = holder().item(1)["data"][0];
        QCOMPARE(question["selectedCorrect"], true);
        // The wrong mark came earlier and must be gone, as a question shows one mark at a time.
        QCOMPARE(question["selectedError"], false);
    }

    // Question 0 of the exercise comes marked right by the service, question 1 unmarked. Each
    // tap is a mark (1 right, 2 wrong) or 0, a clear, which is not reported; every report is
    // held and then answered as the row says, in order.
    void aFailedMarkShowsTheServicesMarkAgain_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("question");
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<QList<bool>>("answers"); // one per report
        QTest::addColumn<int>("finallyShown");
        QTest::addColumn<int>("toasts");
        // The three kinds of failure go through the same four cases, 12 rows in all, since the
        // shown mark must not depend on how a report failed.
        for (const char *failure : {"errno", "HTTP 500", "time-out"}) {
            // The mark the service holds comes back, not the blank shown before the tap.
            QTest::addRow("%s, one tap", failure)
                << failure << 0 << QList<int>{0, 2} << QList<bool>{false} << 1 << 1;
            // When the first report fails, a newer mark is already waiting, so the failure is not
            // told. That mark is then saved, and 2 stands.
            QTest::addRow("%s, first of two quick taps failed", failure)
                << failure << 1 << QList<int>{1, 0, 2} << QList<bool>{false, true} << 2 << 0;
            // Mark 1 was saved before 2 failed, so the question falls back to 1 and not to the
            // blank it had before the taps.
            QTest::addRow("%s, second of two quick taps failed", failure)
                << failure << 1 << QList<int>{1, 0, 2} << QList<bool>{true, false} << 1 << 1;
            // Nothing was saved, so the question ends unmarked. Two reports failed, but the
            // student is told once.
            QTest::addRow("%s, both quick taps failed", failure)
                << failure << 1 << QList<int>{1, 0, 2} << QList<bool>{false, false} << 0 << 1;
        }
    }
    void aFailedMarkShowsTheServicesMarkAgain()
    {
        QFETCH(QString, failure);
        QFETCH(int, question);
        QFETCH(QList<int>, taps);
        QFETCH(QList<bool>, answers);
        QVERIFY(world->load());
        // An exchange is a QObject that may be destroyed while it is listed here; a QPointer then
        // becomes null and does not dangle.
        QList<QPointer<FakeService::Exchange>> held;
        // The handler stores the exchange without replying, which leaves the moment and the kind
        // of each answer to the loop below.
        service.handle(QStringLiteral("QuestionAnswer"),
                       [&held](const Json &, FakeService::Exchange &exchange) { held.append(&exchange); });
        // The loop advances the world's clock by exactly this time-out, so the time-out rows need
        // not wait it out in real time.
        if (failure == QLatin1String("time-out"))
            Agent::instance().setTimeout(300ms);
        const auto shown = [this, question] {
            return EarlierQuestionModel::mark(holder().item(1)["data"][question]);
        };

        for (int status : taps)
            holder().markQuestion(35, 1, question, status);
        // The last tap is shown straight away, before a single report has been answered.
        QCOMPARE(shown(), taps.last());
        for (int n = 0; n < answers.size(); ++n) {
            // Even with two marks to report, one exchange is held at a time; the second report
            // waits for the first.
            QTRY_COMPARE(held.size(), 1);
            // A report that merely waits changes nothing.
            QCOMPARE(shown(), taps.last());
            // Taking the exchange off the list lets the next round's count of 1 stand for the next
            // report.
            QPointer<FakeService::Exchange> exchange = held.takeFirst();
            if (answers[n])
                exchange->replyJson(FakeService::functionReply(QStringLiteral("QuestionAnswer"),
                                                               Json::object(), QStringLiteral("tok")));
            else if (failure == QLatin1String("errno"))
                exchange->replyJson(FakeService::functionError(QStringLiteral("QuestionAnswer"), 1003,
                                                               "保存失败", QStringLiteral("tok")));
            else if (failure == QLatin1String("HTTP 500"))
                exchange->reply(500, "{}");
            else if (failure == QLatin1String("time-out"))
                world->clock.advance(Agent::instance().timeout());
            // The next report must go out even after a failed one. Once report 0 is answered the
            // service has seen 2 calls, hence n + 2.
            if (n + 1 < answers.size())
                QTRY_COMPARE(service.count(QStringLiteral("QuestionAnswer")), n + 2);
        }
        QVERIFY(EarlierWorld::settle("QuestionAnswer"));
        EarlierWorld::settleNotifications();
        QTEST(shown(), "finallyShown");
        // Counts just the toasts that say a mark was not saved, whatever else was shown.
        QStringList notSaved = toasts().filter(ReportedValues::notSavedText());
        QTEST(int(notSaved.size()), "toasts");
        // The reports as they always were.
        const QList<Json> sent = service.params(QStringLiteral("QuestionAnswer"));
        // One report per expected answer: the clears among the taps must not have been sent.
        QCOMPARE(sent.size(), answers.size());
        // The last tap is 2 in every row, so the last report carries status 2 whichever question
        // it is for.
        const std::string expected = std::string("{\"lesson_id\":35,\"id\":\"") +
                                     (question == 0 ? "7001" : "7002") +
                                     "\",\"status\":2,\"qtype\":\"变式训练\",\"answer\":\"\"}";
        QCOMPARE(json::dump(sent.last()), expected);
    }

    // A report belongs to the lesson as it was when the mark was made. If it fails after a reload,
    // it must neither undo marks on the new copy nor raise a toast.
    void aReloadDropsTheOutcomeOfMarksStillOut()
    {
        QVERIFY(world->load());
        QList<QPointer<FakeService::Exchange>> held;
        service.handle(QStringLiteral("QuestionAnswer"),
                       [&held](const Json &, FakeService::Exchange &exchange) { held.append(&exchange); });
        holder().markQuestion(35, 1, 1, 2);
        QTRY_COMPARE(held.size(), 1);
        // The lesson read anew, with the student's mark on question 0 of it.
        QVERIFY(world->load());
        // A clear sends no report, so the one held is still the report made before the reload.
        holder().markQuestion(35, 1, 0, 0);
        held.takeFirst()->reply(500, "{}");
        QVERIFY(EarlierWorld::settle("QuestionAnswer"));
        EarlierWorld::settleNotifications();
        // The failure of a report made before changes nothing of it.
        QCOMPARE(EarlierQuestionModel::mark(holder().item(1)["data"][0]), 0);
        // Question 1 comes unmarked from the reload, and the lost mark 2 is not brought back.
        QCOMPARE(EarlierQuestionModel::mark(holder().item(1)["data"][1]), 0);
        QVERIFY(toasts().filter(ReportedValues::notSavedText()).isEmpty());
    }

    void theChatFollowsWholeIds_data()
    {
        // The ids sit at the edges of number types. 2^31 no longer fits a signed 32-bit integer;
        // 2^32+1 cut to 32 bits would read as 1, and 2^40+7 as 7. Up to 2^53 a double holds every
        // whole number exactly.
        QTest::addColumn<qint64>("id");
        QTest::newRow("2^31-1") << (qint64(1) << 31) - 1;
        QTest::newRow("2^31") << (qint64(1) << 31);
        QTest::newRow("2^32+1") << (qint64(1) << 32) + 1;
        QTest::newRow("2^40+7") << (qint64(1) << 40) + 7;
        QTest::newRow("2^53-1") << (qint64(1) << 53) - 1;
    }
    void theChatFollowsWholeIds()
    {
        QFETCH(qint64, id);
        Json lesson = earlierLesson();
        // The video names its question as decimal text, which the holder must turn into the full
        // 64-bit number for the chat.
        lesson["list"][0]["knowledges"][1]["data"][0]["question_video"][0]["question_id"] =
            std::to_string(id);
        service.answer(QStringLiteral("lessonGet"), lesson);
        QVERIFY(world->load(id));
        QCOMPARE(service.params(QStringLiteral("lessonGet")).last(), Json({{"id", id}}));
        holder().selectVideoExplanation(1, 0, 0);
        QCOMPARE(holder().chatQuestionId(), id);
        ask(QStringLiteral("为什么"));
        QVERIFY(EarlierWorld::settle("chat"));
        QCOMPARE(service.params(QStringLiteral("chat")).last()["id"], Json(id));
        // The lesson id goes in as a double here. The largest row, 9007199254740991, still
        // survives that exactly.
        holder().markQuestion(double(id), 1, 1, 1);
        QVERIFY(EarlierWorld::settle("QuestionAnswer"));
        QCOMPARE(service.params(QStringLiteral("QuestionAnswer")).last()["lesson_id"], Json(id));
    }

    void explanationsAndVideos()
    {
        QVERIFY(world->load());
        holder().toggleSolution(1, 0);
        // Opening the solution of question 1 closes that of question 0; toggling the open one
        // again closes it and leaves none.
        holder().toggleSolution(1, 1);
        QCOMPARE(holder().item(1)["data"][0]["selectedSolution"], false);
        QCOMPARE(holder().item(1)["data"][1]["selectedSolution"], true);
        holder().toggleSolution(1, 1);
        QCOMPARE(holder().item(1)["data"][1]["selectedSolution"], false);

        // The chat follows the chosen video; a video without a decimal id turns it off.
        holder().selectVideoExplanation(1, 0, 0);
        QVERIFY(holder().aiEnabled());
        QCOMPARE(holder().chatQuestionId(), 7001);
        // Goes to the chat tab first, so that the fall back to tab 0 can be seen when the next
        // video turns the chat off.
        holder().changeTab();
        holder().selectVideoExplanation(1, 0, 1);
        QVERIFY(!holder().aiEnabled());
        QCOMPARE(holder().chatQuestionId(), 0);
        QCOMPARE(holder().selectedTab(), 0);
        // Question 1 has no videos and item 7 does not exist; neither call may do more than
        // return.
        holder().selectVideoExplanation(1, 1, 0);
        holder().selectVideoExplanation(7, 0, 0);

        holder().showAnswers(1);
        QCOMPARE(holder().item(1)["selectedRegardAnswer"], true);
        holder().markQuestion(35, 1, 1, 2);
        // A reset hides the answers and drops the chosen video but keeps the student's marks, so
        // the wrong mark set just before is still there.
        holder().resetExercise(1);
        QCOMPARE(holder().item(1)["selectedRegardAnswer"], false);
        QCOMPARE(holder().item(1)["data"][0]["question_video"][0]["sVideoE"], false);
        QCOMPARE(holder().item(1)["data"][1]["selectedError"], true);
    }

    void sendRules()
    {
        holder().changeAI(true, 7001);
        service.hold(QStringLiteral("chat"));
        ask(QString());
        QCOMPARE(toasts(), QStringList{"请输入问题"});
        // Blanks count as a question: the text is neither trimmed nor refused, and the input is
        // emptied once it is sent.
        ask(QStringLiteral("  "));
        QCOMPARE(holder().chatQuestions(), QStringList{"  "});
        QCOMPARE(holder().inputText(), QString());
        // While waiting, the wait is told before the empty input is.
        ask(QString());
        QCOMPARE(toasts().last(), QStringLiteral("请耐心等待上一个答案"));
        QTRY_COMPARE(service.heldCount(), 1);
        // The question and a row for the awaited answer make 2 rows.
        QCOMPARE(holder().chats()->rowCount(), 2);
        QCOMPARE(holder().chats()->data(holder().chats()->index(1), EarlierChatModel::KindRole).toInt(),
                 int(EarlierChatModel::WaitingRow));
    }

    // The fake chat plays the service's part: it reads the history it is sent, adds the question
    // and an answer, and returns the whole. The second call therefore shows whether the holder
    // sent the first turn back.
    void theHistoryGoesBackAndGrows()
    {
        holder().changeAI(true, 7001);
        service.handle(QStringLiteral("chat"), [](const Json &param, FakeService::Exchange &exchange) {
            Json history = Json::array();
            // The history travels as JSON text inside a string and not as a nested list, and the
            // first question has none to parse.
            if (!json::text(param["history"]).isEmpty())
                history = Json::parse(json::text(param["history"]).toStdString());
            history.push_back(entry("user", json::text(param["content"])));
            history.push_back(entry("assistant", QStringLiteral("答：") + json::text(param["content"])));
            exchange.replyJson(FakeService::functionReply(QStringLiteral("chat"), chatReply(history),
                                                          QStringLiteral("tok")));
        });
        QSignalSpy scrolls(&holder(), &LessonProvider::scrollToEndRequested);
        ask(QStringLiteral("第一问"));
        QVERIFY(EarlierWorld::settle("chat"));
        holder().setInputText(QStringLiteral("第二问"));
        holder().sendQuestion();
        QVERIFY(EarlierWorld::settle("chat"));
        EarlierWorld::settleNotifications();
        const QList<Json> sent = service.params(QStringLiteral("chat"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(json::dump(sent[0]), R"({"id":7001,"content":"第一问","history":""})");
        QCOMPARE(
            json::text(sent[1]["history"]),
            json::qs(json::dump(Json::array({entry("user", "第一问"), entry("assistant", "答：第一问")}))));
        QCOMPARE(holder().chatAnswers(), QStringList({"答：第一问", "答：第二问"}));
        // Two turns of a question and an answer make 4 entries. The reply replaces the history;
        // appending it would count the first turn twice.
        QCOMPARE(holder().chatHistory().size(), size_t(4));
        QCOMPARE(holder().waitingAnswer(), 0);
        QCOMPARE(holder().chats()->rowCount(), 4);
        // The clock has stood still through both turns, so the scroll requests are still waiting;
        // one step of scrollDelay brings out all four.
        QCOMPARE(scrolls.size(), 0);
        world->clock.advance(LessonProvider::scrollDelay);
        QCOMPARE(scrolls.size(), 4);
    }

    void unreadableChatRepliesChangeNothing_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::newRow("no history") << Json::object();
        QTest::newRow("history not a list") << Json{{"history", "x"}};
        QTest::newRow("empty history") << Json{{"history", Json::array()}};
        // The last entry is a good one, but the number before it makes the whole history
        // unreadable.
        QTest::newRow("entry not a map") << Json{{"history", Json::array({1, Json{{"content", "a"}}})}};
        QTest::newRow("last without content")
            << Json{{"history", Json::array({Json{{"role", "assistant"}}})}};
    }
    void unreadableChatRepliesChangeNothing()
    {
        QFETCH(Json, reply);
        holder().changeAI(true, 7001);
        service.answer(QStringLiteral("chat"), reply);
        ask(QStringLiteral("问"));
        QVERIFY(EarlierWorld::settle("chat"));
        EarlierWorld::settleNotifications();
        // The question goes on waiting, since a reply that cannot be read is no answer.
        QCOMPARE(holder().waitingAnswer(), 1);
        QCOMPARE(holder().chatAnswers(), QStringList());
        QCOMPARE(holder().chatHistory(), Json::array());
    }

    void aFailedChatWaitsUntilANewConversation()
    {
        holder().changeAI(true, 7099);
        service.refuse(QStringLiteral("chat"), 5002, "AI老师暂时不在");
        ask(QStringLiteral("在吗"));
        QVERIFY(EarlierWorld::settle("chat"));
        ask(QStringLiteral("在吗"));
        // The toast about waiting is the sole one: the service's refusal is not shown, and the
        // question stays unanswered.
        QCOMPARE(toasts(), QStringList{"请耐心等待上一个答案"});
        holder().clear();
        QCOMPARE(holder().waitingAnswer(), 0);
        ask(QStringLiteral("在吗"));
        QVERIFY(EarlierWorld::settle("chat"));
        // The first question and the one after clear() were sent; the one in between was stopped
        // by the wait.
        QCOMPARE(service.count(QStringLiteral("chat")), 2);
    }

    void aReplyHeldPastANewConversationIsDropped()
    {
        holder().changeAI(true, 7001);
        service.hold(QStringLiteral("chat"));
        ask(QStringLiteral("旧问题"));
        QTRY_COMPARE(service.heldCount(), 1);
        holder().clear();
        ask(QStringLiteral("新问题"));
        // The new question waits for the old call, and the old reply changes nothing.
        service.release(QStringLiteral("chat"), chatReply(Json::array({entry("assistant", "旧答案")})));
        // The held call is now the new question's, which could go out once the old one was
        // finished.
        QTRY_COMPARE(service.heldCount(), 1);
        QCOMPARE(holder().chatAnswers(), QStringList());
        QCOMPARE(holder().waitingAnswer(), 1);
        // The new conversation starts with an empty history, so nothing of the old answer reaches
        // the service.
        QCOMPARE(json::text(service.params(QStringLiteral("chat")).last()["history"]), QString());
        service.release(QStringLiteral("chat"), chatReply(Json::array({entry("assistant", "新答案")})));
        QVERIFY(EarlierWorld::settle("chat"));
        QCOMPARE(holder().chatQuestions(), QStringList{"新问题"});
        QCOMPARE(holder().chatAnswers(), QStringList{"新答案"});
    }

    void initAIEmptiesTheChatAndItsWait()
    {
        holder().changeAI(true, 7001);
        holder().changeTab();
        service.hold(QStringLiteral("chat"));
        ask(QStringLiteral("问"));
        // A draft that was never sent, to show that initAI empties the input as well as the
        // conversation.
        holder().setInputText(QStringLiteral("草稿"));
        holder().initAI();
        QCOMPARE(holder().waitingAnswer(), 0);
        QCOMPARE(holder().chatQuestions(), QStringList());
        QCOMPARE(holder().inputText(), QString());
        QCOMPARE(holder().selectedTab(), 0);
        QVERIFY(!holder().aiEnabled());
        QCOMPARE(holder().chatQuestionId(), 0);
        // The call already out is not withdrawn by initAI. Its reply still arrives and has to be
        // dropped on arrival.
        QTRY_COMPARE(service.heldCount(), 1);
        service.release(QStringLiteral("chat"), chatReply(Json::array({entry("assistant", "迟到的答案")})));
        QVERIFY(EarlierWorld::settle("chat"));
        QCOMPARE(holder().chatAnswers(), QStringList());
    }
};

// Runs on a QCoreApplication, so nothing tested here may need a window or other GUI classes.
QTEST_GUILESS_MAIN(TestLessonProvider)
#include "tst_lesson_provider.moc"
