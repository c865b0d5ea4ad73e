/*
 * Drives the breakthrough practice page in a window while the fake service in `world` answers its
 * requests. init() prepares the service, a three-page PDF and the scene, then pushes the page's
 * route, so each test starts with the first load still under way. The tests share the `overview`
 * JSON: the service replies with whatever it holds when a request arrives, so a test edits it
 * first and clicks afterwards. Waits use QTRY because replies and drawing need the event loop,
 * while the provider's animation flag runs on the world's clock, which a test moves by hand.
 */
#include "base/provider_create.h"
#include "providers/breakthrough_practice_provider.h"
#include "tests/support/practice_fixture.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/route_host_test.h"
#include "tests/support/view_fixture.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QQuickItem>
#include <QTemporaryDir>

using namespace std::chrono_literals;

// The practice page as drawn at 1920 x 1080 over the route host: its lessons and cards, a new
// practice appearing, and the print preview turning the pages of a PDF.
class TestPracticeView : public RouteHostTest
{
    Q_OBJECT

    PracticeWorld world;
    // TMPDIR points here for the length of one test; resetting it deletes the folder with all that
    // was written there.
    std::unique_ptr<QTemporaryDir> temp;
    Json overview;

    static QByteArray pdf(int pages)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            // The inner block must end before the buffer is read: the painter is destroyed first,
            // then the writer, and only then is the PDF complete. Reading the buffer inside the
            // block would give a cut-off document.
            QPdfWriter writer(&buffer);
            QPainter painter(&writer);
            for (int i = 0; i < pages; ++i) {
                // A QPdfWriter starts with its first page open, so newPage() is needed only
                // between pages: pdf(3) calls it twice.
                if (i)
                    writer.newPage();
                painter.drawText(QPointF(200, 200), QStringLiteral("第%1页").arg(i + 1));
            }
        }
        return buffer.data();
    }

private Q_SLOTS:

    void init()
    {
        world.reset();
        temp = std::make_unique<QTemporaryDir>();
        // Set before the view is built, so that the page finds this folder from the start; on
        // Unix, Qt takes its temporary path from TMPDIR.
        qputenv("TMPDIR", temp->path().toLocal8Bit());
        overview = Json::parse(R"({
            "lessons": [{"id": 11, "name": "有理数"}, {"id": 12, "name": "整式的加减"}, {"id": 13, "name": "一元一次方程"}],
            "lesson_id": 11,
            "standard": {"amount": 12, "score": 92, "rights": 11, "wrongs": 1, "finish_time": "2026-03-01 10:00:00"},
            "questions": [{"id": 701, "title": "期中冲刺", "amount": 8, "create_time": "2026-03-02 09:00:00",
                           "finish_time": "", "stat": {"score": 25, "rights": 2, "wrongs": 1}}]
        })");
        // Filled in after parsing because the service's address is known only at run time.
        overview["standard"]["url"] = json::str(world.baseUrl().toString() + "/three-pages.pdf");
        world.answer("exclusiveExerciseList", [this](const Json &) { return overview; });
        const QByteArray bytes = pdf(3);
        // The handler outlives init(), so it holds its own copy of the bytes.
        world.service().onPath("/three-pages.pdf",
                               [bytes](const FakeService::Request &, FakeService::Exchange &x) {
                                   x.reply(200, bytes, "application/pdf");
                               });

        view = std::make_unique<ViewFixture>(ViewFixture::routeHostScene());
        QVERIFY(view->window);
        QVERIFY(nav.pushNamed("breakthrough", Json::parse(R"({"textbookId":7,"subject":"数学",
            "lessonsStatus":[{"id":11,"status":1},{"id":12,"status":1},{"id":13,"status":0}]})")));
    }

    void cleanup()
    {
        // The page goes before the service it talks to, and the folder goes last, once TMPDIR no
        // longer names it.
        view.reset();
        world.tearDown();
        qunsetenv("TMPDIR");
        temp.reset();
    }

    void theLessonsAndTheCards()
    {
        QVERIFY(item("spinner")->isVisible());
        QTRY_VERIFY(item("content") && item("content")->isVisible());
        QVERIFY(!item("spinner")->isVisible());
        QTRY_VERIFY(item("practiceCard_1"));
        // Row names count from 0 and titles from 1, so lessonRow_2 shows lesson 3.
        QCOMPARE(inItem("lessonRow_2", "rowTitle")->property("text").toString(),
                 QStringLiteral("第3讲 一元一次方程"));
        // This colour marks the chosen lesson: lesson_id 11 is row 0 here, and lesson 12 is row 1
        // after the click below.
        QCOMPARE(inItem("lessonRow_0", "rowTitle")->property("color").value<QColor>(), QColor("#84FFA5"));
        QCOMPARE(inItem("practiceCard_0", "title")->property("text").toString(), QStringLiteral("强化练习"));
        QVERIFY(inItem("practiceCard_1", "newBadge")->isVisible());
        QVERIFY(!item("hint")->isVisible());

        // A lesson without personal practices shows the hint above the button.
        overview["questions"] = Json::array();
        overview["lesson_id"] = 12;
        QVERIFY(click(item("lessonRow_1")));
        QTRY_VERIFY(item("hint")->isVisible());
        QTRY_COMPARE(inItem("lessonRow_1", "rowTitle")->property("color").value<QColor>(), QColor("#84FFA5"));
        QVERIFY(!item("practiceCard_1"));
    }

    // A new practice: the first personal card fades and grows in over 800 ms, no other card.
    void aNewPracticeAppears()
    {
        QTRY_VERIFY(item("practiceCard_1"));
        world.answer("exerciseAdd", Json::parse(R"({"id":702})"));
        // At the front of the list, 702 takes card 1 and pushes 701 to card 2, which is why card 2
        // is checked for full opacity at the end.
        overview["questions"].insert(overview["questions"].begin(),
                                     Json::parse(R"({"id":702,"amount":10,"create_time":"2026-03-04 09:00:00",
                                                      "finish_time":"","stat":{"score":0,"rights":0,"wrongs":0}})"));
        QVERIFY(click(item("generateButton")));
        // This one pointer is read until the run ends, so the card's item has to survive the
        // reload of the list.
        QQuickItem *box = inItem("practiceCard_1", "box");
        QTRY_VERIFY(box->opacity() < 1);
        QVERIFY(box->scale() < 1);
        QCOMPARE(inItem("practiceCard_0", "box")->opacity(), 1.0);
        QTRY_COMPARE(inItem("practiceCard_1", "title")->property("text").toString(),
                     QStringLiteral("专属强化练习1"));
        QTRY_COMPARE(box->opacity(), 1.0); // the run has ended
        // The fade is over in real time, but the flag waits for the manual clock: it stays set
        // until the 800 ms are advanced.
        QVERIFY(ProviderCreate::get<BreakthroughPracticeProvider>()->animationFlag());
        world.clock().advance(800ms);
        QVERIFY(!ProviderCreate::get<BreakthroughPracticeProvider>()->animationFlag());
        QTRY_VERIFY(item("practiceCard_2"));
        QCOMPARE(inItem("practiceCard_2", "box")->opacity(), 1.0);
    }

    void thePreviewTurnsPages()
    {
        QTRY_VERIFY(inItem("practiceCard_0", "printControl"));
        QVERIFY(click(inItem("practiceCard_0", "printControl")));
        QVERIFY(nav.top()->route.isDialog);
        QTRY_VERIFY(item("page_0") && item("page_0")->property("rendered").toBool());
        QQuickItem *pages = item("pages");
        QCOMPARE(pages->property("count").toInt(), 3);
        QCOMPARE(pages->property("currentIndex").toInt(), 0);
        // One page a flick, snapping to whole pages.
        const QPoint from = pages->mapToScene(QPointF(pages->width() / 2, pages->height() * 0.8)).toPoint();
        QTest::mousePress(view->window, Qt::LeftButton, {}, from);
        // Ten moves of 40 pixels, 16 ms apart, make a 400 pixel drag upwards that ends where the
        // button is released.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(view->window, from - QPoint(0, step * 40), 16);
        QTest::mouseRelease(view->window, Qt::LeftButton, {}, from - QPoint(0, 400), 16);
        QTRY_COMPARE(pages->property("currentIndex").toInt(), 1);
        // Resting exactly one view height down proves the snap: page 1 fills the view.
        QTRY_COMPARE(pages->property("contentY").toReal(), pages->height());
        QTRY_VERIFY(item("page_1")->property("rendered").toBool());
        QVERIFY(click(item("closeControl")));
        QVERIFY(!nav.top()->route.isDialog);
    }
};

KALVO_QUICK_TEST_MAIN(TestPracticeView)
#include "tst_practice_view.moc"
