// The earlier lesson page as drawn at 1920 x 1080 over the holder and the fake service: the page
// view makes the content of the page in view only (a countdown of a page not yet shown does not
// run), moves to the next page through the action row, and jumps at a catalogue choice.
#include "pages/earlier/lesson_new_page_state.h"
#include "tests/support/lesson_provider_fixture.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/view_fixture.h"

#include <QQuickItem>

namespace {

const QByteArray pageQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Window {
    width: 1920
    height: 1080
    Component.onCompleted: ScreenScale.setScreenSize(width, height)
    LessonNewPage {
        objectName: "page"
        anchors.fill: parent
        lessonId: 35
    }
}
)";

// Two exercises and a quiz: pages without players.
Json withoutVideos()
{
    Json lesson = earlierLesson();
    Json exercise = lesson["list"][0]["knowledges"][1];
    Json second = exercise;
    second["id"] = 803;
    lesson["list"][0]["knowledges"] = Json::array({exercise, second});
    lesson["list"][1]["knowledges"] = Json::array({lesson["list"][1]["knowledges"][0]});
    return lesson;
}

} // namespace

class TestEarlierPageView : public QObject
{
    Q_OBJECT

    SignInService service;
    std::unique_ptr<EarlierWorld> world;
    std::unique_ptr<ViewFixture> view;
    LessonNewPageState *page = nullptr;

    LessonProvider &holder() { return world->holder(); }

    // Whether page `index` has its content of that name made.
    bool built(int index, const char *part) const
    {
        QQuickItem *loader = ViewFixture::findIn(view->find(QStringLiteral("itemPage_%1").arg(index)),
                                                 QString::fromLatin1(part));
        return loader && loader->property("item").value<QObject *>();
    }

private Q_SLOTS:
    void init()
    {
        world = std::make_unique<EarlierWorld>(service);
        service.answer(QStringLiteral("lessonGet"), withoutVideos());
        view = std::make_unique<ViewFixture>(pageQml);
        QVERIFY(view->window);
        page = view->root()->findChild<LessonNewPageState *>();
        QVERIFY(page);
        // The page asks for its lesson once its first frame is out.
        QTRY_VERIFY(world->clock.activeTimers() > 0);
        world->clock.advance(LessonProvider::loadDelay);
        QTRY_COMPARE(page->slotCount(), 3);
        QTRY_VERIFY(built(0, "countdown"));
    }
    void cleanup()
    {
        view.reset();
        world.reset();
    }

    void onlyThePageInViewIsMade()
    {
        QVERIFY(!built(1, "countdown"));
        view->tap(view->find(QStringLiteral("next")));
        QTRY_COMPARE(page->currentIndex(), 1);
        QTRY_VERIFY(built(1, "countdown"));
        QTRY_VERIFY(!built(0, "countdown"));
        QVERIFY(!built(2, "quiz"));
    }

    void aCatalogueChoiceJumpsToItsPage()
    {
        holder().changeCatalogSubItem(2);
        page->catalogChoice();
        QCOMPARE(page->currentIndex(), 2);
        QTRY_VERIFY(built(2, "quiz"));
        QVERIFY(!built(0, "countdown"));
        QVERIFY(!view->find(QStringLiteral("next"))->isVisible());
    }
};

KALVO_QUICK_TEST_MAIN(TestEarlierPageView)
#include "tst_earlier_page_view.moc"
