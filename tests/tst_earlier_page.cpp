// The frame of the earlier lesson pages over the holder and the fake service, with a page view
// that shows every page it is asked for at once: which parts show for each kind of item and
// state, the moves at both ends, the back control, the catalogue choice, and the page without
// content or player.
#include "pages/earlier/earlier_page_model.h"
#include "pages/earlier/lesson_list_page_new_state.h"
#include "pages/earlier/lesson_new_page_state.h"
#include "pages/earlier/lesson_page_state.h"
#include "pages/earlier/lesson_windows_page_state.h"
#include "platform/media/media_player.h"
#include "routes/navigator.h"
#include "tests/support/lesson_provider_fixture.h"

#include <QSignalSpy>
// QCOMPARE on Json values considers Qt Test's qfloat16 overload, which needs the whole type.
#include <QFloat16>
#include <QTest>

namespace {

// Two videos around an exercise at the end: [video, exercise].
Json exerciseLast()
{
    Json lesson = earlierLesson();
    // The chapter is copied before the list is replaced: a reference into the old list would
    // point at freed memory.
    Json chapter = lesson["list"][0];
    // A reference into the local chapter, so the assignment below changes chapter itself.
    Json &items = chapter["knowledges"];
    // The new array is built in full, with copies of both items, before the assignment drops the
    // old one, so reading through items on the right is still valid.
    items = Json::array({items[0], items[1]});
    lesson["list"] = Json::array({chapter});
    return lesson;
}

// Cuts the lesson down to the first item of its first chapter, a video that is first and last at
// the same time.
Json oneItem()
{
    Json lesson = earlierLesson();
    lesson["list"] = Json::array({lesson["list"][0]});
    lesson["list"][0]["knowledges"] = Json::array({lesson["list"][0]["knowledges"][0]});
    return lesson;
}

} // namespace

// Each test opens its page over a world of its own, while the fake service lives as long as the
// test object. Pages are locals of the test functions, so they are gone before cleanup() takes the
// world away.
class TestEarlierPage : public QObject
{
    Q_OBJECT

    SignInService service;
    // Rebuilt by init() for every test function and every data row. It carries the clock that the
    // tests move by hand and the holder behind the page.
    std::unique_ptr<EarlierWorld> world;

    // The reference belongs to the current world and must not be kept beyond the test that asked
    // for it.
    LessonProvider &holder() { return world->holder(); }

    // Opens `page` on lesson 35 with a page view that shows each page asked for at once.
    template <class Page> std::unique_ptr<Page> open(bool pageView = true)
    {
        // Lesson id and page view are set before start(). Whatever reply a test wants from
        // lessonGet must be set on the service before open() is called, because the whole load
        // happens in here.
        auto page = std::make_unique<Page>();
        page->setLessonId(35);
        if (pageView) {
            page->setPageViewAttached(true);
            // Answers a requested move within the same call: by the time nextTapped() returns,
            // currentIndex() has changed. The page is also the context object, so the connection
            // ends with it and the raw pointer in the lambda cannot outlive it.
            connect(page.get(), &EarlierPageState::moveRequested, page.get(),
                    [p = page.get()](int index) { p->pageReported(index); });
        }
        page->start();
        QCoreApplication::processEvents();
        // The request goes out after loadDelay on the world's clock, which does not run by itself.
        // Without this step the settle below would have no reply to wait for.
        world->clock.advance(LessonProvider::loadDelay);
        EarlierWorld::settle("lessonGet");
        EarlierWorld::settleNotifications();
        return page;
    }

    // Steps one page at a time, so going from 0 to 2 takes two taps. It needs a page whose moves
    // are answered at once, as open() arranges, and an index that the lesson has; otherwise the
    // index would stop changing and the loop would not end.
    static void moveTo(EarlierPageState &page, int index)
    {
        while (page.currentIndex() < index)
            page.nextTapped();
        while (page.currentIndex() > index)
            page.previousTapped();
    }

    // An explanation video of question 0 of the exercise (item 1) opened, with its player.
    MediaPlayer *openExplanation(EarlierPageState &page, int video = 0)
    {
        // The exercise goes into answer mode first, then one of its videos is selected, and last
        // the player is handed to the page, which holds it from then on. The returned pointer is
        // for watching it; tests that outlast the explanation wrap it in a QPointer.
        holder().showAnswers(1);
        holder().selectVideoExplanation(1, 0, video);
        auto *player = new MediaPlayer;
        page.onController(player);
        return player;
    }

private Q_SLOTS:
    // Done once, before a test can create a player through open() or openExplanation().
    void initTestCase() { MediaPlayer::setDefaultSettings({false, false, false}); }
    void init() { world = std::make_unique<EarlierWorld>(service); }
    void cleanup()
    {
        // The navigator is shared by the whole process, so routes pushed by one test have to go
        // before the next. Deletions posted with deleteLater are carried out last, since these
        // tests return to no event loop that would do it for them.
        world.reset();
        Navigator::instance().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The rows use the fixture's default lesson: item 0 is a video, 1 an exercise and 2 an
    // activity. The three exercise rows share an index and differ in the state the test puts the
    // exercise into.
    void partsShownByItemAndState_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("state"); // of the exercise: countdown, answers, explanation
        QTest::addColumn<bool>("slider");
        QTest::addColumn<bool>("player"); // play and pause, time
        QTest::addColumn<bool>("speed");
        QTest::addColumn<bool>("steps"); // previous and next
        QTest::addColumn<bool>("continueButton");
        QTest::addColumn<bool>("answerTabs");
        QTest::addColumn<bool>("gap");

        QTest::newRow("video") << 0 << "" << true << true << true << true << false << false << false;
        QTest::newRow("exercise counting down")
            << 1 << "countdown" << false << false << false << true << false << false << false;
        QTest::newRow("exercise in answer mode")
            << 1 << "answers" << false << false << false << true << true << true << false;
        // With an explanation open the exercise gets the slider, play, time and speed of a video,
        // while previous, next, continue and the answer tabs give way to the gap.
        QTest::newRow("exercise with an explanation open")
            << 1 << "explanation" << true << true << true << false << false << false << true;
        QTest::newRow("activity") << 2 << "" << false << false << false << false << false << false << false;
    }
    void partsShownByItemAndState()
    {
        QFETCH(int, index);
        QFETCH(QString, state);
        auto page = open<LessonNewPageState>();
        // The state is set after the move, because moving to an exercise puts it back to its
        // countdown.
        moveTo(*page, index);
        QCOMPARE(page->currentIndex(), index);
        if (state == u"answers")
            holder().showAnswers(1);
        else if (state == u"explanation")
            openExplanation(*page);

        // The row itself shows for every item and state here; what varies is its contents.
        QVERIFY(page->actionRowShown());
        // QTEST compares with the column of that name in the current row, so these names must
        // match the ones given to addColumn.
        QTEST(page->sliderShown(), "slider");
        QTEST(page->playerShown(), "player");
        QTEST(page->speedShown(), "speed");
        QTEST(page->stepsShown(), "steps");
        QTEST(page->continueShown(), "continueButton");
        QTEST(page->answerTabsShown(), "answerTabs");
        QTEST(page->explanationGap(), "gap");
    }

    void theEndsOfTheLessonStopTheMoves()
    {
        // Must come before open(), which already loads the lesson.
        service.answer(QStringLiteral("lessonGet"), exerciseLast());
        auto page = open<LessonNewPageState>();
        QSignalSpy moves(page.get(), &EarlierPageState::moveRequested);
        // Item 0 has nothing before it, so the tap asks for no move.
        page->previousTapped();
        QCOMPARE(moves.count(), 0);
        QVERIFY(!page->nextDimmed());

        page->nextTapped();
        QCOMPARE(page->currentIndex(), 1);
        // Answer mode brings up the continue button, which is grey here because no item follows.
        holder().showAnswers(1);
        QVERIFY(page->continueShown());
        QVERIFY(page->continueGrey());
        QVERIFY(page->nextDimmed());
        // Next, continue and a video's end each ask for the following item. On the last one they
        // all do nothing, so the count stays at the one move made from the video.
        page->nextTapped();
        page->continueTapped();
        page->_handleVideoEnd();
        QCOMPARE(moves.count(), 1);
        QCOMPARE(page->currentIndex(), 1);
        // At the exercise the video's player is gone, and nothing was opened ahead.
        QCOMPARE(page->filledSlots(), 0);
    }

    void aMoveMakesAnExerciseReadyAndTheChatFollowsIt()
    {
        auto page = open<LessonNewPageState>();
        // Item 1 is altered while the video is still on screen: answers shown, a solution open and
        // the second answer tab chosen. Each of these has to be undone by the move.
        holder().showAnswers(1);
        holder().toggleSolution(1, 0);
        holder().changeAnswerTab();
        // Read inside the signal, so the reset must be done by the time this slot runs, not merely
        // by the time nextTapped() returns. The connection made in open() is older and runs first,
        // so the page has already been reported at that point.
        bool readyWhenAsked = false;
        connect(page.get(), &EarlierPageState::moveRequested, this,
                [&] { readyWhenAsked = json::member(holder().item(1), "selectedRegardAnswer") == false; });
        page->nextTapped();
        QVERIFY(readyWhenAsked);
        QCOMPARE(holder().answerTab(), 0);
        QCOMPARE(json::member(holder().item(1)["data"][0], "selectedSolution"), Json(false));
        // The exercise has no chat of its own.
        QVERIFY(!holder().aiEnabled());
        // Going back to the video turns the chat on again with that video's question id.
        page->previousTapped();
        QVERIFY(holder().aiEnabled());
        QCOMPARE(holder().chatQuestionId(), 9001);
    }

    void backLeavesOrClosesTheExplanation()
    {
        auto page = open<LessonNewPageState>();
        // Gives the back control a route to leave. The page is told the id of that route below.
        QVERIFY(Navigator::instance().pushNamed(QStringLiteral("lessonNew"), Json{{"lessonId", 35}}));
        page->setRouteIdValue(int(Navigator::instance().top()->route.id));
        moveTo(*page, 1);
        // The second video of question 0, which is why the flag is looked up at question_video[1]
        // further down.
        QPointer<MediaPlayer> explanation = openExplanation(*page, 1);
        QVERIFY(page->explanationOpen());

        // The first tap closes the explanation and leaves the route in place, so the depth stays
        // 1; the second tap, with nothing open, pops it to 0.
        page->backTapped();
        QVERIFY(!page->explanationOpen());
        // The player may already be deleted or just be released and waiting for deletion; both
        // count as let go. The null test comes first because the pointer is followed after it.
        QVERIFY(explanation.isNull() || explanation->isReleased());
        QVERIFY(!page->explanationPlayer());
        QCOMPARE(json::member(holder().item(1)["data"][0]["question_video"][1], "sVideoE"), Json(false));
        // The chat turned to the video closed: its id is not a number, so there is none.
        QVERIFY(!holder().aiEnabled());
        QCOMPARE(Navigator::instance().depth(), 1);

        page->backTapped();
        QCOMPARE(Navigator::instance().depth(), 0);
    }

    void aCatalogueChoiceOfTheItemOnScreenReturnsItToItsCountdown()
    {
        auto page = open<LessonNewPageState>();
        moveTo(*page, 1);
        QPointer<MediaPlayer> explanation = openExplanation(*page);
        // Moves off tab 0, so that the return to it can be seen below.
        holder().changeAnswerTab();
        // Taken with the explanation open. Choosing the item already on screen must leave the chat
        // where it is, unlike the choice of another item.
        const qint64 chat = holder().chatQuestionId();
        QSignalSpy moves(page.get(), &EarlierPageState::moveRequested);

        // Item 1 is the one on screen, so the choice resets the exercise and closes its
        // explanation without asking the page view for a move.
        holder().changeCatalogSubItem(1);
        page->catalogChoice();
        QCOMPARE(moves.count(), 0);
        QCOMPARE(json::member(holder().item(1), "selectedRegardAnswer"), Json(false));
        QCOMPARE(holder().answerTab(), 0);
        QVERIFY(explanation.isNull() || explanation->isReleased());
        QCOMPARE(holder().chatQuestionId(), chat);

        // Another item: the page view jumps there at once, and the chat follows it.
        holder().changeCatalogSubItem(0);
        page->catalogChoice();
        QCOMPARE(moves.count(), 1);
        // The second argument of moveRequested is false for a jump without animation.
        QCOMPARE(moves.first().at(1).toBool(), false);
        QCOMPARE(page->currentIndex(), 0);
        QCOMPARE(holder().chatQuestionId(), 9001);
    }

    // On lessonNew and lessonWindows the mark follows the page. On lessonList it moves with a
    // catalogue tap alone: next from 0 to 1 leaves 0 marked, and previous from 2 to 1 leaves 2
    // marked.
    void whatMarksTheCatalogue_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("marked");
        // From the video (0); previous from the quiz (2), reached by a catalogue tap.
        QTest::newRow("lessonNew: next") << "lessonNew"
                                         << "next" << 1;
        QTest::newRow("lessonNew: previous") << "lessonNew"
                                             << "previous" << 1;
        QTest::newRow("lessonNew: a video's end") << "lessonNew"
                                                  << "end" << 1;
        QTest::newRow("lessonNew: a catalogue tap") << "lessonNew"
                                                    << "catalogue" << 2;
        QTest::newRow("lessonWindows: next") << "lessonWindows"
                                             << "next" << 1;
        QTest::newRow("lessonWindows: previous") << "lessonWindows"
                                                 << "previous" << 1;
        QTest::newRow("lessonWindows: a video's end") << "lessonWindows"
                                                      << "end" << 1;
        QTest::newRow("lessonWindows: a catalogue tap") << "lessonWindows"
                                                        << "catalogue" << 2;
        QTest::newRow("lessonList: next") << "lessonList"
                                          << "next" << 0;
        QTest::newRow("lessonList: previous") << "lessonList"
                                              << "previous" << 2;
        QTest::newRow("lessonList: a video's end") << "lessonList"
                                                   << "end" << 0;
        QTest::newRow("lessonList: a catalogue tap") << "lessonList"
                                                     << "catalogue" << 2;
    }
    void whatMarksTheCatalogue()
    {
        QFETCH(QString, route);
        QFETCH(QString, move);
        std::unique_ptr<EarlierPageState> page;
        if (route == u"lessonNew")
            page = open<LessonNewPageState>();
        else if (route == u"lessonWindows")
            page = open<LessonWindowsPageState>();
        else
            page = open<LessonListPageNewState>();
        // The starting mark, which the lessonList rows for next and a video's end expect to find
        // unchanged.
        QVERIFY(holder().isCatalogSelected(0));
        // Previous needs an item to come from, so it starts with a catalogue tap on 2 as well.
        // That puts both the page and the mark at 2 before the move under test.
        if (move == u"previous" || move == u"catalogue") {
            holder().changeCatalogSubItem(2);
            page->catalogChoice();
            QCOMPARE(page->currentIndex(), 2);
        }
        if (move == u"next")
            page->nextTapped();
        else if (move == u"previous")
            page->previousTapped();
        else if (move == u"end")
            page->_handleVideoEnd();
        // Next and a video's end go from 0 to 1, previous from 2 to 1; the catalogue rows stay at
        // 2.
        QCOMPARE(page->currentIndex(), move == u"catalogue" ? 2 : 1);

        // Collects all marked items rather than asking about the expected one, so a second mark
        // left behind fails too.
        QList<int> marks;
        for (int i = 0; i < holder().itemCount(); ++i) {
            if (holder().isCatalogSelected(i))
                marks.append(i);
        }
        QFETCH(int, marked);
        QCOMPARE(marks, QList<int>{marked});
    }

    // Regressions.

    void pageIShowsItemI()
    {
        // The page stays on item 0 while the explanation is opened on item 1. Each row must answer
        // for its own item, whatever is on screen.
        auto page = open<LessonNewPageState>();
        holder().showAnswers(1);
        holder().selectVideoExplanation(1, 0, 1);
        // Lets pending change notifications through before the model is read.
        EarlierWorld::settleNotifications();
        EarlierPageModel &pages = *page->pages();
        QCOMPARE(pages.rowCount(), 4);
        const auto role = [&pages](int row, int which) { return pages.data(pages.index(row), which); };
        QCOMPARE(role(0, EarlierPageModel::KindRole).toInt(), int(EarlierPageModel::Video));
        QCOMPARE(role(1, EarlierPageModel::KindRole).toInt(), int(EarlierPageModel::Exercise));
        QCOMPARE(role(2, EarlierPageModel::KindRole).toInt(), int(EarlierPageModel::Other));
        // Row 0 has no explanation address although one is open elsewhere in the lesson.
        QCOMPARE(role(0, EarlierPageModel::ExplanationUrlRole).toString(), QString());
        QCOMPARE(role(1, EarlierPageModel::ExplanationUrlRole).toString(),
                 QStringLiteral("http://m/hd/e2.mp4"));
        QVERIFY(role(1, EarlierPageModel::AnswerModeRole).toBool());
        QVERIFY(!role(0, EarlierPageModel::AnswerModeRole).toBool());
        // The model and the page must hand out the same player. The check after it rules out that
        // both are merely null.
        QCOMPARE(role(0, EarlierPageModel::PlayerRole).value<MediaPlayer *>(), page->itemPlayer(0));
        QVERIFY(page->itemPlayer(0));
        // The exercise is not on screen: its explanation is no explanation of the page's.
        QVERIFY(!page->explanationOpen());
        QVERIFY(page->sliderShown());
    }

    void theLogoShowsUnlessItIsEmpty_data()
    {
        QTest::addColumn<Json>("logo");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << Json() << true;
        QTest::newRow("empty") << Json("") << false;
        QTest::newRow("named") << Json("kalvo") << true;
    }
    // An absent logo counts as shown; an empty text is what hides it.
    void theLogoShowsUnlessItIsEmpty()
    {
        QFETCH(Json, logo);
        Json lesson = earlierLesson();
        // The null row leaves the fixture's lesson as it is. The other rows write the key into the
        // first video.
        if (!logo.is_null())
            lesson["list"][0]["knowledges"][0]["data"]["logo"] = logo;
        service.answer(QStringLiteral("lessonGet"), lesson);
        auto page = open<LessonNewPageState>();
        QTEST(page->pages()->data(page->pages()->index(0), EarlierPageModel::ShowLogoRole).toBool(), "shown");
    }

    void movesWithoutAPageViewOrSlotDoNothing()
    {
        // Opened without a page view: the taps must not even send moveRequested, since no one
        // would report the page back.
        auto page = open<LessonNewPageState>(false);
        QSignalSpy moves(page.get(), &EarlierPageState::moveRequested);
        page->nextTapped();
        holder().changeCatalogSubItem(2);
        page->catalogChoice();
        QCOMPARE(moves.count(), 0);
        QCOMPARE(page->currentIndex(), 0);

        // A catalogue tap while the lesson loads: the holder has items, the page no slots yet.
        auto loading = std::make_unique<LessonNewPageState>();
        // The view is attached here, so the missing slots are the one reason left for nothing to
        // happen. This page is never started; the items in the holder come from the page opened
        // above.
        loading->setPageViewAttached(true);
        QSignalSpy none(loading.get(), &EarlierPageState::moveRequested);
        holder().changeCatalogSubItem(3);
        loading->catalogChoice();
        // An index the holder has but the page has no slot for must leave currentIndex() alone,
        // and the two calls after it must cope without a player.
        loading->pageReported(3);
        loading->_handleVideoEnd();
        loading->_pause();
        QCOMPARE(none.count(), 0);
        QCOMPARE(loading->currentIndex(), 0);
    }

    // The value is held between 0 and the maximum, and the maximum is the duration, or 1 while
    // that is 0. So 4100 of 4000 gives 4000, -20 gives 0, and 300 with no duration gives 1 of 1.
    void theSliderStaysInItsRange_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("value");
        QTest::newRow("within") << qint64(1500) << qint64(4000) << 4000.0 << 1500.0;
        QTest::newRow("past the end") << qint64(4100) << qint64(4000) << 4000.0 << 4000.0;
        QTest::newRow("no duration yet") << qint64(300) << qint64(0) << 1.0 << 1.0;
        QTest::newRow("before the start") << qint64(-20) << qint64(4000) << 4000.0 << 0.0;
    }
    void theSliderStaysInItsRange()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        auto page = open<LessonNewPageState>();
        page->_updateTotalDuration(duration);
        page->_updatePosition(position);
        QTEST(page->sliderMaximum(), "maximum");
        QTEST(page->sliderValue(), "value");
    }

    void speedLabels_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("label");
        QTest::newRow("1.0") << 1.0 << "1.0x";
        QTest::newRow("1.25") << 1.25 << "1.25x";
        QTest::newRow("1.5") << 1.5 << "1.5x";
        QTest::newRow("0.75") << 0.75 << "0.75x";
        // A speed outside the four known ones gets the label of normal speed.
        QTest::newRow("2.0") << 2.0 << "1.0x";
    }
    void speedLabels()
    {
        QFETCH(double, speed);
        QTEST(EarlierPageState::speedLabel(speed), "label");
    }

    // The share loaded is rounded to whole percent and is due from 50: 495 of 1000 is 49.5 and
    // rounds up to 50, while 494 is 49.4 and rounds down to 49. A duration of 0 is not due,
    // whatever has been loaded.
    void preloadRule_data()
    {
        QTest::addColumn<qint64>("buffered");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("due");
        QTest::newRow("nothing loaded") << qint64(0) << qint64(1000) << false;
        QTest::newRow("49 %") << qint64(494) << qint64(1000) << false;
        QTest::newRow("half, rounded up") << qint64(495) << qint64(1000) << true;
        QTest::newRow("duration unknown") << qint64(600) << qint64(0) << false;
    }
    void preloadRule()
    {
        QFETCH(qint64, buffered);
        QFETCH(qint64, duration);
        QTEST(LessonNewPageState::preloadDue(buffered, duration), "due");
    }

    // Kept means that the explanation's player outlives the change to another page; the page's own
    // end releases it in every row.
    void whoKeepsTheExplanationAtAPageChange_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("kept");
        QTest::newRow("lessonNew") << "lessonNew" << false;
        QTest::newRow("lessonWindows") << "lessonWindows" << false;
        QTest::newRow("lessonList") << "lessonList" << true;
    }
    void whoKeepsTheExplanationAtAPageChange()
    {
        QFETCH(QString, route);
        QFETCH(bool, kept);
        std::unique_ptr<EarlierPageState> page;
        if (route == QLatin1String("lessonNew"))
            page = open<LessonNewPageState>();
        else if (route == QLatin1String("lessonWindows"))
            page = open<LessonWindowsPageState>();
        else
            page = open<LessonListPageNewState>();
        moveTo(*page, 1);
        QPointer<MediaPlayer> explanation = openExplanation(*page);
        // Makes sure the page took the player over before the change, so that its absence later
        // means something.
        QCOMPARE(page->explanationPlayer(), explanation.data());

        // The page view reports another page, as after the quiz's end or a move it was asked for.
        page->pageReported(2);
        QCOMPARE(page->currentIndex(), 2);
        // Carries out posted deletions now, so a kept player that was wrongly given to deleteLater
        // would show up as null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (kept) {
            QVERIFY(explanation && !explanation->isReleased());
            QCOMPARE(page->explanationPlayer(), explanation.data());
            // "返回" and the page's end still let it go.
            page.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(explanation.isNull() || explanation->isReleased());
        // In the kept row the page has been destroyed above, so there is no page left to ask.
        if (page)
            QVERIFY(!page->explanationPlayer());
    }

    void aRetryKeepsTheErrorPanelUntilAReadableReply_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("lessonNew") << "lessonNew";
        QTest::newRow("lesson") << "lesson";
    }
    void aRetryKeepsTheErrorPanelUntilAReadableReply()
    {
        QFETCH(QString, route);
        // Both page types are opened through their common base, so the steps below are the same
        // for each.
        const auto openPage = [&] {
            std::unique_ptr<EarlierPageState> page;
            if (route == QLatin1String("lesson"))
                page = open<LessonPageState>();
            else
                page = open<LessonNewPageState>();
            return page;
        };
        // Set before the page opens, so that its first load fails.
        service.refuse(QStringLiteral("lessonGet"), 5001, "课程暂不可用");
        auto page = openPage();
        QVERIFY(page->showsNetError());

        // The panel stays through the wait and through a reply that fails again.
        QList<QPointer<FakeService::Exchange>> held;
        // Stores the request without answering it, which leaves time to look at the panel while
        // the reply is pending. The pointers are guarded because the exchange is not owned by this
        // list.
        service.handle(QStringLiteral("lessonGet"),
                       [&held](const Json &, FakeService::Exchange &exchange) { held.append(&exchange); });
        // A retry waits for loadDelay like the first load, so at this point nothing has been sent
        // yet.
        page->retry();
        EarlierWorld::settleNotifications();
        QVERIFY(page->showsNetError());
        world->clock.advance(LessonProvider::loadDelay);
        // The request reaches the service through the event loop after the clock has moved, so its
        // arrival has to be waited for.
        QTRY_COMPARE(held.size(), 1);
        QVERIFY(page->showsNetError());
        held.takeFirst()->reply(500, "{}");
        QVERIFY(EarlierWorld::settle("lessonGet"));
        EarlierWorld::settleNotifications();
        QVERIFY(page->showsNetError());
        // One request from opening the page and one from the first retry.
        QCOMPARE(service.count(QStringLiteral("lessonGet")), 2);

        // Until a readable reply.
        service.answer(QStringLiteral("lessonGet"), earlierLesson());
        // The panel is checked again between the retry and its reply: a coming success must not
        // clear it early.
        page->retry();
        EarlierWorld::settleNotifications();
        QVERIFY(page->showsNetError());
        world->clock.advance(LessonProvider::loadDelay);
        QVERIFY(EarlierWorld::settle("lessonGet"));
        EarlierWorld::settleNotifications();
        QVERIFY(!page->showsNetError());
        QCOMPARE(page->itemCount(), 4);

        // A page opened after a failed visit does not start with that visit's failure.
        service.refuse(QStringLiteral("lessonGet"), 5001, "课程暂不可用");
        page->retry();
        world->clock.advance(LessonProvider::loadDelay);
        QVERIFY(EarlierWorld::settle("lessonGet"));
        EarlierWorld::settleNotifications();
        QVERIFY(page->showsNetError());
        // The failed page goes first while the world and its holder stay, so the next page meets a
        // holder whose last load failed.
        page.reset();
        service.answer(QStringLiteral("lessonGet"), earlierLesson());
        // Built by hand because open() would finish the load. The clock is not moved here, so the
        // cleared error must come from starting the page and not from a good reply.
        auto next = std::make_unique<LessonNewPageState>();
        next->setLessonId(35);
        next->start();
        QCoreApplication::processEvents();
        QVERIFY(!next->showsNetError());
    }

    // The page without content or player.

    void lessonShowsTheErrorPanelAndRetries()
    {
        service.refuse(QStringLiteral("lessonGet"), 5001, "课程暂不可用");
        auto page = open<LessonPageState>();
        QVERIFY(page->showsNetError());
        QCOMPARE(page->itemCount(), 0);
        QVERIFY(!page->actionRowShown());

        service.answer(QStringLiteral("lessonGet"), earlierLesson());
        // The retry runs through the same steps as open(): past the delay, then the reply, then
        // the notifications.
        page->retry();
        world->clock.advance(LessonProvider::loadDelay);
        EarlierWorld::settle("lessonGet");
        EarlierWorld::settleNotifications();
        QVERIFY(!page->showsNetError());
        QCOMPARE(page->itemCount(), 4);
        QVERIFY(page->actionRowShown());
        // The lesson has its items now, yet content, slider and player stay hidden. The steps show
        // and next is not dimmed, although tapping it moves nothing.
        QVERIFY(!page->contentShown());
        QVERIFY(!page->sliderShown());
        QVERIFY(!page->playerShown());
        QVERIFY(page->stepsShown());
        QVERIFY(!page->nextDimmed());
        // Nothing moves it: next, and a catalogue choice of another item.
        QSignalSpy moves(page.get(), &EarlierPageState::moveRequested);
        // open() attached a page view, so the missing move is the page's own doing and not caused
        // by a view that is absent.
        page->nextTapped();
        holder().changeCatalogSubItem(2);
        page->catalogChoice();
        QCOMPARE(moves.count(), 0);
        QCOMPARE(page->currentIndex(), 0);
        // The chat follows the first item.
        QCOMPARE(holder().chatQuestionId(), 9001);
    }

    void lessonOfOneItem()
    {
        service.answer(QStringLiteral("lessonGet"), oneItem());
        auto page = open<LessonPageState>();
        QCOMPARE(page->itemCount(), 1);
        // The single item is also the last one, which is what dims next.
        QVERIFY(page->nextDimmed());
        QVERIFY(page->speedShown());
        QVERIFY(!page->continueShown());
    }

    void lessonSpeedCycle()
    {
        auto page = open<LessonPageState>();
        // The list starts with the label before any tap. Four taps then go through 1.25x, 1.5x and
        // 0.75x and wrap round to 1.0x, which makes five labels.
        QStringList labels{page->speedText()};
        for (int i = 0; i < 4; ++i) {
            page->speedTapped();
            labels << page->speedText();
        }
        QCOMPARE(labels, (QStringList{"1.0x", "1.25x", "1.5x", "0.75x", "1.0x"}));
    }
};

// Runs the tests under a QCoreApplication without a GUI. The moc include below is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEarlierPage)
#include "tst_earlier_page.moc"
