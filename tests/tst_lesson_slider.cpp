/*
 * Drives the state behind a lesson's progress slider as a finger or the player would, then reads
 * back its values and signals. A touch or drag first picks a target item and an offset, then makes
 * that item current in the holder and emits the offset as a seek. Playback travels the other way,
 * from the holder's item and position to the slider's value. Delays run on the world's clock,
 * which the tests advance by hand, and the lesson has to be in the holder before the slider is
 * started.
 */
#include "tests/support/lesson_fixture.h"
#include "video_progress_slider_state.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Chapters of 300 s and 200 s, with items of 100, 100, 100 and 120, 80 s; `fourthType` is the
// type of the fourth item.
Json partLesson(const char *fourthType = "video")
{
    // Each chapter's length is the sum of its items, so the items start at 0, 100, 200, 300 and
    // 420 s and the lesson ends at 500.
    Json lesson = Json::parse(R"({"list": [
      {"id": 1, "name": "第一章 三角形的边", "duration": 300, "knowledges": [
        {"id": 11, "name": "引入", "type": "video", "duration": 100, "data": {}},
        {"id": 12, "name": "知识精讲", "type": "video", "duration": 100, "data": {}},
        {"id": 13, "name": "典例剖析", "type": "video", "duration": 100, "data": {}}]},
      {"id": 2, "name": "第二章", "duration": 200, "knowledges": [
        {"id": 21, "name": "练习", "type": "video", "duration": 120, "data": {}},
        {"id": 22, "name": "小结", "type": "video", "duration": 80, "data": {}}]}]})");
    // The 120 s stay in the data whatever the type, so the time line itself has to shorten an
    // exercise.
    lesson["list"][1]["knowledges"][0]["type"] = fourthType;
    return lesson;
}

// Builds two chapters whose items split the chapter length evenly, so 300 s over 3 items gives 100
// s each. The second chapter is always 100 s long. Both chapters share one id and one name, so
// their titles can be counted but not told apart by text.
Json chapters(double firstDuration, int firstItems, int secondItems)
{
    Json lesson = Json::object();
    lesson["list"] = Json::array();
    for (auto [duration, items] : {std::pair{firstDuration, firstItems}, std::pair{100.0, secondItems}}) {
        Json chapter = {{"id", 1}, {"name", "章节"}, {"duration", duration}, {"knowledges", Json::array()}};
        for (int i = 0; i < items; ++i)
            chapter["knowledges"].push_back({{"id", i}, {"type", "video"}, {"duration", duration / items}});
        lesson["list"].push_back(chapter);
    }
    return lesson;
}

} // namespace

// The whole-lesson slider: the snap search, the touch and drag paths with their delays, and
// the chapter titles.
class TestLessonSlider : public QObject
{
    Q_OBJECT

    SignInService service;
    // Qt Test runs init and cleanup around each data row too, so the holder and the clock start
    // afresh for every row.
    std::unique_ptr<LessonWorld> world;

    LessonNewProvider &holder() { return world->holder(); }

    // Returns a started slider whose points can be read at once, with no notification to wait for.
    // The caller owns it, and as a local of the test it is destroyed before cleanup drops the
    // world.
    std::unique_ptr<VideoProgressSliderState> slider(const Json &lesson)
    {
        // QVERIFY leaves its function with a plain return, which does not compile where a value
        // must be returned, hence the lambda. A failure marks the test as failed, but the slider
        // is still built.
        [&] { QVERIFY(holder().storeLesson(lesson)); }();
        auto state = std::make_unique<VideoProgressSliderState>();
        state->start();
        return state;
    }

private Q_SLOTS:
    void init() { world = std::make_unique<LessonWorld>(service); }
    void cleanup() { world.reset(); }

    void pointsFollowTheLesson()
    {
        auto s = slider(partLesson());
        QCOMPARE(s->timePoints(), (std::vector<double>{0, 300, 500}));
        // 300 is in both lists because the second chapter starts with an item.
        QCOMPARE(s->coursePoints(), (std::vector<double>{0, 100, 200, 300, 420, 500}));
        QCOMPARE(s->totalTime(), 500.0);
    }

    // Snapping and ticking have different limits: 102 does both, while 104 snaps without a tick.
    // 298 snaps to the point at 300 but stays with item 2, which then plays from its start instead
    // of item 3. 97 is only 3 s before the next start, yet it keeps its offset of 97.
    void aTouchSnaps_data()
    {
        QTest::addColumn<double>("at");
        QTest::addColumn<int>("item");
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("magnet");
        QTest::addColumn<bool>("tick");
        QTest::newRow("298: the chapter's end, item 2 from its start") << 298.0 << 2 << 0.0 << true << true;
        QTest::newRow("250: nothing near") << 250.0 << 2 << 50.0 << false << false;
        QTest::newRow("102: just after an item start") << 102.0 << 1 << 0.0 << true << true;
        QTest::newRow("500: the lesson's end") << 500.0 << 4 << 0.0 << true << false;
        QTest::newRow("104: exactly 4 s after a start") << 104.0 << 1 << 0.0 << true << false;
        QTest::newRow("97: an item's end is not looked at") << 97.0 << 0 << 97.0 << false << false;
        QTest::newRow("0: the start") << 0.0 << 0 << 0.0 << true << false;
    }
    void aTouchSnaps()
    {
        QFETCH(double, at);
        QFETCH(int, item);
        QFETCH(double, offset);
        QFETCH(bool, magnet);
        QFETCH(bool, tick);
        auto s = slider(partLesson());
        QSignalSpy seeks(s.get(), &VideoProgressSliderState::seek);
        // The two halves of a touch are called one by one: the search sets the target and the
        // flags, and only the skip below moves the holder and emits the seek.
        s->_findNearestSnapPoint(at);
        QCOMPARE(s->isMagnet(), magnet);
        QCOMPARE(s->hapticTicks(), tick ? 1 : 0);
        QCOMPARE(s->isSnapping(), tick);
        QCOMPARE(s->carouselPage(), item);
        QCOMPARE(s->targetIndex(), item);
        QCOMPARE(s->targetOffset(), offset);
        s->_skipToSnapPoint();
        QCOMPARE(holder().currentIndex(), item);
        QCOMPARE(seeks.value(0).value(0).toDouble(), offset);
        // The snapping flag lasts for snapEmphasis on the world's clock. In rows without a tick it
        // was already false.
        world->clock.advance(VideoProgressSliderState::snapEmphasis);
        QVERIFY(!s->isSnapping());
    }

    void anExerciseStretchReportsNoOffset()
    {
        // The fourth item is an exercise: 30 s on the line (300 to 330).
        auto s = slider(partLesson("exercise"));
        QSignalSpy seeks(s.get(), &VideoProgressSliderState::seek);
        // The second chapter shrinks with its item to 200 - 120 + 30 = 110 s, so the fraction is
        // taken of 410 s, not 500. The touch falls 20 s into the exercise, but the seek carries 0.
        s->touchDown(320.0 / s->totalTime());
        world->clock.advance(100ms);
        QCOMPARE(holder().currentIndex(), 3);
        QCOMPARE(seeks.value(0).value(0).toDouble(), 0.0);
    }

    // The end of the drag reports at once, while the touch's own report waits 100 ms and so comes
    // second. Both carry 50, because 250 s is 50 s into the item that starts at 200.
    void aTapReportsTwice()
    {
        auto s = slider(partLesson());
        QSignalSpy seeks(s.get(), &VideoProgressSliderState::seek);
        s->touchDown(0.5);
        QCOMPARE(s->value(), 250.0); // the thumb stays where it was put
        s->changeStart();
        s->change(250);
        s->changeEnd(250);
        QCOMPARE(seeks.size(), 1);
        QVERIFY(holder().showControl());
        world->clock.advance(99ms);
        QCOMPARE(seeks.size(), 1);
        world->clock.advance(1ms);
        QCOMPARE(seeks.size(), 2);
        QCOMPARE(seeks[0][0].toDouble(), 50.0);
        QCOMPARE(seeks[1][0].toDouble(), 50.0);
        // This makes 500 ms since the tap, by which time the controls and the preview are hidden
        // again.
        world->clock.advance(400ms);
        QVERIFY(!holder().showControl());
        QVERIFY(!s->showPreview());
    }

    // The hold is measured from the snap point, not from the finger: 319.9 is 21.9 s past the
    // touch at 298 but only 19.9 s past the point at 300. Beyond 20 s the value, item and offset
    // follow the finger again.
    void aSnappedDragHoldsForTwentySeconds()
    {
        auto s = slider(partLesson());
        s->touchDown(298.0 / 500);
        QVERIFY(s->isMagnet());
        s->changeStart();
        s->change(298);
        QCOMPARE(s->sliderValue(), 298.0);
        QVERIFY(s->showPreview());
        s->change(319.9);
        QCOMPARE(s->sliderValue(), 298.0);
        QCOMPARE(s->targetIndex(), 2);
        s->change(320.1);
        QCOMPARE(s->sliderValue(), 320.1);
        QCOMPARE(s->targetIndex(), 3);
        QVERIFY(!s->isMagnet());
        QCOMPARE(s->targetOffset(), 320.1 - 300);
    }

    void aDragIsHeldWithinTheLesson()
    {
        auto s = slider(partLesson());
        QSignalSpy seeks(s.get(), &VideoProgressSliderState::seek);
        s->changeStart();
        s->change(10);
        s->change(900);
        QCOMPARE(s->value(), 500.0);
        s->change(-50);
        QCOMPARE(s->value(), 0.0);
        // A drag is relative to its first change. There 10 was matched with the shown value 0, so
        // 460 means 450, which is 30 s into the item that starts at 420. Running past both ends in
        // between does not shift this base.
        s->change(460);
        s->changeEnd(460);
        QCOMPARE(holder().currentIndex(), 4);
        QCOMPARE(seeks.value(0).value(0).toDouble(), 30.0);
    }

    void nothingIsReportedAfterTheSliderHasGone()
    {
        auto s = slider(partLesson());
        QSignalSpy dragging(s.get(), &VideoProgressSliderState::dragging);
        s->touchDown(0.5);
        s->changeStart();
        s->change(250);
        s->changeEnd(250);
        // The drag's end has already moved the holder to item 2. Going back to 0 makes a late
        // report visible, since it would move the holder again.
        holder().changePage(0);
        s.reset();
        // 600 ms outlasts both the touch's 100 ms and the 500 ms after which a tap's controls
        // hide.
        world->clock.advance(600ms);
        QCOMPARE(holder().currentIndex(), 0);
    }

    void aLessonOfNoLengthIsInert()
    {
        auto s = slider(Json::parse(R"({"list": [{"id": 1, "name": "空", "duration": 0, "knowledges": [
            {"id": 1, "type": "video", "duration": 0}, {"id": 2, "type": "video", "duration": 0}]}]})"));
        QSignalSpy seeks(s.get(), &VideoProgressSliderState::seek);
        // With a width set, the empty lists below come from the lesson's zero length and not from
        // a bar without room. The fraction must be 0 as well, not the result of 0 / 0.
        s->setBarWidth(1000);
        s->touchDown(0.5);
        s->changeStart();
        s->change(3);
        s->changeEnd(3);
        world->clock.advance(600ms);
        QCOMPARE(seeks.size(), 0);
        QVERIFY(s->chapterMarks().isEmpty());
        QVERIFY(s->itemMarks().isEmpty());
        QVERIFY(s->chapterTitles().isEmpty());
        QCOMPARE(s->fraction(), 0.0);
    }

    void followsPlayback()
    {
        auto s = slider(partLesson());
        holder().changePage(3);
        // Item 3 starts at 300 s and 12900 ms count as 12 whole seconds, hence 312.
        holder().updatePosition(12900);
        LessonWorld::settleNotifications();
        QCOMPARE(s->sliderValue(), 312.0);
        s->changeStart();
        s->change(100); // a drag starts from the value shown
        QCOMPARE(s->value(), 312.0);
        // Without the drag this position would show as 320.
        holder().updatePosition(20000);
        LessonWorld::settleNotifications();
        QCOMPARE(s->value(), 312.0); // and is not moved by playback
    }

    void titlesAreFitted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("room");
        QTest::addColumn<QString>("text");
        QTest::newRow("fits") << "abcdef" << 60.0 << "abcdef";
        QTest::newRow("cut") << "abcdef" << 55.0 << "ab...";
        QTest::newRow("not one character") << "abcdef" << 35.0 << "...";
        QTest::newRow("Chinese") << "第一章三角形" << 45.0 << "第...";
    }
    void titlesAreFitted()
    {
        QFETCH(QString, name);
        QFETCH(double, room);
        QFETCH(QString, text);
        // Ten units for each character keep the sums simple: with 55 units of room "ab..." takes
        // 50 and fits, while "abc..." would take 60. The dots stay even when no character fits
        // beside them.
        const auto width = [](const QString &t) { return 10.0 * double(t.size()); };
        QCOMPARE(VideoProgressSliderState::fitTitle(name, room, width), text);
    }

    // A chapter can be missing from the list, as in the 239 s row, or be listed with an empty
    // text, as when it has two items.
    void whichChaptersHaveTitles_data()
    {
        QTest::addColumn<double>("firstDuration");
        QTest::addColumn<int>("firstItems");
        QTest::addColumn<int>("secondItems");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("a first chapter of 239 s") << 239.0 << 3 << 3 << QStringList{"章节"};
        QTest::newRow("a first chapter of 240 s") << 240.0 << 3 << 3 << QStringList{"章节", "章节"};
        QTest::newRow("two items have no title") << 300.0 << 2 << 2 << QStringList{"", ""};
    }
    void whichChaptersHaveTitles()
    {
        QFETCH(double, firstDuration);
        QFETCH(int, firstItems);
        QFETCH(int, secondItems);
        QFETCH(QStringList, texts);
        auto s = slider(chapters(firstDuration, firstItems, secondItems));
        s->setBarWidth(1600);
        QStringList shown;
        for (const QVariant &title : s->chapterTitles())
            shown << title.toMap().value("text").toString();
        QCOMPARE(shown, texts);
    }

    void theCurrentChapterIsMarked()
    {
        auto s = slider(chapters(300, 3, 3));
        s->setBarWidth(1600);
        holder().changePage(1);
        holder().updatePosition(5000); // 105 s: inside the first chapter
        LessonWorld::settleNotifications();
        QVariantList titles = s->chapterTitles();
        QCOMPARE(titles[0].toMap().value("accent").toBool(), true);
        QCOMPARE(titles[0].toMap().value("bold").toBool(), false);
        QCOMPARE(titles[1].toMap().value("accent").toBool(), false);
        holder().changePage(2);
        // The position is still inside the first chapter, which ends at 300 s, but the mark has
        // already moved on to the second.
        holder().updatePosition(98000); // 298 s: near the second chapter's start
        LessonWorld::settleNotifications();
        titles = s->chapterTitles();
        QCOMPARE(titles[1].toMap().value("accent").toBool(), true);
        QCOMPARE(titles[1].toMap().value("bold").toBool(), true);
        QVERIFY(titles[1].toMap().value("x").toDouble() >= 20 * 1600.0 / 1920 - 1);
    }

    // Playback moves the slider every second; the titles (and the view's title items) change
    // only when the marked chapter does.
    void titlesAreToldOnlyWhenTheyChange()
    {
        auto s = slider(chapters(300, 3, 3));
        s->setBarWidth(1600);
        holder().changePage(1);
        holder().updatePosition(5000);
        LessonWorld::settleNotifications();
        // The spies are made after the first notifications have settled, so they count only what
        // follows.
        QSignalSpy told(s.get(), &VideoProgressSliderState::titlesChanged);
        QSignalSpy moved(s.get(), &VideoProgressSliderState::changed);
        for (qint64 at : {6000, 7000, 8000}) {
            holder().updatePosition(at);
            // Settling after every step lets each position be told on its own, which the count of
            // three relies on.
            LessonWorld::settleNotifications();
        }
        QCOMPARE(moved.count(), 3);
        QCOMPARE(told.count(), 0);
        holder().changePage(2);
        holder().updatePosition(98000);
        LessonWorld::settleNotifications();
        QCOMPARE(told.count(), 1);
        QCOMPARE(s->chapterTitles()[1].toMap().value("accent").toBool(), true);
    }
};

// The moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file needs
// its generated code compiled in the same unit.
QTEST_MAIN(TestLessonSlider)
#include "tst_lesson_slider.moc"
