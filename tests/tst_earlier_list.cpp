// The playlist lesson page on libmpv itself, headless, over the sample clips served by the
// fake service: the pool of players follows the item on screen, only the shown player plays and
// the page's controls, speed, end and chat pause act on it, a return within two items plays on
// where it stopped, and closing the page leaves no player behind.
#include "pages/earlier/explanation_player_state.h"
#include "pages/earlier/lesson_list_page_new_state.h"
#include "pages/earlier/player_pool.h"
#include "platform/media/media_player.h"
#include "platform/media/mpv_core.h"
#include "platform/screen_util.h"
#include "tests/support/earlier_player_fixture.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/view_fixture.h"

#include <QTest>

class TestEarlierList : public QObject, EarlierPlayerFixture
{
    Q_OBJECT

    std::unique_ptr<LessonListPageNewState> page;
    int mostInstances = 0;

    void serve(const QString &kinds) { EarlierPlayerFixture::serve(items(kinds)); }
    void open()
    {
        page = std::make_unique<LessonListPageNewState>();
        QVERIFY(openPage(*page));
        noteInstances();
    }
    void noteInstances()
    {
        deferredDeletes();
        MpvCore::waitForWorkers();
        mostInstances = qMax(mostInstances, MpvCore::instances());
    }
    QList<int> pooled() const
    {
        QList<int> list = page->pool()->indexes();
        std::sort(list.begin(), list.end());
        return list;
    }
    MediaPlayer *shown() const { return page->itemPlayer(page->currentIndex()); }
    // The shown player plays at `rate` and every other pooled one is paused.
    bool onlyShownPlays(double rate) const
    {
        if (!shown() || !shown()->isPlaying() || !qFuzzyCompare(shown()->rate(), rate))
            return false;
        for (int index : page->pool()->indexes()) {
            if (index != page->currentIndex() && page->pool()->player(index)->isPlaying())
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = setUpPlayers(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init()
    {
        setUpWorld();
        mostInstances = 0;
    }
    void cleanup()
    {
        page.reset();
        tearDownWorld();
        QTRY_COMPARE(MpvCore::instances(), 0);
    }

    void thePoolFollowsTheItemOnScreen_data()
    {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QList<int>>("arrival");
        QTest::newRow("eight videos") << "VVVVVVVV" << QList<int>{0, 1, 2};
        QTest::newRow("videos around an exercise and a quiz") << "VEVAV" << QList<int>{0, 2};
        QTest::newRow("no videos") << "EAE" << QList<int>{};
    }
    void thePoolFollowsTheItemOnScreen()
    {
        QFETCH(QString, kinds);
        serve(kinds);
        holder().changeVideoSpeed(); // 1.25
        open();
        QTEST(pooled(), "arrival");
        // The shared player's playlist holds the lesson's videos; nothing starts it.
        QCOMPARE(page->playlistItemIndexes().size(), kinds.count(u'V'));
        if (kinds.startsWith(u'V'))
            QTRY_VERIFY_WITH_TIMEOUT(onlyShownPlays(1.25), 10000);

        // Step by step to the end: the window moves with the item, players off screen are
        // paused, and no more than five pooled players, the shared one and an explanation live.
        for (int to = 1; to < kinds.size(); ++to) {
            page->nextTapped();
            QCOMPARE(page->currentIndex(), to);
            QList<int> window;
            for (int i = qMax(0, to - 2); i <= qMin(int(kinds.size()) - 1, to + 2); ++i) {
                if (kinds.at(i) == u'V')
                    window.append(i);
            }
            QCOMPARE(pooled(), window);
            if (kinds.at(to) == u'V')
                QTRY_VERIFY_WITH_TIMEOUT(onlyShownPlays(1.25), 10000);
            noteInstances();
        }
        QVERIFY2(mostInstances <= 5 + 1 + 1, qPrintable(QString::number(mostInstances)));
        QVERIFY(!page->sharedPlayer()->isPlaying());
        page.reset();
        deferredDeletes();
        QTRY_COMPARE(MpvCore::instances(), 0);
    }

    void aReturnWithinTwoPlaysOnWhereItStopped()
    {
        serve(QStringLiteral("VVVVVVVV"));
        open();
        page->nextTapped();
        page->nextTapped();
        page->nextTapped(); // 3: items 1 to 5 pooled
        QCOMPARE(pooled(), QList<int>({1, 2, 3, 4, 5}));
        QPointer<MediaPlayer> third = shown();
        QTRY_VERIFY_WITH_TIMEOUT(third->position() >= 1500, 10000);

        // 3 to 4 adds 6 and lets 1 go; the player of 3 waits where it was.
        QPointer<MediaPlayer> first = page->itemPlayer(1);
        page->nextTapped();
        QCOMPARE(pooled(), QList<int>({2, 3, 4, 5, 6}));
        deferredDeletes();
        QVERIFY(first.isNull());
        QTRY_VERIFY(!third->isPlaying());
        const qint64 stoppedAt = third->position();
        QTRY_VERIFY_WITH_TIMEOUT(onlyShownPlays(1.0), 10000);

        page->previousTapped();
        QCOMPARE(shown(), third.data());
        QTRY_VERIFY_WITH_TIMEOUT(onlyShownPlays(1.0), 10000);
        QVERIFY(third->position() >= stoppedAt);
        // The page's time follows it at once.
        QCOMPARE(page->duration(), third->duration());

        // Further away a new player starts from the beginning.
        holder().changeCatalogSubItem(0);
        page->catalogChoice();
        QCOMPARE(page->currentIndex(), 0);
        QCOMPARE(pooled(), QList<int>({0, 1, 2}));
        QTRY_VERIFY_WITH_TIMEOUT(onlyShownPlays(1.0), 10000);
        QVERIFY(shown()->position() < 3000);
    }

    void thePagesControlsActOnTheShownPlayer()
    {
        serve(QStringLiteral("VVV"));
        open();
        QTRY_VERIFY_WITH_TIMEOUT(onlyShownPlays(1.0) && page->isPlaying(), 10000);
        MediaPlayer *player = shown();

        // Paused with the page's icon, it stays paused whatever the page redraws.
        page->playTapped();
        QTRY_VERIFY(!player->isPlaying() && !page->isPlaying());
        holder().changeTab();
        holder().changeTab();
        EarlierWorld::settleNotifications();
        QTest::qWait(300);
        QVERIFY(!player->isPlaying());

        // The speed is the one heard.
        page->playTapped();
        page->speedTapped(); // 1.25
        QTRY_VERIFY(onlyShownPlays(1.25));
        QCOMPARE(page->speedText(), QStringLiteral("1.25x"));

        // The time and slider are this player's.
        QTRY_VERIFY(page->duration() == player->duration() && page->position() > 0);
        page->sliderDragStarted();
        page->sliderMoved(9000);
        page->sliderDragEnded();
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 9000 && player->isPlaying(), 10000);

        // The chat's input taking the focus pauses it.
        holder().setInputFocus(true);
        QTRY_VERIFY(!player->isPlaying());
    }

    void theEndOfAVideoMovesOn()
    {
        EarlierPlayerFixture::serve(Json::array({video(1, "lesson1_hd.mp4"), video(2, "lesson2_hd.mp4")}));
        open();
        MediaPlayer *first = shown();
        QTRY_COMPARE_WITH_TIMEOUT(page->currentIndex(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(onlyShownPlays(1.0), 10000);
        QVERIFY(first && !first->isPlaying());
        // At the last item the end changes nothing.
        QTRY_VERIFY_WITH_TIMEOUT(shown()->isCompleted(), 10000);
        QCOMPARE(page->currentIndex(), 1);
    }

    void closingWithAnExplanationLeavesNoPlayer()
    {
        serve(QStringLiteral("EVV"));
        open();
        QCOMPARE(pooled(), QList<int>({1, 2}));
        auto explanation = openExplanation(*page);
        QPointer<MediaPlayer> explained = explanation->player();
        QTRY_VERIFY_WITH_TIMEOUT(explained->isPlaying(), 10000);
        // The page's controls drive the explanation; the pooled players wait.
        QCOMPARE(page->shownController(), explained.data());
        QVERIFY(!page->pool()->player(1)->isPlaying());
        noteInstances();
        QVERIFY(mostInstances <= 2 + 1 + 1);

        page.reset();
        deferredDeletes();
        QVERIFY(explained.isNull() || explained->isReleased());
        QTRY_COMPARE(MpvCore::instances(), 0);
    }

    void theFrameShowsThisPagesOwnViews()
    {
        serve(QStringLiteral("VE"));
        ViewFixture view(R"(
import QtQuick
import Kalvo
import Kalvo.Core
Window {
    width: 1920
    height: 1080
    Component.onCompleted: ScreenScale.setScreenSize(width, height)
    LessonListPageNew { anchors.fill: parent; lessonId: 35 }
}
)");
        QVERIFY(view.window);
        auto *state = view.root()->findChild<LessonListPageNewState *>();
        QVERIFY(state);
        QTRY_VERIFY(world->clock.activeTimers() > 0);
        // Each page built says what it shows.
        QTest::ignoreMessage(QtDebugMsg, "itemList.length==2");
        QTest::ignoreMessage(QtDebugMsg, "index==0");
        QTest::ignoreMessage(QtDebugMsg, "currentIndex==0");
        world->clock.advance(LessonProvider::loadDelay);
        QTRY_VERIFY(view.find(QStringLiteral("poolItemPage_0")));
        QTRY_VERIFY(
            ViewFixture::findIn(view.find(QStringLiteral("poolItemPage_0")), QStringLiteral("controls")));
        QVERIFY(state->itemPlayer(0));
        // Not the frame's own video surface.
        QVERIFY(!view.find(QStringLiteral("videoNewItem")));

        // An exercise page says so once more.
        QTest::ignoreMessage(QtDebugMsg, "exercise index==1");
        state->nextTapped();
        QTRY_VERIFY(view.find(QStringLiteral("poolItemPage_1")));
        QTRY_COMPARE(state->currentIndex(), 1);

        // "继续学习" scales its text with the screen.
        QQuickItem *text = view.find(QStringLiteral("continueText"));
        QVERIFY(text);
        QCOMPARE(text->property("font").value<QFont>().pixelSize(), 18);
        ScreenUtil::instance().setScreenSize(1280, 720);
        QCOMPARE(text->property("font").value<QFont>().pixelSize(), 12);
        ScreenUtil::instance().setScreenSize(1920, 1080);
    }

    void aFailedLoadShowsTheErrorPanelAndRetries()
    {
        service.refuse(QStringLiteral("lessonGet"), 5001, "课程暂不可用");
        page = std::make_unique<LessonListPageNewState>();
        page->setLessonId(35);
        page->start();
        QCoreApplication::processEvents();
        world->clock.advance(LessonProvider::loadDelay);
        QTRY_VERIFY(page->showsNetError());
        QCOMPARE(page->pool()->size(), 0);

        serve(QStringLiteral("VV"));
        page->retry();
        world->clock.advance(LessonProvider::loadDelay);
        QTRY_COMPARE(page->pool()->size(), 2);
        QVERIFY(!page->showsNetError());
        QTRY_VERIFY_WITH_TIMEOUT(onlyShownPlays(1.0), 10000);
    }
};

KALVO_QUICK_TEST_MAIN(TestEarlierList)
#include "tst_earlier_list.moc"
