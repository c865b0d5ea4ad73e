/*
 * Plays short clips through a real lesson page and its MediaPlayer, then checks where the player
 * and the lesson holder both stand. Each test gets a new media server and lesson world; open()
 * then queues a lesson whose clips lead to that server, starts the page, steps the world's clock
 * past the load delay and waits for the three-entry playlist. Playback itself runs in real time,
 * so the checks after that poll with generous time limits.
 */
#include "lesson_page_new_state.h"
#include "platform/media/media_player.h"
#include "tests/support/lesson_fixture.h"
#include "tests/support/player_media.h"

#include <QTest>

// The lesson page on libmpv itself, headless, over the sample clips served by the fake
// service: the end of a video reaches the next slot once, and a seek given with a jump lands.
class TestLessonPagePlayer : public QObject
{
    Q_OBJECT

    SignInService service;
    std::unique_ptr<MediaServer> media;
    std::unique_ptr<LessonWorld> world;
    std::unique_ptr<LessonPageNewState> page;

    LessonNewProvider &holder() { return world->holder(); }

    // Three videos of 4 s in one chapter.
    Json clips() const
    {
        const std::string site = json::str(media->url(QString()));
        Json lesson = Json::parse(R"({"list": [{"id": 1, "name": "一", "duration": 12, "knowledges": []}]})");
        int id = 1;
        for (const char *clip : {"lesson1.mp4", "lesson2.mp4", "lesson3.mp4"}) {
            lesson["list"][0]["knowledges"].push_back(
                {{"id", id},
                 {"name", "引入"},
                 {"type", "video"},
                 {"duration", 4},
                 {"data", {{"site", site}, {"site_hd", site}, {"src", clip}}}});
            ++id;
        }
        return lesson;
    }
    MediaPlayer *player() const { return page->mediaPlayer(); }
    void open()
    {
        service.answer(QStringLiteral("lessonGet"), clips());
        page = std::make_unique<LessonPageNewState>();
        page->setLessonId(35);
        page->start();
        world->clock.advance(LessonNewProvider::loadDelay);
        QTRY_VERIFY(player() && player()->playlist().size() == 3);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so a machine without what the media server
        // needs reports a skip and no failures.
        if (const QString why = MediaServer::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        MediaPlayer::setDefaultSettings({false, false, false});
    }
    void init()
    {
        media = std::make_unique<MediaServer>();
        world = std::make_unique<LessonWorld>(service);
    }
    void cleanup()
    {
        // The page goes first, while the world it was loaded from and the server its clips come
        // from still exist.
        page.reset();
        world.reset();
        media.reset();
    }

    void theEndOfAVideoReachesTheNextSlotOnce()
    {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(holder().currentIndex(), 1, 10000);
        QTRY_COMPARE(player()->currentIndex(), 1);
        QTRY_VERIFY(player()->isPlaying());
        // The playlist's own move after the end does not follow the page's jump.
        QTest::qWait(1000);
        // One second is well short of the second clip's 4 s, so a move seen here could not come
        // from that clip's own end.
        QCOMPARE(player()->currentIndex(), 1);
        QCOMPARE(holder().currentIndex(), 1);
    }

    void aSeekWithAJumpLands()
    {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying(), 10000);
        holder().changePage(2);
        page->seekTo(2.0);
        QTRY_COMPARE(player()->currentIndex(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(player()->position() >= 1500, 10000);
        // seekTo takes seconds and position() gives milliseconds: 2.0 must land near 2000, with
        // 500 allowed either way.
        QVERIFY2(player()->position() <= 2500, qPrintable(QString::number(player()->position())));
    }
};

QTEST_GUILESS_MAIN(TestLessonPagePlayer)
#include "tst_lesson_page_player.moc"
