// The Windows lesson page on libmpv itself, headless, over the sample clips served by the fake
// service: the video on screen has a fresh player from its start at every visit and no other
// item has one, the slider pauses while it is moved and answers a tap, an explanation player is
// the page's to release, and a failed load shows the error panel with its retry.
#include "pages/earlier/explanation_player_state.h"
#include "pages/earlier/lesson_windows_page_state.h"
#include "platform/media/media_player.h"
#include "platform/media/mpv_core.h"
#include "platform/screen_util.h"
#include "tests/support/earlier_player_fixture.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/view_fixture.h"

#include <QTest>

class TestEarlierWindows : public QObject, EarlierPlayerFixture
{
    Q_OBJECT

    std::unique_ptr<LessonWindowsPageState> page;

    void open()
    {
        page = std::make_unique<LessonWindowsPageState>();
        QVERIFY(openPage(*page));
    }
    static bool playingFromTheStart(MediaPlayer *player, double rate)
    {
        return player && player->isPlaying() && qFuzzyCompare(player->rate(), rate) &&
               player->position() > 0 && player->position() < 3000;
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
        QTRY_COMPARE(MpvCore::instances(), 0);
    }

    void everyVisitHasAFreshPlayerFromTheStart()
    {
        serve(Json::array(
            {video(1, "bench_720p25.mp4"), video(2, "lesson1_hd.mp4"), video(3, "bench_720p25.mp4")}));
        holder().changeVideoSpeed(); // 1.25
        open();
        QVERIFY(page->showLoading());
        QPointer<MediaPlayer> first = page->itemPlayer(0);
        QTRY_VERIFY_WITH_TIMEOUT(playingFromTheStart(first, 1.25), 10000);
        QTRY_VERIFY(!page->showLoading());
        // Loaded well ahead, and still nothing is opened for the next item.
        QTRY_VERIFY_WITH_TIMEOUT(first->buffered() >= first->duration() / 2, 10000);
        QCOMPARE(page->filledSlots(), 1);

        // Forward, back and by the catalogue: each time the item left lets its player go, and the
        // new one starts at the beginning.
        QList<QPointer<MediaPlayer>> seen{first};
        const auto steps = {std::function<void()>([this] { page->nextTapped(); }),
                            std::function<void()>([this] { page->previousTapped(); }),
                            std::function<void()>([this] {
                                holder().changeCatalogSubItem(2);
                                page->catalogChoice();
                            })};
        const QList<int> landing{1, 0, 2};
        int step = 0;
        for (const auto &move : steps) {
            QTRY_VERIFY_WITH_TIMEOUT(seen.last()->position() >= 300, 10000);
            move();
            QCOMPARE(page->currentIndex(), landing.at(step));
            QCOMPARE(page->filledSlots(), 1);
            deferredDeletes();
            QVERIFY(seen.last().isNull());
            MediaPlayer *now = page->itemPlayer(landing.at(step));
            QVERIFY(now);
            QTRY_VERIFY_WITH_TIMEOUT(playingFromTheStart(now, 1.25), 10000);
            seen.append(now);
            ++step;
        }
        QCOMPARE(mostPlayers, 1);
        // The last item: next looks as anywhere else and does nothing.
        QVERIFY(!page->nextDimmed());
        page->nextTapped();
        QCOMPARE(page->currentIndex(), 2);
    }

    void slider_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("value");
        QTest::newRow("no duration yet") << qint64(0) << qint64(0) << 1.0 << 0.0;
        QTest::newRow("no duration, a position") << qint64(0) << qint64(700) << 1.0 << 1.0;
        QTest::newRow("within") << qint64(4000) << qint64(1200) << 4000.0 << 1200.0;
        QTest::newRow("past the duration") << qint64(4000) << qint64(4100) << 4000.0 << 4000.0;
    }
    void slider()
    {
        QFETCH(qint64, duration);
        QFETCH(qint64, position);
        page = std::make_unique<LessonWindowsPageState>();
        page->_updateTotalDuration(duration);
        page->_updatePosition(position);
        QTEST(page->sliderMaximum(), "maximum");
        QTEST(page->sliderValue(), "value");
        QVERIFY(page->sliderTapSeeks());
        QVERIFY(!page->sliderTakesFocus());
    }

    void aTapOnTheTrackPausesSeeksAndPlays()
    {
        serve(Json::array({video(1, "bench_720p25.mp4")}));
        open();
        MediaPlayer *player = page->itemPlayer(0);
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying() && page->isPlaying(), 10000);
        // A tap is a drag's start, one change at the tapped point, and its end.
        page->sliderDragStarted();
        QTRY_VERIFY(!page->isPlaying());
        page->sliderMoved(8000);
        page->sliderDragEnded();
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying() && player->position() >= 8000, 10000);
        QVERIFY2(player->position() < 10000, qPrintable(QString::number(player->position())));
    }

    void theExplanationPlayerIsThePagesToRelease()
    {
        serve(Json::array({exercise(1), video(2, "lesson1_hd.mp4")}));
        open();
        auto view = openExplanation(*page, false);
        QPointer<MediaPlayer> player = view->player();
        QCOMPARE(page->explanationPlayer(), player.data());
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        // The view going leaves the player to the page.
        view.reset();
        deferredDeletes();
        QVERIFY(player && !player->isReleased());

        // Closing the page with it on screen releases it.
        page.reset();
        deferredDeletes();
        QVERIFY(player.isNull());
        QTRY_COMPARE(MpvCore::instances(), 0);
    }

    void theFrameShowsThisPagesOwnViews()
    {
        serve(Json::array({video(1, "bench_720p25.mp4"), exercise(2)}));
        ViewFixture view(R"(
import QtQuick
import Kalvo
import Kalvo.Core
Window {
    width: 1920
    height: 1080
    Component.onCompleted: ScreenScale.setScreenSize(width, height)
    LessonWindowsPage { anchors.fill: parent; lessonId: 35 }
}
)");
        QVERIFY(view.window);
        auto *state = view.root()->findChild<LessonWindowsPageState *>();
        QVERIFY(state);
        QTRY_VERIFY(world->clock.activeTimers() > 0);
        world->clock.advance(LessonProvider::loadDelay);
        QTRY_VERIFY(view.find(QStringLiteral("windowsItemPage_0")));
        QTRY_VERIFY(
            ViewFixture::findIn(view.find(QStringLiteral("windowsItemPage_0")), QStringLiteral("box")));
        QVERIFY(state->itemPlayer(0));
        // Not the frame's own video surface.
        QVERIFY(!view.find(QStringLiteral("videoNewItem")));
        // "继续学习" keeps its text size on any screen.
        QQuickItem *text = view.find(QStringLiteral("continueText"));
        QVERIFY(text);
        ScreenUtil::instance().setScreenSize(1280, 720);
        QCOMPARE(text->property("font").value<QFont>().pixelSize(), 18);
        ScreenUtil::instance().setScreenSize(1920, 1080);
    }

    void aFailedLoadShowsTheErrorPanelAndRetries()
    {
        service.refuse(QStringLiteral("lessonGet"), 5001, "课程暂不可用");
        page = std::make_unique<LessonWindowsPageState>();
        page->setLessonId(35);
        page->start();
        QCoreApplication::processEvents();
        world->clock.advance(LessonProvider::loadDelay);
        QTRY_VERIFY(page->showsNetError());
        QCOMPARE(page->slotCount(), 0);

        serve(Json::array({video(1, "lesson1_hd.mp4")}));
        page->retry();
        world->clock.advance(LessonProvider::loadDelay);
        QTRY_VERIFY(page->itemPlayer(0));
        QVERIFY(!page->showsNetError());
        QTRY_VERIFY_WITH_TIMEOUT(page->isPlaying(), 10000);
    }
};

KALVO_QUICK_TEST_MAIN(TestEarlierWindows)
#include "tst_earlier_windows.moc"
