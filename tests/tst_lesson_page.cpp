/*
 * Runs the lesson page's state object against a scripted player that writes down the commands it
 * gets as text, such as "jump 2" or "seek 75000". Each test opens a lesson in a fresh world, acts
 * on the page, the holder or the video surface, then compares the player's log and the holder's
 * state with what is expected. The player's own signals are raised by hand, and time passes only
 * when the world's clock is advanced, so delays can be checked to the millisecond. Reading the log
 * empties it, so a test clears it before the step it wants to look at.
 */
#include "base/storage_service.h"
#include "components/toast.h"
#include "new_video_item_state.h"
#include "providers/login_provider.h"
#include "routes/navigator.h"
#include "tests/support/lesson_page_fixture.h"
#include "utils/event_bus.h"

#include <QSignalSpy>
// QCOMPARE on Json values considers Qt Test's qfloat16 overload, which needs the whole type.
#include <QFloat16>
#include <QTest>

// The lesson page's sequencing over a scripted player: moving through the items, seeks,
// resuming, leaving, the control row and side panel's actions, and the video surface's gestures.
class TestLessonPage : public QObject
{
    Q_OBJECT

    SignInService service;
    std::unique_ptr<PageWorld> world;

    // These three look the object up at each call, because some tests replace or destroy the page
    // midway; a reference kept across that would dangle.
    LessonNewProvider &holder() { return world->holder(); }
    LessonPageNewState &page() { return *world->page; }
    FakeLessonPlayer &player() { return *world->player; }
    // What the player was told since the last look.
    QStringList told()
    {
        // Copied before the clear, so two looks in a row give the commands first and an empty list
        // second.
        const QStringList log = player().log;
        player().log.clear();
        return log;
    }
    // Moves to item `index` as the next control does, one step at a time.
    void goTo(int index)
    {
        // Moves forward only: an index at or before the current one does nothing. It must not
        // exceed the last item, since nextTapped stays put there and the loop would not end.
        while (holder().currentIndex() < index)
            page().nextTapped();
        LessonWorld::settleNotifications();
        // Drops the jumps and pauses of the way here, so the caller's next look holds only what it
        // caused itself.
        told();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no row sees the page,
    // holder or clock of another. The service is shared by them all.
    void init() { world = std::make_unique<PageWorld>(service); }
    void cleanup() { world.reset(); }

    void opensThePlaylistAtTheCurrentItem()
    {
        QVERIFY(world->open());
        QCOMPARE(told(), (QStringList{"mode none", "open 0", "rate 1"}));
        // Quizzes and exercises have a playlist entry too. That keeps playlist and item numbers
        // equal, which is why item 2 is reached with "jump 2".
        QCOMPARE(player().playlist.size(), holder().itemCount());
        QCOMPARE(player().playlist.value(0), QStringLiteral("http://m/hd/a.mp4"));
        // The same number is the storage key under which the tests further down keep the study
        // positions.
        QCOMPARE(page().loginId(), 77);
    }

    void theSpeedKeptIsApplied()
    {
        // Changed before the page exists, so the page has to take the speed from the holder on
        // opening; a page that began at its own default would send "rate 1".
        holder().changeVideoSpeed();
        holder().changeVideoSpeed(); // 1.5, kept from an earlier lesson
        QVERIFY(world->open());
        QVERIFY(told().contains(QStringLiteral("rate 1.5")));
        QCOMPARE(page().speedText(), QStringLiteral("1.5x"));
    }

    void aLessonStartingOnAQuizShowsItPaused()
    {
        Json lesson = fixtureLesson();
        // A reference into the lesson, so the erase changes the answer given to the service below.
        // With three entries gone, item 0 is the first one of a later chapter, a quiz.
        Json &first = lesson["list"][0]["knowledges"];
        first.erase(first.begin(), first.begin() + 3); // the first chapter is left empty
        service.answer(QStringLiteral("lessonGet"), lesson);
        QVERIFY(world->open());
        QCOMPARE(holder().currentIndex(), 0);
        QCOMPARE(holder().contentKind(), int(LessonNewProvider::ActivityContent));
        // The three commands of any opening come first; the pause is what the quiz adds.
        QCOMPARE(told(), (QStringList{"mode none", "open 0", "rate 1", "pause"}));
    }

    // Video, exercise, video: the first video's end shows the exercise with the player paused.
    void aVideosEndShowsTheNextItem()
    {
        QVERIFY(world->open());
        told();
        player().reportEnd();
        QCOMPARE(holder().currentIndex(), 1);
        QCOMPARE(holder().contentKind(), int(LessonNewProvider::ExerciseContent));
        // Both pauses are part of the expected log, unlike the end of the last item, which gives
        // one.
        QCOMPARE(told(), (QStringList{"pause", "pause"}));
        // The selected flag moves with the index: set on the new item and taken off the old one.
        QCOMPARE(holder().knowledgeItem(1)["selected"], Json(true));
        QCOMPARE(holder().knowledgeItem(0)["selected"], Json(false));
        QCOMPARE(holder().position(), 0);

        // Nothing plays until the student goes on; then the next video plays from its start.
        world->clock.advance(1100ms);
        page().nextTapped();
        // Going on to a video is a jump alone, with no seek or play command after it.
        QCOMPARE(told(), (QStringList{"jump 2"}));
        QCOMPARE(holder().contentKind(), int(LessonNewProvider::VideoContent));
    }

    // Completions come at 0, 900 and 1100 ms. The first moves from item 2 to 3, the second falls
    // within the second and is dropped, the third moves to 4. It comes only 200 ms after the
    // dropped one, so the second is counted from the completion that was taken.
    void twoCompletionsWithinASecondMoveOnce()
    {
        QVERIFY(world->open());
        goTo(2);
        player().reportEnd();
        world->clock.advance(900ms);
        player().reportEnd();
        QCOMPARE(holder().currentIndex(), 3);
        world->clock.advance(200ms);
        player().reportEnd();
        QCOMPARE(holder().currentIndex(), 4);
    }

    void theLastItemsEndOnlyPauses()
    {
        QVERIFY(world->open());
        // Item 5 is the last of the fixture's lesson, so there is nothing to move to.
        goTo(5);
        player().reportEnd();
        QCOMPARE(told(), (QStringList{"pause"}));
        QCOMPARE(holder().currentIndex(), 5);
    }

    // The slider's choice of 75 s inside item 2: jump, seek, and the seek again after buffering.
    void aSeekInsideAnItemLandsTwice()
    {
        QVERIFY(world->open());
        told();
        holder().changePage(2);
        // The seconds count from the start of the item chosen just before, not of the lesson. 74.6
        // becomes 75 whole seconds, sent to the player as 75000 ms.
        page().seekTo(74.6);
        QCOMPARE(told(), (QStringList{"jump 2", "seek 75000", "play"}));
        QCOMPARE(holder().position(), 75000);
        // The lesson's position adds the lengths of the items before this one: 130 s ahead of item
        // 2 plus 75 s inside it makes 205.
        QCOMPARE(holder().lessonPosition(), 130 + 75.0);

        // The seek is repeated when buffering ends, and once only: the second end of buffering
        // below finds nothing left to repeat, so later stalls don't throw the student back.
        Q_EMIT player().bufferingChanged(true);
        Q_EMIT player().bufferingChanged(false);
        QCOMPARE(told(), (QStringList{"seek 75000"}));
        Q_EMIT player().bufferingChanged(false);
        QCOMPARE(told(), QStringList());
    }

    void aSeekToAnItemThatIsNoVideoPauses()
    {
        QVERIFY(world->open());
        told();
        holder().changePage(3);
        // Neither jump nor seek goes out, though the item has a playlist entry: the player only
        // has to be silent behind the quiz.
        page().seekTo(0);
        QCOMPARE(told(), (QStringList{"pause"}));
        QCOMPARE(holder().contentKind(), int(LessonNewProvider::ActivityContent));
    }

    void positionsAreThinned_data()
    {
        QTest::addColumn<QList<int>>("gaps");
        // At steady 40 ms gaps the reports come at 0, 40, 80, 120, 160 and 200 ms. Report 0
        // passes, report 3 is the first at least 100 ms later, and report 5 is only 80 ms after
        // that one.
        QTest::addColumn<QList<int>>("passed");
        // Milliseconds before each report; the reports that reach the holder (by their number).
        QTest::newRow("steady 40 ms") << QList<int>{0, 40, 40, 40, 40, 40} << QList<int>{0, 3};
        // Reports come at 0, 99, 100 and 350 ms. The one at 99 is dropped and doesn't restart the
        // wait, so the one at 100 passes.
        QTest::newRow("a quiet spell") << QList<int>{0, 99, 1, 250} << QList<int>{0, 2, 3};
        // Exactly 100 ms is enough; the limit itself counts as passed.
        QTest::newRow("every 100 ms") << QList<int>{0, 100, 100} << QList<int>{0, 1, 2};
    }
    void positionsAreThinned()
    {
        QFETCH(QList<int>, gaps);
        QFETCH(QList<int>, passed);
        QVERIFY(world->open());
        QList<int> seen;
        for (int i = 0; i < gaps.size(); ++i) {
            world->clock.advance(std::chrono::milliseconds(gaps[i]));
            // Each report carries a position of its own, so finding it in the holder proves that
            // this very report got through; a dropped one leaves an earlier value there.
            Q_EMIT player().positionChanged(1000 * (i + 1));
            if (holder().position() == 1000 * (i + 1))
                seen << i;
        }
        QCOMPARE(seen, passed);
    }

    // A position update during playback reaches only the bindings whose values moved: the
    // time text, the holder's positions. A move to another item tells the item's own values.
    void onlyTheValuesThatChangedAreTold()
    {
        QVERIFY(world->open());
        // Lets the notifications of the opening go out before the spies are attached, or they
        // would be counted as caused by the position update.
        LessonWorld::settleNotifications();
        // The names are matched as text at run time. They must follow the signals' spelling
        // exactly, as a spy on an unknown signal counts nothing.
        const QStringList followed{"timeTextChanged()",     "hasNextChanged()",       "hasPreviousChanged()",
                                   "currentNameChanged()",  "showTitleIconChanged()", "speedTextChanged()",
                                   "continueShownChanged()"};
        const QStringList holderFollowed{"positionChanged()",     "lessonPositionChanged()",
                                         "currentIndexChanged()", "itemCountChanged()",
                                         "isLoadingChanged()",    "tabIndexChanged()"};
        const auto spies = [](QObject *o, const QStringList &names) {
            std::vector<std::unique_ptr<QSignalSpy>> all;
            // The leading "2" is the mark Qt's SIGNAL() macro puts before a signature; a spy made
            // from a string needs it.
            for (const QString &s : names)
                all.push_back(std::make_unique<QSignalSpy>(o, ("2" + s).toLatin1().constData()));
            return all;
        };
        // Names and spies are paired by position, so the list passed here has to be the one the
        // spies were made from.
        const auto toldOf = [](const QStringList &names,
                               const std::vector<std::unique_ptr<QSignalSpy>> &all) {
            QStringList out;
            for (size_t i = 0; i < all.size(); ++i)
                if (all[i]->count() > 0)
                    out << names[int(i)];
            return out;
        };

        auto pageSpies = spies(&page(), followed);
        auto holderSpies = spies(&holder(), holderFollowed);
        // Longer than the 100 ms thinning, so the report is sure to reach the holder.
        world->clock.advance(std::chrono::milliseconds(500));
        Q_EMIT player().positionChanged(3000);
        LessonWorld::settleNotifications();
        QCOMPARE(toldOf(followed, pageSpies), QStringList{"timeTextChanged()"});
        QCOMPARE(toldOf(holderFollowed, holderSpies),
                 (QStringList{"positionChanged()", "lessonPositionChanged()"}));

        // The same position again tells nothing.
        pageSpies = spies(&page(), followed);
        // New spies start from zero, so what the first update told isn't counted again.
        holderSpies = spies(&holder(), holderFollowed);
        // The wait lets this report through the thinning as well. The silence then comes from the
        // value being equal and not from a dropped report.
        world->clock.advance(std::chrono::milliseconds(500));
        Q_EMIT player().positionChanged(3000);
        LessonWorld::settleNotifications();
        QCOMPARE(toldOf(followed, pageSpies), QStringList{});
        QCOMPARE(toldOf(holderFollowed, holderSpies), QStringList{});

        pageSpies = spies(&page(), followed);
        page().nextTapped();
        LessonWorld::settleNotifications();
        const QStringList moved = toldOf(followed, pageSpies);
        QVERIFY2(moved.contains("hasPreviousChanged()") && moved.contains("currentNameChanged()"),
                 qPrintable(moved.join(' ')));
        // The speed belongs to the whole lesson, so moving to another item must leave it untold.
        QVERIFY(!moved.contains("speedTextChanged()"));
        QCOMPARE(page().hasPrevious(), true);
    }

    void playbackBringsTheCatalogueBack()
    {
        QVERIFY(world->open());
        // Tab 1 is chosen first so that the return to 0 can be seen. Only the start of playback
        // changes the tab; the stop further down leaves it at 1.
        holder().setTabIndex(1);
        player().reportPlaying(true);
        QVERIFY(holder().isPlaying());
        QCOMPARE(holder().tabIndex(), 0);
        holder().setTabIndex(1);
        player().reportPlaying(false);
        QCOMPARE(holder().tabIndex(), 1);
    }

    void resumesAtTheStoredItem_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("commands");
        // An entry is the lesson's id, a plus sign and the item's id. For lesson 35 the entry
        // "12+805" is passed over and "35+803" leads to index 2.
        QTest::newRow("a video restarts")
            << QStringList{"12+805", "35+803"} << 2 << 0 << QStringList{"pause", "jump 2"};
        QTest::newRow("an activity shows its quiz, paused")
            << QStringList{"35+804"} << 3 << 1 << QStringList{"pause"};
        // In this row and the two after it no item is found, so the lesson stays at item 0 and the
        // player gets nothing beyond the opening.
        QTest::newRow("an item no longer there") << QStringList{"35+999"} << 0 << 0 << QStringList();
        QTest::newRow("another lesson's entry") << QStringList{"12+805"} << 0 << 0 << QStringList();
        QTest::newRow("an entry that is no id") << QStringList{"35+abc"} << 0 << 0 << QStringList();
    }
    void resumesAtTheStoredItem()
    {
        QFETCH(QStringList, stored);
        QFETCH(int, index);
        QFETCH(int, kind);
        QFETCH(QStringList, commands);
        // Has to be stored before the lesson opens, as the resuming takes place within open().
        StorageService::sp().setStringList(QStringLiteral("77"), stored);
        QVERIFY(world->open());
        // The first three commands are those of any opening, "mode none", "open 0" and "rate 1";
        // what follows them comes from resuming.
        QCOMPARE(told().mid(3), commands);
        QCOMPARE(holder().currentIndex(), index);
        QCOMPARE(holder().contentKind(), kind);
        QCOMPARE(holder().knowledgeItem(index)["selected"], Json(true));
        // Resuming leaves the list as it was, with the entries of other lessons and the one that
        // is no id still in it.
        QCOMPARE(holder().studyPositions(), stored);
    }

    void leavingStoresThePosition()
    {
        Navigator &nav = Navigator::instance();
        // Puts a page below the lesson, so that leaving has somewhere to return to and the stack
        // can be compared afterwards.
        QVERIFY(nav.pushNamed(QStringLiteral("index")));
        QVERIFY(nav.pushNamed(QStringLiteral("lessonPageNew"),
                              Json::parse(R"({"lessonId":35,"lesson_name":"一","subject":"数学"})")));
        QVERIFY(world->open());
        QVERIFY(holder().studyPositions().isEmpty());
        goTo(2);
        page().back();
        // Item 2 has the id 803, so the entry written is the very form that the resuming tests
        // read back.
        QCOMPARE(StorageService::sp().getStringList(QStringLiteral("77")), QStringList{"35+803"});
        QCOMPARE(stackNames(), QStringList{"index"});
        // Leaving also empties the holder, so the next visit doesn't begin with this lesson's
        // items or index.
        QVERIFY(!holder().isLoaded());
        QCOMPARE(holder().currentIndex(), 0);
    }

    void backOnAnExerciseVideoKeepsThePage()
    {
        Navigator &nav = Navigator::instance();
        QVERIFY(nav.pushNamed(QStringLiteral("index")));
        QVERIFY(nav.pushNamed(QStringLiteral("lessonPageNew"),
                              Json::parse(R"({"lessonId":35,"lesson_name":"一","subject":"数学"})")));
        QVERIFY(world->open());
        goTo(1);
        holder().changeContentKind(QStringLiteral("exerciseVideo"));
        // On an exercise video, back closes just the video: the player pauses, the exercise shows
        // again, both pages stay on the stack and no position is stored.
        page().back();
        QCOMPARE(told(), (QStringList{"pause"}));
        QCOMPARE(holder().contentKind(), int(LessonNewProvider::ExerciseContent));
        QVERIFY(!holder().aiEnable());
        QCOMPARE(nav.depth(), 2);
        QVERIFY(!StorageService::sp().contains(QStringLiteral("77")));
    }

    void aFailedLoadOffersRetryAndClose()
    {
        Navigator &nav = Navigator::instance();
        QVERIFY(nav.pushNamed(QStringLiteral("index")));
        QVERIFY(nav.pushNamed(QStringLiteral("lessonPageNew"),
                              Json::parse(R"({"lessonId":35,"lesson_name":"一","subject":"数学"})")));
        service.refuse(QStringLiteral("lessonGet"), 1002, "繁忙");
        world->page = std::make_unique<LessonPageNewState>();
        page().setLessonId(35);
        page().start();
        // The load starts only after this delay on the test's clock. The reply then comes over the
        // event loop, hence the waiting check that follows.
        world->clock.advance(LessonNewProvider::loadDelay);
        QTRY_VERIFY(holder().loadFailed());
        QVERIFY(player().playlist.isEmpty());

        service.answer(QStringLiteral("lessonGet"), fixtureLesson());
        page().retry();
        // The failure is taken back as soon as retry is tapped, before the delay has passed and
        // before a new answer can be there.
        QVERIFY(!holder().loadFailed());
        world->clock.advance(LessonNewProvider::loadDelay);
        QTRY_VERIFY(!player().playlist.isEmpty());
        QVERIFY(!holder().isLoading());

        // Failing again, the close control leaves and stores nothing.
        service.refuse(QStringLiteral("lessonGet"), 1002, "繁忙");
        page().retry();
        world->clock.advance(LessonNewProvider::loadDelay);
        QTRY_VERIFY(holder().loadFailed());
        // Unlike back(), which stores the current item, this only takes the page off the stack.
        page().closeFailed();
        QCOMPARE(stackNames(), QStringList{"index"});
        QVERIFY(!StorageService::sp().contains(QStringLiteral("77")));
    }

    void aPageClosedBeforeItsLessonCameDoesNothing()
    {
        world->page = std::make_unique<LessonPageNewState>();
        page().setLessonId(35);
        page().start();
        // The page goes while the load is still waiting for its delay. The holder lives on and
        // finishes the load, so the answer must find no way to the page that has gone.
        world->page.reset();
        world->player = nullptr;
        world->clock.advance(LessonNewProvider::loadDelay);
        QTRY_VERIFY(!holder().isLoading()); // the lesson came, and nothing was told to the page
    }

    void aResolutionChangeReopensAndSeeksBack()
    {
        QVERIFY(world->open());
        goTo(2);
        // Stands for 42 s of playback; this is the place the page has to return to.
        holder().updatePosition(42000);
        page().resolutionTapped();
        QCOMPARE(holder().videoModeText(), QStringLiteral("标清"));
        // The new addresses need the playlist opened again, which starts at entry 0, so a jump
        // back to the current item must follow.
        QCOMPARE(told(), (QStringList{"open 0", "jump 2"}));
        QCOMPARE(player().playlist.value(2), QStringLiteral("http://m/sd/b.mp4"));
        // The seek is due 1200 ms after the change: nothing at 1199, the seek one millisecond
        // later.
        world->clock.advance(1199ms);
        QCOMPARE(told(), QStringList());
        world->clock.advance(1ms);
        QCOMPARE(told(), (QStringList{"seek 42000"}));

        // On an exercise video only the label and the flag change.
        holder().changeContentKind(QStringLiteral("exerciseVideo"));
        page().resolutionTapped();
        // The second change turns the flag back to HD. No command follows even after 2 s, so
        // neither a reopening nor a delayed seek was set off.
        QVERIFY(holder().isHD());
        world->clock.advance(2000ms);
        QCOMPARE(told(), QStringList());
    }

    void theDelayedReseekDiesWithThePage()
    {
        QVERIFY(world->open());
        // Leaves a seek waiting for 1200 ms. The page is then destroyed, and the 2000 ms below run
        // past the moment the seek was due.
        page().resolutionTapped();
        world->page.reset();
        world->player = nullptr;
        world->clock.advance(2000ms); // would touch a player that has gone
    }

    void speedCyclesAndThePlayerFollows()
    {
        QVERIFY(world->open());
        told();
        QStringList labels;
        for (int i = 0; i < 4; ++i) {
            page().speedTapped();
            labels << page().speedText();
        }
        // The cycle passes its top: 1, 1.25, 1.5, 0.75 and back to 1. The label writes the last as
        // "1.0x" while the player is sent a plain 1.
        QCOMPARE(labels, (QStringList{"1.25x", "1.5x", "0.75x", "1.0x"}));
        QCOMPARE(told(), (QStringList{"rate 1.25", "rate 1.5", "rate 0.75", "rate 1"}));
    }

    void previousAndNextStopAtTheEnds()
    {
        QVERIFY(world->open());
        told();
        QVERIFY(!page().hasPrevious());
        // At either end the tap does nothing at all: the index stays and the player hears no
        // command.
        page().previousTapped();
        QCOMPARE(holder().currentIndex(), 0);
        QCOMPARE(told(), QStringList());
        goTo(5);
        QVERIFY(!page().hasNext());
        page().nextTapped();
        QCOMPARE(holder().currentIndex(), 5);
        QCOMPARE(told(), QStringList());
        page().previousTapped();
        QCOMPARE(told(), (QStringList{"pause"})); // item 4 is an exercise
        QCOMPARE(holder().contentKind(), int(LessonNewProvider::ExerciseContent));
    }

    void continueIsOfferedAfterAQuizOrAReview()
    {
        QVERIFY(world->open());
        goTo(1);
        QVERIFY(!page().continueShown());
        Json answered = holder().knowledgeItem(1);
        answered["selectedRegardAnswer"] = true;
        // The lines above changed a copy only; the holder has to be given it back before the page
        // can see the exercise as answered.
        holder().changeVideoUrls(1, answered);
        QVERIFY(page().continueShown());
        goTo(3);
        QVERIFY(!page().continueShown());
        // A quiz leads to the continue control in another way than an exercise: by the page being
        // told that it has ended, not by a flag in the item.
        page().quizFinished();
        QVERIFY(page().continueShown());
        // Tab 1 is opened so that the return to tab 0 shows. One tap on continue moves on, brings
        // back the catalogue and withdraws the offer.
        holder().setTabIndex(1);
        page().continueTapped();
        QCOMPARE(holder().currentIndex(), 4);
        QCOMPARE(holder().tabIndex(), 0);
        QVERIFY(!page().showContinue());
    }

    void handsUpOpensTheAiTab()
    {
        QVERIFY(world->open());
        goTo(2);
        QVERIFY(page().handsUpShown());
        page().handsUpTapped();
        QCOMPARE(told(), (QStringList{"pause"}));
        QCOMPARE(holder().tabIndex(), 1);
        QVERIFY(holder().aiEnable());
        // The question handed to the AI tab is the id of the current item, 803 for item 2, and not
        // its index.
        QCOMPARE(holder().questionId(), 803);
        QCOMPARE(holder().aiType(), 0);
        page().handsUpTapped(); // while the AI tab is open: nothing
        QCOMPARE(told(), QStringList());
    }

    void theAiTabOnAnExerciseIsNotReady()
    {
        QVERIFY(world->open());
        goTo(1);
        page().tabTapped(1);
        // The player is paused and the AI type set even though the tab then refuses to open and a
        // toast is shown instead.
        QCOMPARE(told(), (QStringList{"pause"}));
        QCOMPARE(holder().tabIndex(), 0);
        QCOMPARE(holder().aiType(), 1);
        QCOMPARE(world->lastToast(), QStringLiteral("嘘~AI老师还没就位呢"));
    }

    void aiTypeByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("aiType"); // -1: unchanged
        QTest::newRow("引入") << "引入：勾股定理"
                              << "video" << 0;
        QTest::newRow("知识精讲") << "知识精讲"
                                  << "video" << 0;
        // The known words are looked for inside the name, so the text around them doesn't matter.
        QTest::newRow("知识梳理") << "本章知识梳理"
                                  << "video" << 0;
        QTest::newRow("典例剖析") << "典例剖析"
                                  << "video" << 0;
        // This name holds none of the words; the type alone decides. In the next row it is the
        // reverse: the type is video, yet the name gives 1.
        QTest::newRow("an exercise") << "练一练"
                                     << "exercise" << 1;
        QTest::newRow("变式训练") << "变式训练"
                                  << "video" << 1;
        QTest::newRow("课后小测") << "课后小测"
                                  << "activity" << 1;
        QTest::newRow("强化练习") << "强化练习"
                                  << "video" << 1;
        QTest::newRow("a video of no kind") << "课堂小结"
                                            << "video" << -1;
    }
    void aiTypeByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(int, aiType);
        // An empty result means that neither name nor type decides; -1 stands for it here because
        // the real types start at 0.
        QCOMPARE(LessonPageNewState::aiTypeFor(name, type).value_or(-1), aiType);
    }

    void playAndAiContinueToggleThroughTheBus()
    {
        QVERIFY(world->open());
        QList<QString> names;
        EventBus::instance().on<NamedEvent>(&world->context,
                                            [&names](const NamedEvent &e) { names << e.name; });
        holder().setTabIndex(1);
        page().aiContinue();
        QCOMPARE(holder().tabIndex(), 0);
        page().playTapped();
        // One event comes from aiContinue and one from playTapped. The page doesn't command the
        // player itself; a video surface that hears the event does, as the double-tap test shows.
        QTRY_COMPARE(names, (QList<QString>{"playOrPause", "playOrPause"}));
    }

    void anExplanationVideoOpensTheDialog()
    {
        QVERIFY(world->open());
        goTo(1);
        const Json entry = {{"site", "http://m/sd/"},
                            {"site_hd", "http://m/hd/"},
                            {"src", "e2.mp4"},
                            {"title_icon", "explain"}};
        // The dialog gets all the exercise's explanation videos, with startIndex at the tapped
        // one. Each address is the site followed by src, and e2.mp4 is the second of them, hence
        // 1.
        page().playExplanation(entry);
        const NavEntry *top = Navigator::instance().top();
        QVERIFY(top && top->route.isDialog);
        QCOMPARE(top->viewType, QStringLiteral("ExerciseVideo"));
        QCOMPARE(top->properties.value("startIndex").toInt(), 1);
        QCOMPARE(top->properties.value("hdUrls").toStringList(),
                 (QStringList{"http://m/hd/e1.mp4", "http://m/hd/e2.mp4"}));
        QCOMPARE(top->properties.value("sdUrls").toStringList().size(), 2);
        QCOMPARE(top->properties.value("isHD").toBool(), true);
        QCOMPARE(top->properties.value("showTitle").toBool(), true);
        QCOMPARE(top->properties.value("titleIcon").toString(), QStringLiteral("explain"));

        const int depth = Navigator::instance().depth();
        // This address belongs to none of the exercise's videos, so there is no index to start
        // from and no dialog opens.
        page().playExplanation(Json{{"site", "http://x/"}, {"site_hd", "http://x/"}, {"src", "no.mp4"}});
        QCOMPARE(Navigator::instance().depth(), depth);
    }

    void titleIconsNameOnlyPlainPictures_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("name");
        // The values are JSON texts, so the inner quotes make a string; null and 5 further down
        // test values that are no string.
        QTest::newRow("plain") << QByteArray(R"("intro")") << "intro";
        QTest::newRow("digits, _ and -") << QByteArray(R"("a_1-b")") << "a_1-b";
        QTest::newRow("a path") << QByteArray(R"("../../etc/x")") << "";
        QTest::newRow("a scheme") << QByteArray(R"("file:x")") << "";
        // One character that isn't allowed empties the whole name; it isn't cut out, which would
        // have given "ab".
        QTest::newRow("a space") << QByteArray(R"("a b")") << "";
        QTest::newRow("empty") << QByteArray(R"("")") << "";
        QTest::newRow("absent") << QByteArray("null") << "";
        QTest::newRow("a number") << QByteArray("5") << "";
    }
    void titleIconsNameOnlyPlainPictures()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, name);
        QCOMPARE(LessonPageNewState::pictureName(Json::parse(value.toStdString())), name);
    }

    void theSurfaceShowsLogoAndIconOnlyOnVideos()
    {
        QVERIFY(world->open());
        QVERIFY(page().showLogo());
        QVERIFY(page().showTitleIcon());
        QCOMPARE(page().titleIcon(), QStringLiteral("intro"));
        goTo(2); // no logo, no title icon: absent counts as empty
        QVERIFY(!page().showLogo());
        QVERIFY(!page().showTitleIcon());
        holder().changePage(0);
        // Back on item 0, which has both logo and icon, so only the kind of content can be the
        // reason they are hidden now.
        holder().changeContentKind(QStringLiteral("exerciseVideo"));
        QVERIFY(!page().showLogo());
        QVERIFY(!page().showTitleIcon());
    }

    void formatTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "0:00";
        QTest::newRow("75") << 75.0 << "1:15";
        QTest::newRow("187") << 187.0 << "3:07";
        // The fraction is dropped, not rounded: 725 s is 12 minutes and 5 seconds, and the seconds
        // are filled up to two digits.
        QTest::newRow("725.9") << 725.9 << "12:05";
        // Minutes aren't carried into hours: 3725 is 62 × 60 + 5.
        QTest::newRow("3725") << 3725.0 << "62:05";
        QTest::newRow("7530") << 7530.0 << "125:30";
    }
    void formatTime()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(LessonPageNewState::formatTime(seconds), text);
    }

    // The video surface.

    void aTapTogglesTheControlsADoubleTapPlayback()
    {
        QVERIFY(world->open());
        NewVideoItemState surface;
        surface.setPage(&page());
        told();
        surface.tapped();
        QVERIFY(holder().showControl());
        surface.tapped();
        QVERIFY(!holder().showControl());
        QSignalSpy bursts(&surface, &NewVideoItemState::burst);
        surface.doubleTapped();
        // Set by hand so that the next toggle finds the player playing and answers with a pause.
        // That toggle comes over the bus, and it too shows a burst.
        player().playing = true;
        EventBus::instance().fireNamed(QStringLiteral("playOrPause"));
        QTRY_COMPARE(bursts.size(), 2);
        QCOMPARE(told(), (QStringList{"play", "pause"}));
        QVERIFY(!holder().showControl());
    }

    void holdingPlaysAtDoubleSpeedAndRestoresTheChosenOne()
    {
        QVERIFY(world->open());
        NewVideoItemState surface;
        surface.setPage(&page());
        // A speed other than 1 is chosen first; otherwise a release that simply went back to
        // normal speed would pass as well.
        page().speedTapped(); // 1.25
        told();
        surface.longPressed();
        QVERIFY(surface.isLongPress());
        surface.longPressReleased();
        QCOMPARE(told(), (QStringList{"rate 2", "rate 1.25"}));
    }

    void sidewaysSeek_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("offset"); // -1000: not taken
        // A thousand pixels stand for the whole duration, and duration and position are in
        // seconds: 500 / 1000 × 600 = 300, and 100 + 300 is still within 600.
        QTest::newRow("500 px right on 600 s at 100 s") << 500.0 << qint64(600) << qint64(100) << 300;
        QTest::newRow("to the end exactly") << 500.0 << qint64(600) << qint64(300) << 300;
        // 900 px would be 540 s, past the 500 s left. Such an offset is refused, not cut down to
        // the end; landing exactly on the end or the start is taken.
        QTest::newRow("beyond the end") << 900.0 << qint64(600) << qint64(100) << -1000;
        QTest::newRow("back before the start") << -200.0 << qint64(600) << qint64(100) << -1000;
        QTest::newRow("back to the start") << -250.0 << qint64(400) << qint64(100) << -100;
        QTest::newRow("no duration yet") << 300.0 << qint64(0) << qint64(0) << 0;
    }
    void sidewaysSeek()
    {
        QFETCH(double, dx);
        QFETCH(qint64, duration);
        QFETCH(qint64, position);
        QFETCH(int, offset);
        QCOMPARE(NewVideoItemState::seekOffset(dx, duration, position).value_or(-1000), offset);
    }

    void aSidewaysDragSeeksWhenItEnds()
    {
        QVERIFY(world->open());
        NewVideoItemState surface;
        surface.setPage(&page());
        // The player counts in milliseconds, while the offsets of a drag are in seconds.
        player().durationMs = 600000;
        player().positionMs = 100000;
        told();
        // The first update only marks where the finger began, at 10. The next at 510 is thus 500
        // px, which gives 300 s.
        surface.horizontalDragUpdated(10);
        QVERIFY(surface.showSeekPreview());
        surface.horizontalDragUpdated(510);
        QCOMPARE(surface.dragSeconds(), 300);
        surface.horizontalDragUpdated(2000); // beyond the end: the last offset stays
        QCOMPARE(surface.dragSeconds(), 300);
        surface.horizontalDragEnded();
        // 100 s where playback stood plus the 300 s kept makes 400000 ms. The player hears one
        // seek at the end of the drag and nothing during it.
        QCOMPARE(told(), (QStringList{"seek 400000"}));
        QVERIFY(!surface.showSeekPreview());

        // A drag whose only update is its first one seeks nothing.
        surface.horizontalDragUpdated(700);
        // Shows that the earlier drag is forgotten: with its starting point of 10 or its offset of
        // 300 s still there, this one would seek.
        surface.horizontalDragEnded();
        QCOMPARE(told(), QStringList());
    }

    void aSliderDragPausesAndDims()
    {
        QVERIFY(world->open());
        NewVideoItemState surface;
        surface.setPage(&page());
        told();
        surface.sliderDragging(true);
        QVERIFY(surface.isSliderDragging());
        surface.sliderDragging(false);
        QVERIFY(!surface.isSliderDragging());
        // The single pause belongs to the start of the drag; letting go sends no play command.
        QCOMPARE(told(), (QStringList{"pause"}));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc included below holds the
// meta-object code that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestLessonPage)
#include "tst_lesson_page.moc"
