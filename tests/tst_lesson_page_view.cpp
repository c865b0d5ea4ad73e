#include "lesson_page_new_state.h"
#include "platform/screen_util.h"
#include "routes/navigator.h"
#include "tests/support/lesson_page_fixture.h"
#include "tests/support/view_fixture.h"
#include "video_progress_slider_state.h"

#include <QRegularExpression>
#include <QTest>
#include <QtQuickTest/quicktest.h>

// The lesson page as drawn: loading with a way back, the error panel, the content by the
// current item, the control row's controls, and the slider under a real pointer.
class TestLessonPageView : public QObject
{
    Q_OBJECT

    SignInService service;
    std::unique_ptr<PageWorld> world;
    std::unique_ptr<ViewFixture> view;

    LessonNewProvider &holder() { return world->holder(); }
    LessonPageNewState *page() const { return view->root()->findChild<LessonPageNewState *>(); }

    void show()
    {
        view = std::make_unique<ViewFixture>(R"(
            import QtQuick
            import Kalvo
            Window {
                width: 1280; height: 720
                LessonPageNew { anchors.fill: parent; lessonId: 35 }
            })");
        QVERIFY(view->window);
        QVERIFY(page());
    }
    bool visible(const char *name) const
    {
        QQuickItem *item = view->find(QString::fromLatin1(name));
        return item && item->isVisible();
    }
    void loaded()
    {
        world->clock.advance(LessonNewProvider::loadDelay);
        QTRY_VERIFY(!holder().isLoading());
        LessonWorld::settleNotifications();
    }

private Q_SLOTS:
    void init()
    {
        // A view that warns in normal use is broken.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml:\\d+")));
        world = std::make_unique<PageWorld>(service);
        ScreenUtil::instance().setScreenSize(1280, 720);
    }
    void cleanup()
    {
        view.reset();
        world.reset();
    }

    void loadingKeepsAWayBack()
    {
        Navigator &nav = Navigator::instance();
        QVERIFY(nav.pushNamed(QStringLiteral("index")));
        QVERIFY(nav.pushNamed(QStringLiteral("lessonPageNew"),
                              Json::parse(R"({"lessonId":35,"lesson_name":"一","subject":"数学"})")));
        show();
        QVERIFY(visible("spinner"));
        QVERIFY(visible("backControl"));
        QVERIFY(!visible("sidePanel"));
        view->tap(view->find("backControl"));
        QCOMPARE(stackNames(), QStringList{"index"});
    }

    void aFailedLoadShowsTheErrorPanel()
    {
        service.refuse(QStringLiteral("lessonGet"), 1002, "繁忙");
        show();
        world->clock.advance(LessonNewProvider::loadDelay);
        QTRY_VERIFY(visible("loadError"));
        QVERIFY(!visible("spinner"));
        QVERIFY(visible("backControl"));
    }

    void theContentFollowsTheItem()
    {
        show();
        loaded();
        QVERIFY(visible("sidePanel"));
        QVERIFY(visible("videoContent"));
        QVERIFY(visible("playControl"));
        QVERIFY(visible("speedControl"));
        QVERIFY(visible("handsUp"));
        QVERIFY(view->find("bar"));
        QVERIFY(visible("logo"));
        // The chapter titles stand under the track.
        QQuickItem *title = view->find("chapterTitle");
        QQuickItem *track = view->find("track");
        QVERIFY(title && track);
        QVERIFY(QQuickTest::qWaitForPolish(view->window));
        QCOMPARE_GT(title->mapToScene(QPointF(0, 0)).y(), track->mapToScene(QPointF(0, track->height())).y());

        page()->nextTapped(); // an exercise: no play, time, speed or resolution
        QTRY_VERIFY(!view->find("videoContent") || !view->find("bar"));
        QVERIFY(!visible("playControl"));
        QVERIFY(!visible("speedControl"));
        QVERIFY(visible("nextControl"));
        QVERIFY(!visible("continueButton"));

        page()->nextTapped();
        page()->nextTapped(); // the quiz
        QTRY_VERIFY(view->find("quizContent"));
        page()->quizFinished();
        QTRY_VERIFY(visible("continueButton"));
        QVERIFY(QQuickTest::qWaitForPolish(view->window)); // the row places the button at its polish
        // A fixed place under the content: right of it half the screen less the side panel and
        // 150, then the previous control's own 20.
        QQuickItem *button = view->find("continueButton");
        QQuickItem *previous = view->find("previousControl");
        const qreal gap =
            previous->mapToScene(QPointF(0, 0)).x() - button->mapToScene(QPointF(button->width(), 0)).x();
        QVERIFY2(qAbs(gap - (1280 / 2.0 - (348 + 150 - 20) * 1280 / 1920.0)) < 1, QByteArray::number(gap));
        view->tap(view->find("continueButton"));
        QTRY_COMPARE(holder().currentIndex(), 4);
    }

    void aTapOnTheBarJumps()
    {
        show();
        loaded();
        QQuickItem *area = nullptr;
        QTRY_VERIFY((area = view->find("barArea")));
        // 87.5 % of the lesson's 470 s is inside item 5, far from its start.
        view->tap(area, QPointF(area->width() * 0.875, area->height() / 2));
        world->clock.advance(100ms);
        QTRY_COMPARE(holder().currentIndex(), 5);
        QTRY_VERIFY(world->player->log.contains(QStringLiteral("jump 5")));
    }
};

QTEST_MAIN(TestLessonPageView)
#include "tst_lesson_page_view.moc"
