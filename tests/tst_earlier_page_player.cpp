// The earlier lesson page with per-item players on libmpv itself, headless, over the sample
// clips served by the fake service: the videos run into each other with the next one opened
// ahead, a step back or a catalogue jump starts over, an explanation rewinds and pauses at its
// end, and closing the page leaves no player behind.
#include "pages/earlier/explanation_player_state.h"
#include "pages/earlier/lesson_new_page_state.h"
#include "platform/media/media_player.h"
#include "tests/support/earlier_player_fixture.h"

#include <QTest>

class TestEarlierPagePlayer : public QObject, EarlierPlayerFixture
{
    Q_OBJECT

    std::unique_ptr<LessonNewPageState> page;

    void open()
    {
        page = std::make_unique<LessonNewPageState>();
        QVERIFY(openPage(*page));
    }
    static bool settledAt(MediaPlayer *player, double rate)
    {
        return player && player->isPlaying() && qFuzzyCompare(player->rate(), rate);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = setUpPlayers(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init() { setUpWorld(); }
    void cleanup()
    {
        page.reset();
        tearDownWorld();
    }

    void videosRunIntoEachOtherWithTheNextOpenedAhead()
    {
        serve(Json::array(
            {video(1, "lesson1_hd.mp4"), video(2, "lesson2_hd.mp4"), video(3, "lesson3_hd.mp4")}));
        holder().changeVideoSpeed(); // 1.25
        open();
        QPointer<MediaPlayer> first = page->itemPlayer(0);
        QTRY_VERIFY_WITH_TIMEOUT(settledAt(first, 1.25), 10000);
        QVERIFY(page->isPlaying());

        // The second opens, paused, once the first has been loaded past half of its length.
        QTRY_VERIFY_WITH_TIMEOUT(page->itemPlayer(1), 10000);
        QVERIFY(LessonNewPageState::preloadDue(first->buffered(), page->duration()));
        QPointer<MediaPlayer> second = page->itemPlayer(1);
        QTRY_VERIFY_WITH_TIMEOUT(page->preloadedDurations().contains(1), 10000);
        QVERIFY(!second->isPlaying());
        QVERIFY(page->isPlaying());
        QVERIFY(!page->itemPlayer(2));

        // The end of the first moves on: the second plays at the speed, the slider's maximum is
        // its recorded duration, and the third opens ahead.
        QTRY_COMPARE_WITH_TIMEOUT(page->currentIndex(), 1, 10000);
        deferredDeletes();
        QVERIFY(first.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(settledAt(second, 1.25), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(page->itemPlayer(2), 10000);
        QCOMPARE(page->duration(), page->preloadedDurations().value(1));
        QVERIFY(page->duration() > 3500);
        QVERIFY(mostPlayers <= 2);

        // A step back starts the first over and lets the one opened ahead go.
        QPointer<MediaPlayer> third = page->itemPlayer(2);
        page->previousTapped();
        QCOMPARE(page->currentIndex(), 0);
        QVERIFY(!page->itemPlayer(1) && !page->itemPlayer(2));
        deferredDeletes();
        QVERIFY(second.isNull() && third.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(settledAt(page->itemPlayer(0), 1.25), 10000);
        QVERIFY(page->itemPlayer(0)->position() < 2000);

        // A catalogue jump opens its item afresh.
        holder().changeCatalogSubItem(2);
        page->catalogChoice();
        QCOMPARE(page->currentIndex(), 2);
        QVERIFY(!page->itemPlayer(0) && !page->itemPlayer(1));
        QTRY_VERIFY_WITH_TIMEOUT(settledAt(page->itemPlayer(2), 1.25), 10000);
        QVERIFY(mostPlayers <= 2);

        // The chat's input taking the focus pauses it.
        holder().setInputFocus(true);
        QTRY_VERIFY_WITH_TIMEOUT(!page->itemPlayer(2)->isPlaying(), 10000);
    }

    void nothingOpensAheadOfAnExercise()
    {
        serve(Json::array({video(1, "lesson1_hd.mp4"), exercise(2)}));
        open();
        MediaPlayer *first = page->itemPlayer(0);
        QTRY_VERIFY_WITH_TIMEOUT(first->duration() > 0 && first->buffered() >= first->duration() * 9 / 10,
                                 10000);
        QCOMPARE(page->filledSlots(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(page->currentIndex(), 1, 10000);
        QCOMPARE(page->filledSlots(), 0);
    }

    void anExplanationRewindsAndPausesAtItsEnd()
    {
        serve(Json::array({exercise(1), video(2, "lesson1_hd.mp4")}));
        holder().changeVideoSpeed(); // 1.25
        open();
        auto explanation = openExplanation(*page);
        QPointer<MediaPlayer> player = explanation->player();
        QCOMPARE(page->explanationPlayer(), player.data());
        QVERIFY(page->explanationOpen());
        QTRY_VERIFY_WITH_TIMEOUT(settledAt(player, 1.25), 10000);

        // At its end it is rewound and plays, to be paused half a second later.
        QTRY_VERIFY_WITH_TIMEOUT(page->position() > 2500, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() < 1000 && player->isPlaying(), 10000);
        world->clock.advance(EarlierPageState::explanationPauseDelay);
        QTRY_VERIFY(!player->isPlaying());
        QCOMPARE(page->currentIndex(), 0);

        // Played to its end again, but the page changes within the half second: nothing pauses.
        player->seek(3500);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(player->position() < 1000 && player->isPlaying(), 10000);
        page->nextTapped();
        QCOMPARE(page->currentIndex(), 1);
        QVERIFY(!page->explanationPlayer());
        QVERIFY(player.isNull() || player->isReleased());
        world->clock.advance(EarlierPageState::explanationPauseDelay);
    }

    void closingLeavesNoPlayerBehind()
    {
        serve(Json::array({exercise(1), video(2, "lesson1_hd.mp4"), video(3, "lesson2_hd.mp4")}));
        // Closed with an explanation open.
        open();
        auto explanation = openExplanation(*page);
        QPointer<MediaPlayer> explained = explanation->player();
        QTRY_VERIFY_WITH_TIMEOUT(explained->isPlaying(), 10000);
        page.reset();
        explanation.reset();
        deferredDeletes();
        QVERIFY(explained.isNull());

        // Closed while a video plays with the next one opened ahead.
        open();
        page->nextTapped();
        QPointer<MediaPlayer> item = page->itemPlayer(1);
        QTRY_VERIFY_WITH_TIMEOUT(item && item->isPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(page->itemPlayer(2), 10000);
        QPointer<MediaPlayer> ahead = page->itemPlayer(2);
        page.reset();
        deferredDeletes();
        QVERIFY(item.isNull());
        QVERIFY(ahead.isNull());
    }
};

QTEST_GUILESS_MAIN(TestEarlierPagePlayer)
#include "tst_earlier_page_player.moc"
