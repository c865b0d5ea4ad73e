// The earlier lesson pages' panels as drawn at 1920 x 1080 over the holder and the fake service:
// the catalogue and tabs, the answer panel's marks, explanations and video cards, the question
// panel, the countdown on the manual clock, and the question chat.
#include "components/toast.h"
#include "components/video_components/countdown_widget_state.h"
#include "providers/earlier_question_model.h"
#include "tests/support/lesson_provider_fixture.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/view_fixture.h"

#include <QQuickItem>
#include <QSignalSpy>
// QCOMPARE on Json values considers Qt Test's qfloat16 overload, which needs the whole type.
#include <QFloat16>
#include <QTest>

namespace {

// All panels sit in one window and share `pageState`, so a tap in one can be checked for its
// effect on another. The answer and question panels both start on item 1. `itemSelections` counts
// the catalogue's `itemSelected` signals where a test can read it as a property of the root.
const QByteArray panelsQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Window {
    id: root
    width: 1920
    height: 1080
    color: "#0b1f4f"
    property int itemSelections: 0
    Component.onCompleted: ScreenScale.setScreenSize(width, height)

    // Takes the panels' taps, as a page's state does; never started.
    LessonPageState { id: pageState }

    Column {
        id: side
        x: 1572
        width: 348
        height: parent.height
        Row {
            id: tabs
            width: parent.width
            VideoTabWidget { objectName: "tab0"; width: parent.width / 2; index: 0; title: "目录"; pageState: pageState }
            VideoTabWidget { objectName: "tab1"; width: parent.width / 2; index: 1; pageState: pageState }
        }
        VideoCatalogWidget {
            objectName: "catalog"
            width: parent.width
            height: 500
            pageState: pageState
            onItemSelected: root.itemSelections++
        }
        AiTeacherWidget {
            objectName: "chat"
            width: parent.width
            height: 500
            pageState: pageState
        }
    }
    Row {
        x: 40
        y: 10
        AnswerTabButton { objectName: "answerTab0"; width: 110; height: 61; index: 0; title: "答案"; pageState: pageState }
        AnswerTabButton { objectName: "answerTab1"; width: 110; height: 61; index: 1; title: "原题"; pageState: pageState }
    }
    AnswerRegardWidget {
        objectName: "answers"
        y: 90
        width: 1500
        pageState: pageState
        lessonId: 35
        index: 1
    }
    QuestionRegardWidget {
        objectName: "questions"
        y: 600
        width: 1500
        index: 1
    }
}
)";

// The countdown gets a window of its own, so tests that need only the panels run without its
// timer. It reads its limit from item 1, the same item the tests change through the holder.
const QByteArray countdownQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Window {
    id: root
    width: 1920
    height: 1080
    color: "#0b1f4f"
    Component.onCompleted: ScreenScale.setScreenSize(width, height)
    CountdownWidget { objectName: "countdown"; index: 1 }
}
)";

} // namespace

// Each test starts from a freshly loaded world. The tests that draw something build their own
// view, while the table tests of marks, labels and times call the static functions directly and
// leave `view` null.
class TestEarlierPanels : public QObject
{
    Q_OBJECT

    SignInService service;
    // Built on `service`, so it has to be declared after it: members are destroyed in reverse
    // order, view first and service last.
    std::unique_ptr<EarlierWorld> world;
    std::unique_ptr<ViewFixture> view;

    // Valid only between `init()` and `cleanup()`, since it dereferences `world`.
    LessonProvider &holder() { return world->holder(); }
    // A missing item counts as not shown, and so does one of zero height: Qt Quick still reports a
    // row collapsed to nothing as visible, so `isVisible()` alone would not do.
    bool shown(const QString &name) const
    {
        QQuickItem *item = view->find(name);
        return item && item->isVisible() && item->height() > 0;
    }
    // Names such as "markRight" or "explanation" occur once per card, so the search has to start
    // from the card and not from the window.
    QQuickItem *under(const QString &parent, const QString &name) const
    {
        return ViewFixture::findIn(view->find(parent), name);
    }
    // Gives one entry per visible match, in tree order, so a comparison checks number, order and
    // content together. Pass "html" as `property` for items that hold rich text.
    QStringList texts(const QString &parent, const QString &name, const char *property = "text") const
    {
        QStringList out;
        collect(view->find(parent), name, property, out);
        return out;
    }
    // Walks the visual tree depth first, a parent before its children. Items under a hidden parent
    // are visited but add nothing, because `isVisible()` takes the ancestors into account. A null
    // root leaves `out` empty.
    static void collect(QQuickItem *item, const QString &name, const char *property, QStringList &out)
    {
        if (!item)
            return;
        if (item->objectName() == name && item->isVisible())
            out << item->property(property).toString();
        for (QQuickItem *child : item->childItems())
            collect(child, name, property, out);
    }
    // Taps `item` once it is shown where its layout puts it: the frame after a change places it.
    void tapPlaced(QQuickItem *item)
    {
        // A failed check here returns from this helper only. The test is marked as failed, but its
        // caller runs on to the next statement.
        QVERIFY(item);
        QTRY_VERIFY(item->isVisible());
        // The result of the wait is ignored: a scene with nothing left to redraw may swap no
        // frame, and the tap then goes ahead after at most a second.
        QSignalSpy frames(view->window, &QQuickWindow::frameSwapped);
        frames.wait(1000);
        view->tap(item);
    }
    QString lastToast() const
    {
        // The toast model is one instance for the whole process. The empty case is handled first
        // because `last()` needs at least one entry.
        const auto &entries = ToastModel::instance().entries();
        return entries.isEmpty() ? QString() : entries.last().msg;
    }

private Q_SLOTS:
    // No view is built here, because some tests must change the holder's data before the items
    // first read it.
    void init()
    {
        world = std::make_unique<EarlierWorld>(service);
        QVERIFY(world->load());
    }
    void cleanup()
    {
        // The view goes first, while the holder its items are bound to still exists.
        view.reset();
        world.reset();
    }

    // 0 is no mark, 1 right and 2 wrong. A flag wins over the status: status 2 with
    // `selectedCorrect` gives 1. A status counts only as the number 1 or 2, so the text "1" gives
    // 0.
    void theMarkFollowsStatusAndFlags_data()
    {
        QTest::addColumn<Json>("question");
        QTest::addColumn<int>("mark");
        QTest::newRow("nothing") << Json::object() << 0;
        QTest::newRow("status 1") << Json{{"status", 1}} << 1;
        QTest::newRow("status 2") << Json{{"status", 2}} << 2;
        QTest::newRow("status 3") << Json{{"status", 3}} << 0;
        QTest::newRow("status as text") << Json{{"status", "1"}} << 0;
        QTest::newRow("marked right over status 2") << Json{{"status", 2}, {"selectedCorrect", true}} << 1;
        QTest::newRow("marked wrong") << Json{{"status", 0}, {"selectedError", true}} << 2;
    }
    void theMarkFollowsStatusAndFlags()
    {
        QFETCH(Json, question);
        QFETCH(int, mark);
        QCOMPARE(EarlierQuestionModel::mark(question), mark);
    }

    void markingWrongClearingAndRightSendsTwoReports()
    {
        view = std::make_unique<ViewFixture>(panelsQml);
        QVERIFY(view->window);
        // Marked right by the service: the mark shows; clearing it sends nothing.
        QQuickItem *mark = under("answerCard_0", "shownMark");
        // `mark` is looked up once and only its visibility is polled, so the same item must live
        // on through every clearing and marking below.
        QTRY_VERIFY(mark && mark->isVisible());
        QVERIFY(mark->property("source").toString().endsWith("correct_select.png"));
        tapPlaced(mark);
        tapPlaced(under("answerCard_0", "markWrong"));
        QTRY_VERIFY(mark->isVisible());
        QVERIFY(mark->property("source").toString().endsWith("error_select.png"));
        tapPlaced(mark);
        tapPlaced(under("answerCard_0", "markRight"));
        QTRY_VERIFY(mark->isVisible());
        QVERIFY(EarlierWorld::settle("QuestionAnswer"));
        QList<int> statuses;
        for (const Json &p : service.params(QStringLiteral("QuestionAnswer")))
            statuses << p["status"].get<int>();
        // The whole list is compared: wrong reports 2, then right reports 1. A report sent by
        // either clearing would make the list longer and fail here.
        QCOMPARE(statuses, QList<int>({2, 1}));
        // The other question was never marked.
        QVERIFY(under("answerCard_1", "markRight")->isVisible());
    }

    void oneExplanationIsOpen()
    {
        view = std::make_unique<ViewFixture>(panelsQml);
        QVERIFY(view->window);
        QVERIFY(!under("answerCard_0", "explanation")->isVisible());
        tapPlaced(under("answerCard_0", "solutionToggle"));
        QTRY_VERIFY(under("answerCard_0", "explanation")->isVisible());
        tapPlaced(under("answerCard_1", "solutionToggle"));
        QTRY_VERIFY(under("answerCard_1", "explanation")->isVisible());
        // Checked without waiting: once the second explanation is visible, the first must already
        // be closed.
        QVERIFY(!under("answerCard_0", "explanation")->isVisible());
        tapPlaced(under("answerCard_1", "solutionToggle"));
        QTRY_VERIFY(!under("answerCard_1", "explanation")->isVisible());
    }

    // The label carries a number only when there are several videos: one gives the bare text,
    // three give the endings 1 to 3.
    void videoCards_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("none") << 0 << QStringList();
        QTest::newRow("one") << 1 << QStringList{"视频讲解"};
        QTest::newRow("three") << 3 << QStringList{"视频讲解1", "视频讲解2", "视频讲解3"};
    }
    void videoCards()
    {
        QFETCH(int, count);
        QFETCH(QStringList, labels);
        // The inner braces make this an object with one key. The videos pushed into it are empty
        // objects, so the labels can depend only on how many there are.
        Json question = Json{{"question_video", Json::array()}};
        for (int i = 0; i < count; ++i)
            question["question_video"].push_back(Json::object());
        QCOMPARE(EarlierQuestionModel::videoLabels(question), labels);
    }

    void aVideoCardPlaysItsVideo()
    {
        view = std::make_unique<ViewFixture>(panelsQml);
        QVERIFY(view->window);
        QTRY_COMPARE(texts("answerCard_0", "videoLabel"), QStringList({"视频讲解1", "视频讲解2"}));
        QCOMPARE(texts("answerCard_1", "videoLabel"), QStringList());
        tapPlaced(under("answerCard_0", "videoCard_0"));
        // Card 0 of the panel at index 1 is `data[0]` of item 1, and its first video card is
        // `question_video[0]`. The same tap also points the chat at that question and turns the AI
        // on, as the next two checks show.
        QTRY_COMPARE(holder().item(1)["data"][0]["question_video"][0]["sVideoE"], true);
        QCOMPARE(holder().chatQuestionId(), 7001);
        QVERIFY(holder().aiEnabled());
    }

    void theQuestionPanelByType()
    {
        view = std::make_unique<ViewFixture>(panelsQml);
        QVERIFY(view->window);
        // The first question draws one line per option, the second a single line with its own
        // prefix.
        QTRY_COMPARE(texts("questionBlock_0", "questionLine", "html"),
                     QStringList({"A. 4", "B. 5", "C. 6", "D. 7"}));
        QCOMPARE(texts("questionBlock_1", "questionLine", "html"), QStringList{"解：<p>勾股数</p>"});
    }

    void anEmptyQuestionListDrawsNothing()
    {
        view = std::make_unique<ViewFixture>(panelsQml);
        QVERIFY(view->window);
        // Both panels were built on index 1 and are moved while alive, so the cards already drawn
        // have to go away again.
        view->root()->findChild<QObject *>(QStringLiteral("answers"))->setProperty("index", 0);
        view->root()->findChild<QObject *>(QStringLiteral("questions"))->setProperty("index", 7);
        QTRY_VERIFY(!view->find("answerCard_0"));
        QVERIFY(!view->find("questionBlock_0"));
    }

    void theCatalogueListsAndChooses()
    {
        view = std::make_unique<ViewFixture>(panelsQml);
        QVERIFY(view->window);
        QTRY_VERIFY(shown("earlierItem_1"));
        QVERIFY(shown("earlierItem_0"));
        // Row numbers run on across chapters: 0 and 1 belong to the first, 2 and 3 to the second,
        // which is still closed.
        QVERIFY(!shown("earlierItem_2"));
        // The chosen item again: nothing.
        tapPlaced(view->find("earlierItem_0"));
        QCOMPARE(view->root()->property("itemSelections").toInt(), 0);
        tapPlaced(view->find("earlierItem_1"));
        QTRY_COMPARE(view->root()->property("itemSelections").toInt(), 1);
        QCOMPARE(holder().currentIndex(), 1);
        // The second chapter opens; its is_exercise item is never listed.
        tapPlaced(view->find("earlierChapter_1"));
        QTRY_VERIFY(shown("earlierItem_2"));
        QVERIFY(!shown("earlierItem_3"));
        // Opening the second chapter closes the first.
        QVERIFY(!shown("earlierItem_0"));
    }

    void theTabs()
    {
        view = std::make_unique<ViewFixture>(panelsQml);
        QVERIFY(view->window);
        // The AI tab without the AI: a toast, and the catalogue stays.
        QQuickItem *tab1 = view->find("tab1");
        // The tab's first child is the part that takes taps. It is narrower than the tab, which
        // the tap at its edge further down relies on.
        tapPlaced(tab1->childItems().first());
        QTRY_COMPARE(lastToast(), QStringLiteral("嘘~AI老师还没就位呢"));
        QCOMPARE(holder().selectedTab(), 0);
        // The empty room of a tab takes no tap.
        holder().changeAI(true, 7001);
        // The tab is 348 / 2 = 174 wide, so x = 2 lies at its left edge, outside the child that
        // takes the tap. The AI is on by now, so a tap that did land would switch the tab.
        view->tap(tab1, QPointF(2, tab1->height() / 2));
        // Waiting for an unchanged value would pass at once, so pending notifications are let
        // through before checking that nothing moved.
        EarlierWorld::settleNotifications();
        QCOMPARE(holder().selectedTab(), 0);
        tapPlaced(tab1->childItems().first());
        QTRY_COMPARE(holder().selectedTab(), 1);
        tapPlaced(view->find("tab0")->childItems().first());
        QTRY_COMPARE(holder().selectedTab(), 0);

        tapPlaced(view->find("answerTab1"));
        QTRY_COMPARE(holder().answerTab(), 1);
        // Tapping the chosen answer tab again must not switch it back to 0.
        tapPlaced(view->find("answerTab1"));
        EarlierWorld::settleNotifications();
        QCOMPARE(holder().answerTab(), 1);
    }

    void theChatShowsQuestionsAndWaits()
    {
        view = std::make_unique<ViewFixture>(panelsQml);
        QVERIFY(view->window);
        QVERIFY(!shown("chatList"));
        holder().changeAI(true, 7001);
        // The reply is held back so that the waiting row can be seen. Without this the answer
        // could arrive before the checks.
        service.hold(QStringLiteral("chat"));
        // An empty input is refused, spaces are sent.
        tapPlaced(view->find("chatSend"));
        QTRY_COMPARE(lastToast(), QStringLiteral("请输入问题"));
        view->find("chatInput")->forceActiveFocus();
        for (char c : {'a', 'b', ' '})
            QTest::keyClick(view->window, c);
        // The trailing space survives: the input is not trimmed, either here or in the question
        // shown below.
        QTRY_COMPARE(holder().inputText(), QStringLiteral("ab "));
        QTest::keyClick(view->window, Qt::Key_Return);
        QTRY_VERIFY(shown("chatList"));
        QTRY_COMPARE(texts("chat", "chatQuestion"), QStringList{"ab "});
        QTRY_VERIFY(under("chatRow_1", "chatWaiting") && under("chatRow_1", "chatWaiting")->isVisible());
        QCOMPARE(view->find("chatInput")->property("text").toString(), QString());
        // The input is empty again at this point, yet the toast is the one about waiting, so a
        // pending answer is checked before an empty input.
        tapPlaced(view->find("chatSend"));
        QTRY_COMPARE(lastToast(), QStringLiteral("请耐心等待上一个答案"));
        // One request is held: the refused tap sent none.
        QTRY_COMPARE(service.heldCount(), 1);
        service.release(
            QStringLiteral("chat"),
            Json{{"history", Json::array({Json{{"role", "assistant"}, {"content", "<p>答案</p>"}}})}});
        QTRY_COMPARE(texts("chat", "chatAnswer", "html"), QStringList{"<p>答案</p>"});
        QVERIFY(!under("chatRow_1", "chatWaiting")->isVisible());
        tapPlaced(view->find("newConversation"));
        QTRY_VERIFY(!shown("chatList"));
    }

    // Minutes are not carried into hours: 3600 / 60 gives "60:00" and 6000 gives "100:00". 125 is
    // 2 * 60 + 5, so "02:05". Negative input is shown as zero.
    void timeFormat_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "00:00";
        QTest::newRow("59") << 59 << "00:59";
        QTest::newRow("60") << 60 << "01:00";
        QTest::newRow("125") << 125 << "02:05";
        QTest::newRow("3600") << 3600 << "60:00";
        QTest::newRow("6000") << 6000 << "100:00";
        QTest::newRow("negative") << -5 << "00:00";
    }
    void timeFormat()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(CountdownWidgetState::formatTime(seconds), text);
    }

    void theCountdownTicks_data()
    {
        QTest::addColumn<Json>("limit");
        QTest::addColumn<QStringList>("shown"); // at the start and after each second
        // The second "00:00" comes from a tick past the end and shows that the count stops at
        // zero.
        QTest::newRow("two seconds") << Json(2) << QStringList{"00:02", "00:01", "00:00", "00:00"};
        QTest::newRow("zero") << Json(0) << QStringList{"00:00", "00:00"};
        // A null `limit` stands for a missing key: the test erases `total_time_limit` instead of
        // storing null.
        QTest::newRow("absent") << Json() << QStringList{"00:00", "00:00"};
        QTest::newRow("not a number") << Json("soon") << QStringList{"00:00", "00:00"};
        QTest::newRow("negative") << Json(-3) << QStringList{"00:00", "00:00"};
    }
    void theCountdownTicks()
    {
        QFETCH(Json, limit);
        // From here on `shown` is this list and hides the helper method of the same name.
        QFETCH(QStringList, shown);
        // A copy is changed and written back through the holder before the view exists, so the
        // countdown starts with the new limit.
        Json item = holder().item(1);
        if (limit.is_null())
            item.erase("total_time_limit");
        else
            item["total_time_limit"] = limit;
        holder().changeVideoUrls(1, item);
        view = std::make_unique<ViewFixture>(countdownQml);
        QVERIFY(view->window);
        auto *state = view->find("countdown")->property("state").value<CountdownWidgetState *>();
        QVERIFY(state);
        QQuickItem *time = view->find("countdownTime");
        // The first pass checks the text before any time has passed, and each later one moves the
        // clock by one second. A limit of 2 reads 00:02, 00:01, 00:00, 00:00. The text is compared
        // without waiting, so it must change within `advance()`.
        for (int i = 0; i < shown.size(); ++i) {
            if (i > 0)
                world->clock.advance(1s);
            QCOMPARE(time->property("text").toString(), shown[i]);
        }
        QVERIFY(!state->isCounting());

        // "对答案" at 00:00 puts the item into answer mode.
        tapPlaced(view->find("showAnswers"));
        QTRY_COMPARE(holder().item(1)["selectedRegardAnswer"], true);
    }

    void aNewCountdownStartsOver()
    {
        view = std::make_unique<ViewFixture>(countdownQml);
        QVERIFY(view->window);
        QQuickItem *time = view->find("countdownTime");
        // The loaded lesson gives item 1 a limit of 125 seconds; three seconds later 122 are left,
        // which is 02:02.
        QCOMPARE(time->property("text").toString(), QStringLiteral("02:05"));
        world->clock.advance(3s);
        QCOMPARE(time->property("text").toString(), QStringLiteral("02:02"));
        // The new view is complete before the assignment destroys the old one. `time` dangles from
        // here on, so the item is looked up again.
        view = std::make_unique<ViewFixture>(countdownQml);
        QCOMPARE(view->find("countdownTime")->property("text").toString(), QStringLiteral("02:05"));
    }
};

// The generated moc source has to be included after this, because the class with `Q_OBJECT` is
// defined in a .cpp file; without it the test would not link.
KALVO_QUICK_TEST_MAIN(TestEarlierPanels)
#include "tst_earlier_panels.moc"
