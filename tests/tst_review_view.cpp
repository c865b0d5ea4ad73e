/*
 * Opens the review page in a view fixture against a faked service and checks it as a user would,
 * by tapping items found by name and watching what changes. init() sets the service's answers
 * before it pushes the page, because the page's first load depends on them. A test that needs
 * another answer pops the page, clears the handlers, sets new ones and pushes again. Answers come
 * in asynchronously, so checks that depend on one retry until it shows.
 */
#include "base/provider_create.h"
#include "providers/login_provider.h"
#include "providers/review_book_provider.h"
#include "tests/support/practice_fixture.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/route_host_test.h"
#include "tests/support/view_fixture.h"
#include "utils/serial_calls.h"

#include <QQuickItem>

// The review book page as drawn at 1920 x 1080 over the route host: the lessons, the cards
// with their stars and reasons, the answer card, print and the error panel, all by taps.
class TestReviewView : public RouteHostTest
{
    Q_OBJECT

    PracticeWorld world;
    // Filled by init() before a handler can use it. The handler returns a copy at call time, so
    // one book serves first loads and retries.
    Json book;

    // Gives an empty string while the card or star is not there, so a retried endsWith() check
    // just fails for that round and does not touch a null item.
    QString starSource(int question, int star) const
    {
        QQuickItem *s =
            inItem(QStringLiteral("questionCard_%1").arg(question), QStringLiteral("star_%1").arg(star));
        return s ? s->property("source").toString() : QString();
    }

private Q_SLOTS:

    void init()
    {
        world.reset();
        // Lesson 11 has one full question and one without day, type or reasons, so both shapes of
        // card get drawn. Lesson 12 has none and serves the empty state.
        book = Json::parse(R"({"lessons":[
            {"id":11,"name":"有理数","questions":[
                {"lesson_id":11,"question_id":101,"level":1,"day":"2025.03.14","type":"课后练习","qtype":"单选题",
                 "info":{"knowledge":{"name":"加法"},"reason":["计算错误"]},
                 "content":{"caption":"计算 1+1","options":["1","2","3","4"]},"solution":"B","explains":""},
                {"lesson_id":11,"question_id":102,"level":0,"content":{"caption":"说明理由"},
                 "solution":"","explains":"一<br>二"}]},
            {"name":"空的","id":12,"questions":[]}]})");
        world.answer("reviewbook", [this](const Json &) { return book; });
        world.answer("reviewbookReason", Json::object());
        world.answer("reviewbookLevel", Json::object());
        view = std::make_unique<ViewFixture>(ViewFixture::routeHostScene());
        QVERIFY(view->window);
        QVERIFY(nav.pushNamed("review", Json::parse(R"({"textbookId":7,"subject":"数学","lessonId":null})")));
    }

    void cleanup()
    {
        // The queues belong to an instance shared by the whole run, so calls started by taps must
        // finish here or they would carry over into the next test.
        QTRY_COMPARE(SerialCalls::instance().pending(QStringLiteral("reviewbookLevel")), 0);
        QTRY_COMPARE(SerialCalls::instance().pending(QStringLiteral("reviewbookReason")), 0);
        // The page goes before the service that answers it.
        view.reset();
        world.tearDown();
    }

    void starsReasonsAndTheSwitchByTaps()
    {
        LoginProvider *login = ProviderCreate::get<LoginProvider>();
        // Moves the countdown one step off its start, so the last line can tell that nothing done
        // on this page has set it back or moved it on.
        login->cutDown();
        QTRY_VERIFY(item("questionCard_1"));
        QCOMPARE(inItem("lessonRow_0", "rowTitle")->property("color").value<QColor>(), QColor("#FF6900"));
        QCOMPARE(inItem("questionCard_0", "day")->property("text").toString(), QStringLiteral("2025.03.14"));
        QVERIFY(starSource(0, 0).endsWith("star_select.png"));
        QVERIFY(starSource(0, 1).endsWith("star_unselect.png"));

        QVERIFY(click(inItem("questionCard_0", "star_2")));
        QTRY_VERIFY(starSource(0, 2).endsWith("star_select.png"));
        QTRY_COMPARE(world.count("reviewbookLevel"), 1);

        // Two quick taps on one reason row: on, then off, and both reach the service.
        QQuickItem *reason = inItem("questionCard_1", "reason_0");
        QVERIFY(click(reason));
        QVERIFY(click(reason));
        QTRY_COMPARE(world.count("reviewbookReason"), 2);
        // The last call belongs to the tap that turns the reason off, and it still names that
        // reason.
        JCOMPARE(world.params("reviewbookReason").last()["reason"], Json("概念模糊"));

        QVERIFY(click(inItem("answerCard", "answerSwitch")));
        // The switch is kept as a field of the lesson in the provider's list, so the stored data
        // is checked here and not the drawing.
        QTRY_VERIFY(ProviderCreate::get<ReviewBookProvider>()->lessonList()[0]["isOpenAnswerSwitch"] ==
                    Json(true));
        QCOMPARE(login->countdown(), LoginProvider::countdownStart - 1);
    }

    void anEmptyLessonAndPrint()
    {
        QTRY_VERIFY(item("questionCard_1"));
        QVERIFY(!item("emptyState")->isVisible());
        QVERIFY(click(item("lessonRow_1")));
        QTRY_VERIFY(item("emptyState")->isVisible());
        QVERIFY(!item("cardList")->isVisible());
        QVERIFY(click(item("printControl")));
        QCOMPARE(PracticeWorld::toasts(), QStringList{QStringLiteral("错题空空如也呢")});
        world.answer("PrintApply", Json::object());
        QVERIFY(click(item("lessonRow_0")));
        QTRY_VERIFY(item("cardList")->isVisible());
        QVERIFY(click(item("printControl")));
        QTRY_COMPARE(world.count("PrintApply"), 1);
        // The toast of the empty lesson is still in the list, so a size of 2 means the print call
        // added one.
        QTRY_COMPARE(PracticeWorld::toasts().size(), 2);
    }

    // While the book of this visit is on its way the page shows that it waits, never the
    // empty book: on a first visit, and on one opened while the last visit's call is still out.
    void theWaitIsNoEmptyBook()
    {
        QTRY_VERIFY(item("questionCard_1"));
        QVERIFY(!item("spinner")->isVisible());
        nav.pop();
        world.service().clearHandlers();
        world.hold("reviewbook");
        QVERIFY(nav.pushNamed("review", Json::parse(R"({"textbookId":7,"subject":"数学","lessonId":null})")));
        QVERIFY(world.waitHeld(1));
        auto waiting = [this] {
            return item("spinner")->isVisible() && !item("emptyState")->isVisible() &&
                   !item("cardList")->isVisible() && item("backControl")->isVisible();
        };
        QTRY_VERIFY(waiting());
        nav.pop();
        QVERIFY(nav.pushNamed("review", Json::parse(R"({"textbookId":7,"subject":"数学","lessonId":12})")));
        QTRY_VERIFY(waiting());
        // Held calls keep their index after a release: 0 is the visit already left, 1 the visit on
        // screen. The book given to 0 has questions, yet the page must go on waiting for its own
        // answer.
        world.release(0, book);
        QVERIFY(world.waitHeld(2));
        QVERIFY(waiting());
        world.release(1, book);
        QTRY_VERIFY(!item("spinner")->isVisible());
        // The lesson asked for has no questions: now, and only now, the book says so.
        QVERIFY(item("emptyState")->isVisible());
        QTRY_VERIFY(inItem("lessonRow_1", "rowTitle"));
        QCOMPARE(inItem("lessonRow_1", "rowTitle")->property("color").value<QColor>(), QColor("#FF6900"));
    }

    void theErrorPanelRetriesAndCloses()
    {
        QTRY_VERIFY(item("questionCard_1"));
        nav.pop();
        world.service().clearHandlers();
        world.answer("reviewbook", Json::parse(R"({"errno":500,"errMsg":"busy"})"));
        QVERIFY(nav.pushNamed("review", Json::parse(R"({"textbookId":7,"subject":"数学","lessonId":11})")));
        // The panel may not exist until a load has failed, hence the null check before its
        // visibility is read.
        QTRY_VERIFY(item("netError") && item("netError")->isVisible());
        QVERIFY(!item("content")->isVisible());
        world.service().clearHandlers();
        world.answer("reviewbook", [this](const Json &) { return book; });
        QVERIFY(click(ViewFixture::findIn(item("netError"), "retryButton")));
        QTRY_VERIFY(!item("netError")->isVisible());
        QTRY_VERIFY(item("questionCard_1"));
        QCOMPARE(inItem("lessonRow_0", "rowTitle")->property("color").value<QColor>(), QColor("#FF6900"));

        // Failed again, the panel's close leaves the page.
        world.service().clearHandlers();
        world.answer("reviewbook", Json::parse(R"({"errno":500,"errMsg":"busy"})"));
        const int depth = nav.depth();
        // Loads again through the provider, not by a tap, with the same textbook id 7. The page
        // already shows its book and must still switch to the panel.
        ProviderCreate::get<ReviewBookProvider>()->getReviewBookList(nullptr, {}, 7);
        QTRY_VERIFY(item("netError") && item("netError")->isVisible());
        QVERIFY(click(ViewFixture::findIn(item("netError"), "closeControl")));
        QTRY_COMPARE(nav.depth(), depth - 1);
    }
};

KALVO_QUICK_TEST_MAIN(TestReviewView)
#include "tst_review_view.moc"
