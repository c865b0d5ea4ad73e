#include "base/provider_create.h"
#include "components/breakthrough_practice/answer_list_scroller.h"
#include "providers/breakthrough_practice_provider.h"
#include "tests/support/practice_fixture.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/route_host_test.h"
#include "tests/support/view_fixture.h"

#include <QQuickItem>

using namespace std::chrono_literals;

// The answer page as drawn at 1920 x 1080 over the route host: its header and list, and an
// opened explanation brought into view on the manual clock.
class TestPracticeAnswerView : public RouteHostTest
{
    Q_OBJECT

    PracticeWorld world;

    AnswerListScroller *scroller() const
    {
        QQuickItem *list = item("questionList");
        return list ? list->findChild<AnswerListScroller *>() : nullptr;
    }
    // The "解析" of a card that may lie below the window's edge, as its tap does.
    void toggle(int row)
    {
        QObject *model = item("questionList")->property("model").value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(model, "toggleSolution", Q_ARG(int, row)));
    }
    // Eight questions whose explanations are long enough to scroll.
    static Json practice()
    {
        Json questions = Json::array();
        for (int k = 0; k < 8; ++k) {
            Json q = Json::parse(R"({"status": 0, "content": {"type": "单选题", "solution": "A",
                "explains": "<p>先化简，再代入。</p><p>第二步</p><p>第三步</p>",
                "content": {"caption": "<p>下列各数中，最小的是</p>", "options": ["-2", "0", "1", "3"]}}})");
            q["question_id"] = std::to_string(900 + k);
            questions.push_back(q);
        }
        return Json{{"questions", questions}, {"stat", {{"score", 0}, {"rights", 0}, {"wrongs", 0}}}};
    }

private Q_SLOTS:

    void init()
    {
        world.reset();
        world.answer("exerciseAnswer", practice());
        world.answer("QuestionAnswer", Json::object());
        view = std::make_unique<ViewFixture>(ViewFixture::routeHostScene());
        QVERIFY(view->window);
        QVERIFY(nav.pushNamed("breakthroughAnswer", Json::parse(R"({"id":5,"type":2,"name":"期中冲刺"})")));
    }

    void cleanup()
    {
        view.reset();
        world.tearDown();
    }

    void theHeaderFollowsTheMarks()
    {
        QVERIFY(item("spinner")->isVisible());
        QTRY_VERIFY(item("card_0"));
        QVERIFY(!item("spinner")->isVisible());
        QCOMPARE(item("practiceName")->property("color").value<QColor>(), QColor("#FFFBBA"));
        QCOMPARE(item("questionCount")->property("text").toString(), QStringLiteral("共8题"));
        QCOMPARE(inItem("scoreView", "resultText")->property("text").toString(), QStringLiteral("得分：0分"));
        QVERIFY(click(inItem("card_0", "rightButton")));
        QTRY_COMPARE(inItem("scoreView", "resultText")->property("text").toString(),
                     QStringLiteral("得分：13分"));
        QCOMPARE(inItem("rightsView", "resultText")->property("text").toString(), QStringLiteral("正确：1"));
        QTRY_VERIFY(
            inItem("card_0", "rightButton")->property("source").toString().endsWith("correct_select.png"));
        QTRY_COMPARE(world.count("QuestionAnswer"), 1);
    }

    // Opening card 3's explanation closes card 0's and brings card 3 to a tenth of the height,
    // 150 ms after the next frame; closing it scrolls nothing.
    void anOpenedExplanationComesIntoView()
    {
        QTRY_VERIFY(inItem("card_0", "toggle"));
        QQuickItem *list = item("questionList");
        QVERIFY(click(inItem("card_0", "toggle")));
        QTRY_VERIFY(scroller()->delayRunning());
        world.clock().advance(150ms);
        QTRY_VERIFY(!scroller()->busy());
        QTRY_VERIFY(item("bottom_0_true"));
        const qreal rest = list->property("contentY").toReal();

        toggle(3);
        QTRY_VERIFY(item("bottom_3_true"));
        QTRY_VERIFY(item("bottom_0_false"));
        QTRY_VERIFY(scroller()->delayRunning());
        world.clock().advance(149ms);
        QCOMPARE(list->property("contentY").toReal(), rest);
        world.clock().advance(1ms);
        QTRY_VERIFY(!scroller()->busy());
        QQuickItem *card = item("card_3");
        const qreal expected = AnswerListScroller::targetY(
            card->y(), list->height(),
            list->property("originY").toReal() - list->property("topMargin").toReal(),
            list->property("originY").toReal() + list->property("contentHeight").toReal() +
                list->property("bottomMargin").toReal() - list->height());
        QVERIFY(expected > rest);
        // The list keeps its content on whole pixels.
        QVERIFY(qAbs(list->property("contentY").toReal() - expected) < 1);
        QVERIFY(qAbs(card->mapToItem(list, QPointF(0, 0)).y() - 0.1 * list->height()) < 1);
        const qreal scrolled = list->property("contentY").toReal();

        QVERIFY(click(inItem("card_3", "toggle")));
        QTRY_VERIFY(item("bottom_3_false"));
        QVERIFY(!scroller()->busy());
        QVERIFY(!scroller()->delayRunning());
        world.clock().advance(500ms);
        QVERIFY(!scroller()->busy());
        // The card is shorter now: the list stays where it was, unless its end came up past
        // the bottom, where it holds at its end.
        const qreal end = list->property("originY").toReal() + list->property("contentHeight").toReal() +
                          list->property("bottomMargin").toReal() - list->height();
        const qreal start = list->property("originY").toReal() - list->property("topMargin").toReal();
        QTRY_VERIFY(qAbs(list->property("contentY").toReal() - qMax(qMin(scrolled, end), start)) < 1);
    }

    // A card whose explanation closes, by its own toggle or by another card's opening, is
    // again only as high as its head bar.
    void aClosedCardIsItsHeadBarsHeight()
    {
        QTRY_VERIFY(inItem("card_0", "top_0_false"));
        auto height = [this] { return item("card_0")->height(); };
        const qreal closed = height();
        // The head bar and the space above the card.
        QVERIFY(qAbs(closed - inItem("card_0", "top_0_false")->height() - 20) < 1);

        toggle(0);
        QTRY_VERIFY(item("bottom_0_true"));
        QTRY_VERIFY(height() > closed + 100);
        toggle(0);
        QTRY_VERIFY(item("bottom_0_false"));
        QTRY_COMPARE(height(), closed);

        toggle(0);
        QTRY_VERIFY(height() > closed + 100);
        toggle(1);
        QTRY_VERIFY(item("bottom_1_true"));
        QTRY_COMPARE(height(), closed);
    }

    // The page left within the wait: nothing runs after.
    void leavingWithinTheWaitRunsNothing()
    {
        QTRY_VERIFY(inItem("card_2", "toggle"));
        QVERIFY(click(inItem("card_2", "toggle")));
        QTRY_VERIFY(scroller()->delayRunning());
        QVERIFY(click(item("backControl")));
        QVERIFY(!nav.top());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        world.clock().advance(500ms);
        QVERIFY(ProviderCreate::get<BreakthroughPracticeProvider>()->isPracticeLoading());
    }
};

KALVO_QUICK_TEST_MAIN(TestPracticeAnswerView)
#include "tst_practice_answer_view.moc"
