/*
 * Tests how the lesson holder turns a service reply into lesson data, and how later actions change
 * that data. A visit starts with getLessonList, which clears the old lesson, waits 500 ms and then
 * asks the service; the reply is taken as a whole or not at all. Changing the item, tapping the
 * catalogue or marking a question then updates flags inside the same data, which the tests read
 * back. Delays need the world's clock advanced, while replies and notifications need the real
 * event loop, hence the QTRY checks. Most expected figures come from a fixture lesson of two
 * chapters with three items each.
 */
#include "base/storage_service.h"
#include "build_settings.h"
#include "providers/lesson_catalog_model.h"
#include "tests/support/lesson_fixture.h"
#include "tools/demo_service/demo_content.h"
#include "tools/demo_service/demo_service.h"
#include "utils/serial_calls.h"

#include <QSignalSpy>
// QCOMPARE on Json values considers Qt Test's qfloat16 overload, which needs the whole type.
#include <QFloat16>
#include <QTest>

namespace {

// One entry per chapter, in lesson order. The comparison is with a JSON true, so a null or a
// number would count as closed.
QList<bool> chaptersOpen(const LessonNewProvider &holder)
{
    QList<bool> open;
    for (const Json &chapter : holder.catalogList())
        open << (chapter["selected"] == true);
    return open;
}

// Returns every selected index instead of the first one, so a mark left behind on an earlier item
// makes a comparison fail.
QList<int> selectedItems(const LessonNewProvider &holder)
{
    QList<int> selected;
    for (int i = 0; i < holder.itemCount(); ++i) {
        if (holder.knowledgeItem(i)["selected"] == true)
            selected << i;
    }
    return selected;
}

} // namespace

// The lesson holder's lesson data: reading a lesson, the time line, playlists, the current item,
// the catalogue, study positions and answer reports, against the fake service.
class TestLessonState : public QObject
{
    Q_OBJECT

    SignInService service;
    // A new world for each test and each data row, so the lesson, the clock and the holder's flags
    // do not leak from one row into the next.
    std::unique_ptr<LessonWorld> world;

    LessonNewProvider &holder() { return world->holder(); }

private Q_SLOTS:
    void init() { world = std::make_unique<LessonWorld>(service); }
    void cleanup() { world.reset(); }

    void loadsHalfASecondAfterTheVisitStarts()
    {
        QSignalSpy changed(&holder(), &Provider::changed);
        // Starts as JSON null, so it becomes an array only once the callback has run.
        Json items;
        holder().getLessonList(35, &world->context, [&items](const Json &list) { items = list; });
        QVERIFY(holder().isLoading());
        world->clock.advance(499ms);
        // The world's clock stands at 499 ms, but a request would travel through the real event
        // loop. The short real wait gives a call sent too early the time to show up in the count.
        QTest::qWait(50);
        QCOMPARE(service.count("lessonGet"), 0);
        world->clock.advance(1ms);
        QTRY_VERIFY(items.is_array());
        JCOMPARE(service.params("lessonGet").value(0), (Json{{"id", 35}}));
        // The callback receives the flat list of items across both chapters, not the list of
        // chapters.
        QCOMPARE(int(items.size()), 6);
        QVERIFY(!holder().isLoading());
        QVERIFY(holder().isLoaded());
        QVERIFY(!holder().loadFailed());
        // The change notification may arrive after the callback, so it is waited for.
        QTRY_VERIFY(changed.count() > 0);
    }

    // Every item that is not a video counts 30 s, and its chapter changes by as much.
    void timeLine_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("seconds");
        QTest::newRow("a video keeps its length") << "item" << 0 << 100.0;
        QTest::newRow("an exercise of 120 s") << "item" << 1 << 30.0;
        QTest::newRow("a quiz of 45 s") << "item" << 3 << 30.0;
        QTest::newRow("an exercise of 60 s") << "item" << 4 << 30.0;
        QTest::newRow("a chapter with one exercise") << "chapter" << 0 << 330.0;
        QTest::newRow("a chapter with two") << "chapter" << 1 << 140.0;
        QTest::newRow("the lesson") << "total" << 0 << 470.0;
        QTest::newRow("start of the third item") << "start" << 2 << 130.0;
    }
    void timeLine()
    {
        QFETCH(QString, what);
        QFETCH(int, index);
        QFETCH(double, seconds);
        QVERIFY(world->load());
        // No row expects -1, so a value that was not read cannot pass.
        double actual = -1;
        if (what == "item")
            actual = holder().knowledgeItem(index)["duration"].get<double>();
        else if (what == "chapter")
            actual = holder().catalogList()[size_t(index)]["duration"].get<double>();
        else if (what == "total")
            actual = holder().totalDuration();
        else
            actual = holder().itemStart(index);
        QCOMPARE(actual, seconds);
    }

    void ourFlagsAtTheStart()
    {
        QVERIFY(world->load());
        // A new lesson opens with its first chapter unfolded and its first item selected. The
        // firstKnowledge flag below is set once per chapter, at items 0 and 3.
        QCOMPARE(chaptersOpen(holder()), (QList<bool>{true, false}));
        QCOMPARE(selectedItems(holder()), QList<int>{0});
        QList<bool> first;
        for (const Json &item : holder().knowledgeList())
            first << (item["firstKnowledge"] == true);
        QCOMPARE(first, (QList<bool>{true, false, false, true, false, false}));

        const Json &exercise = holder().knowledgeItem(1);
        // Comparing with Json(false) asks for a real boolean. A flag that was never added would be
        // null and fail, so this proves that the holder writes the flags when it reads the lesson.
        QCOMPARE(exercise["selectedRegardAnswer"], Json(false));
        for (const Json &q : exercise["data"]) {
            QCOMPARE(q["selectedCorrect"], Json(false));
            QCOMPARE(q["selectedError"], Json(false));
            QCOMPARE(q["selectedSolution"], Json(false));
        }
        for (const Json &v : exercise["data"][0]["question_video"])
            QCOMPARE(v["sVideoE"], Json(false));
        // A question without explanation videos gets none made up, and a quiz's questions come as they are.
        QVERIFY(!exercise["data"][1].contains("question_video"));
        QVERIFY(!holder().knowledgeItem(3)["data"][0].contains("selectedCorrect"));
        QVERIFY(!holder().knowledgeItem(0).contains("selectedRegardAnswer"));
    }

    // Items without a video of their own get a placeholder address, which keeps the playlist index
    // equal to the item index. Dropping those slots would move the video of item 2 to slot 1. The
    // two resolutions are separate lists and both keep this rule.
    void onePlaylistSlotPerItem()
    {
        QVERIFY(world->load());
        holder().addVideoUrls();
        holder().addNoHDVideoUrls();
        const QString hd = QString::fromUtf8(BuildSettings::placeholderVideoHdUrl);
        const QString sd = QString::fromUtf8(BuildSettings::placeholderVideoUrl);
        QCOMPARE(holder().videoUrls(),
                 (QStringList{"http://m/hd/a.mp4", hd, "http://m/hd/b.mp4", hd, hd, "http://m/hd/c.mp4"}));
        QCOMPARE(holder().noHDVideoUrls(),
                 (QStringList{"http://m/sd/a.mp4", sd, "http://m/sd/b.mp4", sd, sd, "http://m/sd/c.mp4"}));
    }

    // The lesson position is the item's start on the shortened time line plus the whole seconds
    // played. For item 5 that is 330 + 30 + 30 = 390, and 1999 ms add 1, giving 391. The position
    // in milliseconds is kept unrounded beside it.
    void lessonPosition_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<double>("expected");
        QTest::newRow("start") << 0 << qint64(0) << 0.0;
        QTest::newRow("fraction dropped") << 0 << qint64(59999) << 59.0;
        QTest::newRow("after a video and an exercise") << 2 << qint64(12900) << 142.0;
        QTest::newRow("second chapter") << 5 << qint64(1999) << 391.0;
    }
    void lessonPosition()
    {
        QFETCH(int, index);
        QFETCH(qint64, positionMs);
        QFETCH(double, expected);
        QVERIFY(world->load());
        holder().changePage(index);
        holder().updatePosition(positionMs);
        QCOMPARE(holder().position(), positionMs);
        QCOMPARE(holder().lessonPosition(), expected);
    }

    void speedAndResolution()
    {
        // The speed starts at 1.0 and goes round a ring of four, so the fifth change gives the
        // same value as the first.
        QList<double> speeds;
        for (int i = 0; i < 5; ++i) {
            holder().changeVideoSpeed();
            speeds << holder().videoSpeed();
        }
        QCOMPARE(speeds, (QList<double>{1.25, 1.5, 0.75, 1.0, 1.25}));
        QVERIFY(holder().isHD());
        QCOMPARE(holder().videoModeText(), QStringLiteral("高清"));
        holder().changeVideoMode();
        QCOMPARE(holder().videoModeText(), QStringLiteral("标清"));
        // The chosen resolution outlives a reset, unlike the lesson's own data.
        holder().resetData();
        QCOMPARE(holder().videoModeText(), QStringLiteral("标清"));
    }

    void contentKind_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("kind");
        QTest::newRow("video") << "video" << 0;
        QTest::newRow("activity") << "activity" << 1;
        QTest::newRow("exercise") << "exercise" << 2;
        QTest::newRow("exercise video") << "exerciseVideo" << 3;
        QTest::newRow("empty text keeps it") << "" << 2;
        QTest::newRow("unknown type keeps it") << "quiz" << 2;
    }
    void contentKind()
    {
        QFETCH(QString, type);
        QFETCH(int, kind);
        // Starting from kind 2 rather than 0 makes the rows that keep the kind differ from a fall
        // back to video.
        holder().changeContentKind("exercise");
        // The notification of the setup call is delivered before the spy exists, so the single one
        // counted below belongs to the tested call. It is sent even when the kind stays the same.
        world->settleNotifications();
        QSignalSpy changed(&holder(), &Provider::changed);
        holder().changeContentKind(type);
        QCOMPARE(holder().contentKind(), kind);
        QTRY_COMPARE(changed.count(), 1);
    }

    // Each showing starts its own six-second delay, and a later showing does not cancel an earlier
    // one. With showings at 0 s and 3 s the controls are still there at 5.999 s and go at 6 s.
    void controlsHideSixSecondsAfterEachShowing()
    {
        holder().updateControl(true);
        world->clock.advance(3s);
        holder().updateControl(true);
        world->clock.advance(2999ms);
        QVERIFY(holder().showControl());
        // The first showing's delay ends here; the second's is not what hides them.
        world->clock.advance(1ms);
        QVERIFY(!holder().showControl());
        // Shown to stay: only the delays already running can hide them.
        holder().updateControl(true, false);
        // The delay of the showing at 3 s is still running and ends at 9 s. The clock stands at 6
        // s here, so 2999 ms later the controls are still shown and one more millisecond hides
        // them.
        world->clock.advance(2999ms);
        QVERIFY(holder().showControl());
        world->clock.advance(1ms);
        QVERIFY(!holder().showControl());
        holder().updateControl(true, false);
        // Both delays have been used up by now, so nothing is left to hide controls that were
        // shown to stay.
        world->clock.advance(10s);
        QVERIFY(holder().showControl());
    }

    void catalogueFollowsTheItem()
    {
        QVERIFY(world->load());
        holder().videoAssociationCatalog(3);
        QCOMPARE(chaptersOpen(holder()), (QList<bool>{false, true}));
        QCOMPARE(selectedItems(holder()), QList<int>{3});

        world->settleNotifications();
        LessonCatalogModel &model = *holder().catalog();
        // Two chapter rows and six item rows. Rows are not removed when a chapter closes;
        // ShownRole tells which of them to show, so the closed first chapter keeps its heading
        // while its three items are hidden.
        QCOMPARE(model.rowCount(), 8);
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.data(model.index(row), LessonCatalogModel::ShownRole).toBool())
                shown << model.data(model.index(row), LessonCatalogModel::NameRole).toString();
        }
        // The item marked as an exercise is left out.
        QCOMPARE(shown, (QStringList{"一、新知", "二、练习", "课后小测", "强化练习"}));
    }

    // Chapters are told apart by their place, so a reply without chapter ids opens one at a time.
    void chapterTaps_data()
    {
        QTest::addColumn<bool>("withIds");
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<QList<bool>>("open");
        QTest::newRow("a closed chapter opens, the open one closes")
            << true << QList<int>{1} << QList<bool>{false, true};
        QTest::newRow("the open chapter closes") << true << QList<int>{0} << QList<bool>{false, false};
        QTest::newRow("opened again") << true << QList<int>{0, 0} << QList<bool>{true, false};
        QTest::newRow("without ids") << false << QList<int>{1} << QList<bool>{false, true};
        QTest::newRow("without ids, closed") << false << QList<int>{1, 1} << QList<bool>{false, false};
    }
    void chapterTaps()
    {
        QFETCH(bool, withIds);
        QFETCH(QList<int>, taps);
        QFETCH(QList<bool>, open);
        Json lesson = fixtureLesson();
        if (!withIds) {
            for (Json &chapter : lesson["list"])
                chapter.erase("id");
        }
        // The changed lesson has to be given to the service before the load asks for it.
        service.answer("lessonGet", lesson);
        QVERIFY(world->load());
        for (int chapter : taps)
            holder().changeCatalogExpand(chapter);
        QCOMPARE(chaptersOpen(holder()), open);
    }

    void catalogueTapMakesTheItemCurrent()
    {
        QVERIFY(world->load());
        // One tap has to move the current index, the content kind and the catalogue's selection
        // together, since the page reads all three.
        holder().changeCatalogSubItem(3);
        QCOMPARE(holder().currentIndex(), 3);
        QCOMPARE(holder().contentKind(), int(LessonNewProvider::ActivityContent));
        QCOMPARE(selectedItems(holder()), QList<int>{3});
    }

    // Whether the AI teacher may answer, reached in order and by a catalogue tap.
    void aiAvailability_data()
    {
        QTest::addColumn<bool>("tapped");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qint64>("id");
        // Both ways of reaching an item must give the same answer, so each of the five items gets
        // two rows with equal expectations.
        for (bool tapped : {false, true}) {
            const char *how = tapped ? "tapped" : "in order";
            QTest::addRow("text id, %s", how) << tapped << 0 << true << qint64(9001);
            QTest::addRow("number id, %s", how) << tapped << 1 << true << qint64(9002);
            QTest::addRow("empty id, %s", how) << tapped << 2 << false << qint64(0);
            QTest::addRow("no ai_enable, %s", how) << tapped << 3 << false << qint64(0);
            QTest::addRow("id not a number, %s", how) << tapped << 4 << false << qint64(0);
        }
    }
    void aiAvailability()
    {
        QFETCH(bool, tapped);
        QFETCH(int, index);
        QFETCH(bool, enabled);
        QFETCH(qint64, id);
        QVERIFY(world->load());
        // Sets the opposite of the expected answer, with an id that no row expects, and moves to
        // the other tab. A result that was merely left unchanged would therefore fail.
        holder().changeAI(!enabled, 5);
        holder().changeTab();
        if (tapped) {
            holder().changeCatalogSubItem(index);
        } else {
            // Changing the page alone is followed by a separate reset of the exercise and AI data,
            // whereas the catalogue tap needs just one call for the whole change.
            holder().changePage(index);
            holder().resetExerciseAndAi();
        }
        QCOMPARE(holder().aiEnable(), enabled);
        QCOMPARE(holder().questionId(), id);
        // Without the AI teacher the side panel shows the catalogue.
        QCOMPARE(holder().tabIndex(), enabled ? 1 : 0);
    }

    void explanationVideosOfTheCurrentExercise()
    {
        QVERIFY(world->load());
        holder().changePage(1);
        holder().resetExerciseAndAi();
        QCOMPARE(holder().exerciseVideoUrls(), (QStringList{"http://m/hd/e1.mp4", "http://m/hd/e2.mp4"}));
        // The second exercise's three videos replace the first one's two. If they were added to
        // the list, five would be found. The same reset fills the lists for both resolutions.
        holder().changePage(4);
        holder().resetExerciseAndAi();
        QCOMPARE(holder().exerciseVideoUrls(),
                 (QStringList{"http://m/hd/f1.mp4", "http://m/hd/f2.mp4", "http://m/hd/f3.mp4"}));
        QCOMPARE(holder().exerciseNoHDVideoUrls(),
                 (QStringList{"http://m/sd/f1.mp4", "http://m/sd/f2.mp4", "http://m/sd/f3.mp4"}));
    }

    // Marks on a question survive the reset, while an opened solution and a video marked as seen
    // go back to false. The arguments are item, question and then the status or the video, all
    // counted from 0 except the status, where 2 means wrong.
    void resettingAnExerciseKeepsTheMarks()
    {
        QVERIFY(world->load());
        holder().changePage(1);
        holder().markQuestion(1, 0, 2);
        holder().toggleSolution(1, 0);
        holder().markVideoSeen(1, 0, 1);
        holder().resetExerciseAndAi();
        const Json &q = holder().knowledgeItem(1)["data"][0];
        QCOMPARE(q["selectedError"], Json(true));
        QCOMPARE(q["selectedCorrect"], Json(false));
        QCOMPARE(q["selectedSolution"], Json(false));
        QCOMPARE(q["question_video"][1]["sVideoE"], Json(false));
    }

    // The stored list, the lesson left, and what is stored after.
    void saveStudyPosition_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("replaces the lesson's entry")
            << QVariant(QStringList{"3+20", "35+801"}) << QStringList{"3+20", "35+803"};
        QTest::newRow("appends after other lessons")
            << QVariant(QStringList{"3+20", "7+41"}) << QStringList{"3+20", "7+41", "35+803"};
        QTest::newRow("nothing stored") << QVariant() << QStringList{"35+803"};
        QTest::newRow("a stored value that is not a list") << QVariant(12) << QStringList{"35+803"};
        QTest::newRow("a malformed entry of the lesson is replaced")
            << QVariant(QStringList{"35+abc", "9+1"}) << QStringList{"35+803", "9+1"};
    }
    void saveStudyPosition()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, expected);
        // An invalid QVariant stores nothing, so that row relies on the key being absent when it
        // starts.
        if (stored.typeId() == QMetaType::QStringList)
            StorageService::sp().setStringList("42", stored.toStringList());
        else if (stored.isValid())
            StorageService::sp().setInt("42", stored.toInt());
        QVERIFY(world->load());
        // The stored value is written before this call, so the holder works from the row's list
        // when it saves.
        holder().readStudyPositions(42);
        holder().changePage(2);
        holder().saveStudyPosition(42, 35);
        // The key is the number 42 as text. The fallback list matches no row, so a missing entry
        // cannot pass for a stored one.
        QCOMPARE(StorageService::sp().getStringList("42").value_or(QStringList{"(none)"}), expected);
    }

    // The lesson's number is matched as a whole, so "350+805" does not count for 35, nor does 35
    // in the item's place. The first entry of the lesson decides: when its item cannot be read, as
    // in "35+abc", a later good entry is not used.
    void studyPositionItem_data()
    {
        QTest::addColumn<QStringList>("positions");
        QTest::addColumn<qint64>("item");
        QTest::newRow("the lesson's entry") << QStringList{"3+20", "35+805"} << qint64(805);
        QTest::newRow("the first entry counts") << QStringList{"35+801", "35+802"} << qint64(801);
        QTest::newRow("another lesson's only") << QStringList{"350+805", "3+35"} << qint64(-1);
        QTest::newRow("not an item id") << QStringList{"35+abc", "35+802"} << qint64(-1);
        QTest::newRow("no item at all") << QStringList{"35"} << qint64(-1);
        QTest::newRow("none") << QStringList{} << qint64(-1);
    }
    void studyPositionItem()
    {
        QFETCH(QStringList, positions);
        QFETCH(qint64, item);
        holder().setStudyPositions(positions);
        QCOMPARE(holder().studyPositionItemId(35).value_or(-1), item);
    }

    void aDemoLessonReads()
    {
        const Json lesson = DemoService::lesson(demo::homeLessonEquationsApplied, "http://127.0.0.1:1/media");
        QVERIFY(lesson.is_object());
        // The demo lesson goes through the same reading as a service reply, so it has to meet the
        // same demands on lists and durations. The chapters add up to 310 + 180 + 114 = 604 s.
        QVERIFY(holder().storeLesson(lesson));
        QCOMPARE(holder().itemCount(), 8);
        QList<double> chapters;
        for (const Json &chapter : holder().catalogList())
            chapters << chapter["duration"].get<double>();
        QCOMPARE(chapters, (QList<double>{310, 180, 114}));
        QCOMPARE(holder().totalDuration(), 604.0);
        QCOMPARE(holder().chapterItemCount(0), 3);
        QCOMPARE(holder().chapterItemCount(2), 2);
        // A number that belongs to no demo lesson gives JSON null, not an empty lesson.
        QVERIFY(DemoService::lesson(999999, "http://127.0.0.1:1/media").is_null());
    }

    // Mends.

    void aNewVisitStartsClean()
    {
        QVERIFY(world->load());
        // Index 5 and 30 s are both beyond what the next lesson can hold, as it has two items.
        holder().changePage(5);
        holder().updatePosition(30000);
        holder().changeTab();
        // Signed out from inside the lesson: the page never reset the holder. The next student
        // opens a shorter lesson.
        service.hold("lessonGet");
        holder().getLessonList(36, &world->context, {});
        // These checks come before the clock is advanced, so the old data must be cleared when the
        // visit starts and not when its reply arrives.
        QVERIFY(holder().isLoading());
        QCOMPARE(holder().itemCount(), 0);
        QCOMPARE(holder().currentIndex(), 0);
        QCOMPARE(holder().totalDuration(), 0.0);
        QCOMPARE(holder().lessonPosition(), 0.0);
        QCOMPARE(holder().tabIndex(), 0);
        world->clock.advance(500ms);
        // The call is held at the service, which lets the test choose when the new lesson arrives.
        QTRY_COMPARE(service.heldCount(), 1);
        service.release("lessonGet", shortLesson());
        QTRY_VERIFY(!holder().isLoading());
        QCOMPARE(holder().itemCount(), 2);
        QCOMPARE(holder().currentIndex(), 0);
        QCOMPARE(holder().totalDuration(), 90.0);
        holder().addVideoUrls();
        QCOMPARE(holder().videoUrls().size(), 2);
    }

    void aReplyIsTakenOnlyByTheVisitThatAsked()
    {
        // The handler keeps each exchange unanswered so that the test can reply later. QPointer
        // turns null if an exchange is destroyed in the meantime.
        QList<QPointer<FakeService::Exchange>> exchanges;
        service.handle("lessonGet",
                       [&exchanges](const Json &, FakeService::Exchange &x) { exchanges << &x; });
        int callbacks = 0;
        holder().getLessonList(35, &world->context, [&callbacks](const Json &) { ++callbacks; });
        world->clock.advance(500ms);
        QTRY_COMPARE(exchanges.size(), 1);
        // The page was left and the next lesson opened while the first one's call is out.
        holder().resetData();
        holder().getLessonList(36, &world->context, [&callbacks](const Json &) { ++callbacks; });
        world->clock.advance(500ms);
        QTest::qWait(50);
        // Still one exchange after the second visit's delay: calls of this name go out one at a
        // time, so the second waits for the first.
        QCOMPARE(exchanges.size(), 1);

        // This answers the visit that was left. Taking the exchange off the list also lets the
        // next size check see the second call as a new one.
        exchanges.takeFirst()->replyJson(FakeService::functionReply("lessonGet", fixtureLesson(), "tok"));
        // Not refused: the second visit's call goes out once the first has ended.
        QTRY_COMPARE(exchanges.size(), 1);
        QVERIFY(holder().isLoading());
        QCOMPARE(holder().itemCount(), 0);
        JCOMPARE(service.params("lessonGet").value(1), (Json{{"id", 36}}));
        exchanges.takeFirst()->replyJson(FakeService::functionReply("lessonGet", shortLesson(), "tok"));
        QTRY_VERIFY(!holder().isLoading());
        QCOMPARE(holder().itemCount(), 2);
        // Only the second visit's callback has run; the late reply neither filled the holder nor
        // reached the first callback.
        QCOMPARE(callbacks, 1);
    }

    void aFailedLoadIsReported_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<bool>("unreadable");
        // Wraps the data in a successful reply, so these rows fail while the lesson is read and
        // not because the service refused.
        auto ok = [](const Json &data) { return FakeService::functionReply("lessonGet", data, "tok"); };
        Json noKnowledges = fixtureLesson();
        noKnowledges["list"][1].erase("knowledges");
        Json textDuration = fixtureLesson();
        // A number written as text is not converted; it makes the whole lesson unreadable.
        textDuration["list"][0]["knowledges"][2]["duration"] = "200";
        Json chapterDuration = fixtureLesson();
        chapterDuration["list"][1].erase("duration");
        Json itemNotAMap = fixtureLesson();
        itemNotAMap["list"][0]["knowledges"][1] = "exercise";
        QTest::newRow("refused") << FakeService::functionError("lessonGet", 1001, "课程不存在", "tok")
                                 << false;
        QTest::newRow("no list") << ok(Json{{"lesson", 35}}) << true;
        QTest::newRow("a chapter without items") << ok(noKnowledges) << true;
        QTest::newRow("a duration that is not a number") << ok(textDuration) << true;
        QTest::newRow("a chapter without duration") << ok(chapterDuration) << true;
        QTest::newRow("an item that is not a map") << ok(itemNotAMap) << true;
    }
    void aFailedLoadIsReported()
    {
        QFETCH(Json, reply);
        QFETCH(bool, unreadable);
        // Made before the load so that it catches what is logged during it. The parse message
        // belongs to unreadable data only, and a refusal by the service must not produce it.
        MessageCapture messages;
        service.handle("lessonGet", [reply](const Json &, FakeService::Exchange &x) { x.replyJson(reply); });
        QVERIFY(world->loadAndFail());
        QVERIFY(!world->loaded);
        // After a failure isLoading stays true, so it does not tell a failed load from one still
        // running.
        QVERIFY(holder().isLoading());
        QVERIFY(!holder().isLoaded());
        QCOMPARE(holder().itemCount(), 0);
        QCOMPARE(messages.contains("数据解析异常: "), unreadable);
        // Nothing stored for a lesson that never showed.
        holder().saveStudyPosition(42, 35);
        QVERIFY(!StorageService::sp().contains("42"));
    }

    void anUnreadableLessonIsNotTakenInPart()
    {
        QVERIFY(world->load());
        Json bad = fixtureLesson();
        // The null sits in the second chapter, behind a first chapter that reads well. A reader
        // that stored as it went would already have changed the holder by then; instead the
        // earlier lesson stays complete.
        bad["list"][1]["knowledges"][0]["duration"] = Json();
        QString error;
        QVERIFY(!holder().storeLesson(bad, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(holder().itemCount(), 6);
        QCOMPARE(holder().totalDuration(), 470.0);
    }

    void marksAreReportedOneAfterAnother()
    {
        QVERIFY(world->load());
        // Held replies make the order visible: three marks are made, but only one call reaches the
        // service until it is answered.
        service.hold("QuestionAnswer");
        holder().markQuestion(1, 0, 1);
        holder().markQuestion(1, 1, 2);
        holder().markQuestion(1, 0, 1);
        QTRY_COMPARE(service.heldCount(), 1);
        for (int answered = 1; answered <= 3; ++answered) {
            // Each release lets exactly one more call out, so the count of calls rises in step
            // with the answers.
            QTRY_COMPARE(service.count("QuestionAnswer"), answered);
            QTRY_COMPARE(service.heldCount(), 1);
            service.release("QuestionAnswer", Json::object());
        }
        // The queue is shared by the whole program, so the test waits until it has drained.
        QTRY_COMPARE(SerialCalls::instance().pending("QuestionAnswer"), 0);
        const QList<Json> sent = service.params("QuestionAnswer");
        QCOMPARE(sent.size(), 3);
        JCOMPARE(sent[0],
                 Json::parse(R"({"lesson_id":35,"id":"7001","status":1,"qtype":"变式训练","answer":""})"));
        JCOMPARE(sent[1],
                 Json::parse(R"({"lesson_id":35,"id":"7002","status":2,"qtype":"变式训练","answer":""})"));
        // The third mark repeats the first and is sent again; equal reports are not merged.
        JCOMPARE(sent[2], sent[0]);
        const Json &questions = holder().knowledgeItem(1)["data"];
        // The marks are also kept in the lesson data, with status 1 as correct and 2 as wrong.
        QCOMPARE(questions[0]["selectedCorrect"], Json(true));
        QCOMPARE(questions[1]["selectedError"], Json(true));
    }
};

// A core application without a GUI is enough here, and it still provides the event loop that the
// QTRY checks and the fake service depend on.
QTEST_GUILESS_MAIN(TestLessonState)
#include "tst_lesson_state.moc"
