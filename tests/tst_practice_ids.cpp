/*
 * Carries one id per data row from a canned reply, through the QML pages, to the request that a
 * click sends, and compares that request with the same id. Each test sets its replies in the world
 * first, then pushes a route, since a page asks for its data once opened. Clicks then lead from
 * page to page, and the world's recorded parameters are read after each. The two id tests share
 * their rows, and a third test checks the conversion from a QML number on its own.
 */
#include "base/provider_create.h"
#include "providers/breakthrough_practice_provider.h"
#include "tests/support/practice_fixture.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/route_host_test.h"
#include "tests/support/view_fixture.h"
#include "utils/qml_id.h"
#include "utils/serial_calls.h"

#include <QQuickItem>

// Ids of any size through the drawn practice pages and the review book, as the course list
// opens them: every request carries the very ids the service handed out, past 32 bits and up
// to the largest a JavaScript number holds exactly.
class TestPracticeIds : public RouteHostTest
{
    Q_OBJECT

    PracticeWorld world;

    // Both page tests take their rows from here and fetch the column "id" as qint64; QFETCH needs
    // exactly that name and type.
    static void ids() { addIdsOfAnySize(); }

private Q_SLOTS:

    void init()
    {
        world.reset();
        view = std::make_unique<ViewFixture>(ViewFixture::routeHostScene());
        QVERIFY(view->window);
    }

    void cleanup()
    {
        // The serial queues belong to a singleton and outlive the test. Waiting until they are
        // empty keeps a mark, star or reason of this row from being sent in the next one, where it
        // would be counted.
        QTRY_COMPARE(SerialCalls::instance().pending(QStringLiteral("QuestionAnswer")), 0);
        QTRY_COMPARE(SerialCalls::instance().pending(QStringLiteral("reviewbookLevel")), 0);
        QTRY_COMPARE(SerialCalls::instance().pending(QStringLiteral("reviewbookReason")), 0);
        // The scene goes before the world, so that its pages are gone when the service they talk
        // to is taken down.
        view.reset();
        world.tearDown();
    }

    // Only whole numbers a JavaScript number holds exactly come back from QML as ids.
    void numbersFromQml_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("taken");
        QTest::newRow("2^53 - 1") << 9007199254740991.0 << true;
        QTest::newRow("-(2^53 - 1)") << -9007199254740991.0 << true;
        // Doubles above 2^53 are 2 apart, so 2^53 + 1 cannot be written as one. 2^53 + 2 is exact
        // and whole, and is still refused.
        QTest::newRow("2^53 + 2") << 9007199254740994.0 << false;
        QTest::newRow("a fraction") << 2147483648.5 << false;
        QTest::newRow("not a number") << std::nan("") << false;
    }
    void numbersFromQml()
    {
        QFETCH(double, number);
        QFETCH(bool, taken);
        const std::optional<qint64> id = QmlId::fromNumber(number);
        // A mismatch returns from the test here, so the optional is read below only when it holds
        // a value.
        QCOMPARE(id.has_value(), taken);
        if (taken)
            QCOMPARE(double(*id), number);
    }

    // The practice page, a personal set's answer page with a mark and its print, back, and
    // the standard set's print from its preview.
    void practice_data() { ids(); }
    // The same id stands for the textbook, the lesson, the personal set and the question, so one
    // row takes it through the requests of all four.
    void practice()
    {
        QFETCH(qint64, id);
        const std::string text = std::to_string(id);
        Json overview = Json::object();
        overview["lessons"] = Json::array({Json{{"id", id}, {"name", "有理数"}}});
        overview["lesson_id"] = id;
        overview["standard"] = Json{{"amount", 2}, {"url", ""}};
        overview["questions"] = Json::array({Json{{"id", id},
                                                  {"title", "专属"},
                                                  {"amount", 1},
                                                  {"url", ""},
                                                  {"stat", {{"score", 0}, {"rights", 0}, {"wrongs", 0}}}}});
        world.answer("exclusiveExerciseList", overview);
        Json question = Json::parse(R"({"status": 0, "content": {"type": "填空题", "solution": "2",
                                        "content": {"caption": "1+1"}}})");
        // This reply gives the question's id as a string, while the lesson's id above is a number.
        // The mark sent later keeps both forms.
        question["question_id"] = text;
        world.answer("exerciseAnswer",
                     Json{{"questions", Json::array({question})}, {"stat", {{"score", 0}}}});
        for (const char *func : {"QuestionAnswer", "exercisePrint", "printApply"})
            world.answer(func, Json::object());

        Json args = Json::parse(R"({"subject": "数学"})");
        args["textbookId"] = id;
        args["lessonsStatus"] = Json::array({Json{{"id", id}, {"status", 1}}});
        QVERIFY(nav.pushNamed("breakthrough", args));
        QTRY_VERIFY(item("practiceCard_1"));
        JCOMPARE(world.params("exclusiveExerciseList").first(), Json({{"id", id}, {"lesson_id", 0}}));
        // The lesson of the reply is the first open one: nothing more to ask.
        QCOMPARE(world.count("exclusiveExerciseList"), 1);

        // Card 1 is the personal set, asked for with type 2; card 0, printed further down, is the
        // standard one.
        QVERIFY(click(inItem("practiceCard_1", "answerControl")));
        QTRY_COMPARE(nav.topName(), QStringLiteral("breakthroughAnswer"));
        QTRY_VERIFY(inItem("card_0", "rightButton"));
        JCOMPARE(world.params("exerciseAnswer").first(), Json({{"id", id}, {"type", 2}}));
        QVERIFY(click(inItem("card_0", "rightButton")));
        QTRY_COMPARE(world.count("QuestionAnswer"), 1);
        // Compared as dumped text, which also pins the order of the keys. For an id of 7 it begins
        // {"lesson_id":7,"id":"7", a bare number and then a quoted string.
        QCOMPARE(json::dump(world.params("QuestionAnswer").first()),
                 R"({"lesson_id":)" + text + R"(,"id":")" + text +
                     R"(","status":1,"qtype":"突破练习","answer":""})");
        // Expected messages are registered before the click that causes them, and the test fails
        // if one never comes.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("请求打印id==") + QString::number(id)));
        QTest::ignoreMessage(QtDebugMsg, "exercisePrintResult==={}");
        QVERIFY(click(item("printButton")));
        QTRY_COMPARE(world.count("exercisePrint"), 1);
        JCOMPARE(world.params("exercisePrint").first(), Json({{"id", id}}));
        QTRY_COMPARE(PracticeWorld::toasts().size(), 1);

        QVERIFY(click(item("backControl")));
        QTRY_COMPARE(world.count("exclusiveExerciseList"), 2);
        // The first request had lesson_id 0; on the way back the page asks with the lesson that
        // the first reply named.
        JCOMPARE(world.params("exclusiveExerciseList").last(), Json({{"id", id}, {"lesson_id", id}}));
        QCOMPARE(nav.topName(), QStringLiteral("breakthrough"));

        QTRY_VERIFY(inItem("practiceCard_0", "printControl"));
        QVERIFY(click(inItem("practiceCard_0", "printControl")));
        QTRY_VERIFY(ViewFixture::findIn(top(), "submitButton"));
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("请求打印id==") + QString::number(id)));
        QTest::ignoreMessage(QtDebugMsg, "打印结果2=={}");
        QVERIFY(click(ViewFixture::findIn(top(), "submitButton")));
        QTRY_COMPARE(world.count("printApply"), 1);
        JCOMPARE(world.params("printApply").first(), Json({{"id", id}, {"types", "standard"}}));
        QTRY_COMPARE(PracticeWorld::toasts().size(), 2);
    }

    // The review book opened at a lesson: its load, the lesson chosen, a star, a reason, print.
    void reviewBook_data() { ids(); }
    void reviewBook()
    {
        QFETCH(qint64, id);
        // The wanted lesson is the second one, so a marked row 1 shows that it was found by its id
        // and not just taken as the first.
        Json book = Json::parse(R"({"lessons": [{"id": 5, "name": "甲", "questions": []}, {"name": "乙"}]})");
        book["lessons"][1]["id"] = id;
        Json question = Json::parse(R"({"level": 1, "content": {"caption": "1+1"}, "info": {"reason": []}})");
        question["lesson_id"] = id;
        question["question_id"] = id;
        book["lessons"][1]["questions"] = Json::array({question});
        world.answer("reviewbook", book);
        // The review book prints through "PrintApply" with a capital P; the standard practice uses
        // "printApply".
        for (const char *func : {"reviewbookLevel", "reviewbookReason", "PrintApply"})
            world.answer(func, Json::object());

        Json args = Json::parse(R"({"subject": "数学"})");
        args["textbookId"] = id;
        args["lessonId"] = id;
        QVERIFY(nav.pushNamed("review", args));
        QTRY_VERIFY(inItem("questionCard_0", "star_2"));
        JCOMPARE(world.params("reviewbook").first(), Json({{"id", id}}));
        QTRY_VERIFY(inItem("lessonRow_1", "rowTitle"));
        QCOMPARE(inItem("lessonRow_1", "rowTitle")->property("color").value<QColor>(), QColor("#FF6900"));

        QVERIFY(click(inItem("questionCard_0", "star_2")));
        QTRY_COMPARE(world.count("reviewbookLevel"), 1);
        // Stars count from 0 and levels from 1, so star_2 sends level 3. The question starts at
        // level 1, which makes this a real change.
        JCOMPARE(world.params("reviewbookLevel").first(),
                 Json({{"lesson_id", id}, {"question_id", id}, {"level", 3}}));
        QVERIFY(click(inItem("questionCard_0", "reason_0")));
        QTRY_COMPARE(world.count("reviewbookReason"), 1);
        JCOMPARE(world.params("reviewbookReason").first(),
                 Json({{"lesson_id", id}, {"question_id", id}, {"reason", "概念模糊"}}));
        QVERIFY(click(item("printControl")));
        QTRY_COMPARE(world.count("PrintApply"), 1);
        // The value of types is a string that contains a JSON array, not an array itself.
        JCOMPARE(world.params("PrintApply").first(), Json({{"id", id}, {"types", R"(["reviewbook"])"}}));
        QVERIFY(click(item("backControl")));
        // The review book was the only route pushed, so going back leaves the navigator empty.
        QTRY_VERIFY(!nav.top());
    }
};

KALVO_QUICK_TEST_MAIN(TestPracticeIds)
#include "tst_practice_ids.moc"
