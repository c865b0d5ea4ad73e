// The exercise item's views as drawn at 1920 x 1080: the countdown's button, the answer review's
// marks, solutions, scrolling and video cards against the fake service, and the explanation
// dialog opened as a route and closed.
#include "answer_regard_new_widget_state.h"
#include "countdown_new_widget_state.h"
#include "exercise_video_state.h"
#include "platform/html/html_layout.h"
#include "platform/media/media_player.h"
#include "platform/media/mpv_core.h"
#include "routes/navigator.h"
#include "tests/support/lesson_fixture.h"
#include "tests/support/player_media.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/view_fixture.h"
#include "utils/serial_calls.h"

#include <QLoggingCategory>
#include <QQuickItem>
#include <QSignalSpy>
// QCOMPARE on Json values considers Qt Test's qfloat16 overload, which needs the whole type.
#include <QFloat16>
#include <QTest>
#include <algorithm>

namespace {

const QByteArray reviewQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Window {
    id: root
    width: 1920
    height: 1080
    color: "#0b1f4f"
    property int plays: 0
    property var lastEntry
    Component.onCompleted: ScreenScale.setScreenSize(width, height)
    AnswerRegardNewWidget {
        objectName: "review"
        x: 40
        y: 130
        width: 1380
        height: 910
        index: 0
        lessonId: 35
        onPlayVideo: entry => { root.plays++; root.lastEntry = entry }
    }
}
)";

const QByteArray countdownQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Window {
    width: 1920
    height: 1080
    color: "#0b1f4f"
    Component.onCompleted: ScreenScale.setScreenSize(width, height)
    CountdownNewWidget {
        objectName: "countdown"
        x: 40
        y: 130
        width: 1380
        height: 910
        index: 0
    }
}
)";

const QByteArray hostQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Window {
    width: 1920
    height: 1080
    color: "#0b1f4f"
    Component.onCompleted: ScreenScale.setScreenSize(width, height)
    RouteHost {
        anchors.fill: parent
        transitionDuration: 0
        focus: true
    }
}
)";

// One exercise of twelve questions: the first marked right before, with two explanation videos;
// the second of another type without videos; the rest plain.
Json reviewLesson()
{
    Json questions = Json::parse(R"([
      {"question_id": "7001", "status": 1, "question_video": [
         {"site": "http:\/\/127.0.0.1:9\/sd\/", "site_hd": "http:\/\/127.0.0.1:9\/hd\/", "src": "e1.mp4", "cover": "http:\/\/127.0.0.1:9\/c1.jpg"},
         {"site": "http:\/\/127.0.0.1:9\/sd\/", "site_hd": "http:\/\/127.0.0.1:9\/hd\/", "src": "e2.mp4", "cover": "http:\/\/127.0.0.1:9\/c2.jpg"}],
       "content": {"type": "单选题", "solution": "B", "explains": "<p>移项得 x=4。</p>",
                   "content": {"caption": "<p>解方程 2x+3=11</p>", "options": ["x=3", "x=4", "x=5", "x=7"]}}},
      {"question_id": "7002", "content": {"type": "填空题", "solution": "5", "explains": "<p>由勾股定理。</p>",
                                          "content": {"caption": "斜边长为____"}}}])");
    for (int i = 3; i <= 12; ++i) {
        questions.push_back(
            {{"question_id", std::to_string(7000 + i)},
             {"content",
              {{"type", "单选题"},
               {"solution", "A"},
               {"explains", "<p>第 " + std::to_string(i) + " 题的解答。</p><p>第二行。</p><p>第三行。</p>"},
               {"content",
                {{"caption", "<p>第 " + std::to_string(i) + " 题</p>"},
                 {"options", {"一", "二", "三", "四"}}}}}}});
    }
    return {{"list",
             {{{"id", 1},
               {"name", "练"},
               {"duration", 60},
               {"knowledges",
                {{{"id", 802},
                  {"name", "变式训练"},
                  {"type", "exercise"},
                  {"duration", 60},
                  {"total_time_limit", 180},
                  {"selectedRegardAnswer", true},
                  {"data", questions}}}}}}}};
}

QString sourceOf(QQuickItem *image)
{
    return image ? image->property("source").toUrl().toString() : QString();
}

} // namespace

class TstExerciseView : public QObject
{
    Q_OBJECT

    SignInService service;
    std::unique_ptr<LessonWorld> world;
    LessonNewProvider &holder() { return world->holder(); }

    QQuickItem *card(const ViewFixture &view, int i) const
    {
        return view.find(QStringLiteral("questionCard%1").arg(i));
    }
    QQuickItem *in(const ViewFixture &view, int i, const char *name) const
    {
        return ViewFixture::findIn(card(view, i), QString::fromLatin1(name));
    }
    static AnswerRegardNewWidgetState *reviewOf(const ViewFixture &view)
    {
        QQuickItem *widget = view.find(QStringLiteral("review"));
        return widget ? widget->property("review").value<AnswerRegardNewWidgetState *>() : nullptr;
    }
    static bool panelOpen(QQuickItem *panel) { return panel && panel->property("active").toBool(); }
    // Whether every HTML fragment under `item` shows its final layout.
    static bool laidOut(QQuickItem *item)
    {
        const auto layouts = item ? item->findChildren<HtmlLayout *>() : QList<HtmlLayout *>();
        return !layouts.isEmpty() && std::all_of(layouts.begin(), layouts.end(), [](HtmlLayout *layout) {
            return layout->property("ready").toBool();
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        MediaPlayer::setDefaultSettings(MediaPlayer::Settings{true, false, true});
    }
    void init()
    {
        world = std::make_unique<LessonWorld>(service);
        service.answer(QStringLiteral("lessonGet"), reviewLesson());
        QVERIFY(world->load());
    }
    void cleanup()
    {
        QTRY_COMPARE(SerialCalls::instance().pending("QuestionAnswer"), 0);
        world.reset();
    }

    // A mark shows at once and replaces the service's; two quick marks on two questions both
    // reach the service, in order, with their exact parameters.
    void marksShowAndReachTheService()
    {
        ViewFixture view(reviewQml);
        QVERIFY(view.window);
        QTRY_VERIFY(card(view, 1));
        QVERIFY(sourceOf(in(view, 0, "rightMark")).endsWith("correct_select.png"));
        QVERIFY(sourceOf(in(view, 0, "wrongMark")).endsWith("error_unselect.png"));
        QCOMPARE(card(view, 0)->property("border").value<QObject *>()->property("color").value<QColor>(),
                 QColor(30, 249, 255));

        view.tap(in(view, 0, "wrongMark"));
        QVERIFY(sourceOf(in(view, 0, "rightMark")).endsWith("correct_unselect.png"));
        QVERIFY(sourceOf(in(view, 0, "wrongMark")).endsWith("error_select.png"));
        view.tap(in(view, 1, "rightMark"));
        QVERIFY(sourceOf(in(view, 1, "rightMark")).endsWith("correct_select.png"));
        QCOMPARE(reviewOf(view)->selectedIndex(), 1);
        QCOMPARE(card(view, 0)->property("border").value<QObject *>()->property("color").value<QColor>(),
                 QColor::fromRgbF(1, 1, 1, 0.2));
        // The same mark again is reported again.
        view.tap(in(view, 1, "rightMark"));

        QTRY_COMPARE(service.count("QuestionAnswer"), 3);
        const QList<Json> sent = service.params("QuestionAnswer");
        JCOMPARE(sent[0],
                 Json::parse(R"({"lesson_id":35,"id":"7001","status":2,"qtype":"变式训练","answer":""})"));
        JCOMPARE(sent[1],
                 Json::parse(R"({"lesson_id":35,"id":"7002","status":1,"qtype":"变式训练","answer":""})"));
        JCOMPARE(sent[2], sent[1]);
        QCOMPARE(holder().knowledgeItem(0)["data"][0]["selectedError"], Json(true));
        QCOMPARE(holder().questionId(), qint64(7002));
    }

    // One solution at a time; an opened card comes to the top 300 ms after the next frame, a
    // closed one does not move the list.
    void solutionsOpenOneAtATime()
    {
        ViewFixture view(reviewQml);
        QVERIFY(view.window);
        QTRY_VERIFY(card(view, 2));
        auto *list = view.find(QStringLiteral("questionCards"));
        QVERIFY(list);

        view.tap(in(view, 0, "solutionToggle"));
        QVERIFY(panelOpen(in(view, 0, "solutionPanel")));
        QVERIFY(sourceOf(in(view, 0, "solutionArrow")).endsWith("arrow_up.png"));
        // The first card is at the top already.
        world->clock.advance(1s);
        QCOMPARE(list->property("contentY").toReal(), 0.0);

        // Below the open panel, out of sight: opened as its tap would.
        QSignalSpy scrolls(reviewOf(view), &AnswerRegardNewWidgetState::scrollRequested);
        const int timers = world->clock.activeTimers();
        reviewOf(view)->toggleSolution(2, true);
        QVERIFY(!panelOpen(in(view, 0, "solutionPanel")));
        QVERIFY(panelOpen(in(view, 2, "solutionPanel")));
        QCOMPARE(reviewOf(view)->selectedIndex(), 2);
        QCOMPARE(holder().knowledgeItem(0)["data"][0]["selectedSolution"], Json(false));
        // The 300 ms start once the next frame has been drawn.
        QTRY_COMPARE(world->clock.activeTimers(), timers + 1);
        // The panel's text is laid out on a worker thread, well within those 300 ms of a real
        // clock; the manual one skips them, so the panel is first let take its laid-out height
        // (until then it stands at an estimate) and the list grow far enough for the card to
        // reach the top.
        QTRY_VERIFY(laidOut(in(view, 2, "solutionPanel")));
        QTRY_VERIFY(list->property("contentHeight").toReal() - list->height() >= card(view, 2)->y());
        world->clock.advance(299ms);
        QCOMPARE(list->property("contentY").toReal(), 0.0);
        world->clock.advance(1ms);
        QCOMPARE(scrolls.count(), 1);
        QTRY_COMPARE(list->property("contentY").toReal(), card(view, 2)->y());
        QVERIFY(card(view, 2)->y() > 0);

        const qreal at = list->property("contentY").toReal();
        const int still = world->clock.activeTimers();
        view.tap(in(view, 2, "solutionToggle"));
        QVERIFY(!panelOpen(in(view, 2, "solutionPanel")));
        QSignalSpy frames(view.window, &QQuickWindow::frameSwapped);
        QTRY_VERIFY(frames.count() >= 1); // the closed panel drawn, and no wait started
        QCOMPARE(world->clock.activeTimers(), still);
        world->clock.advance(1s);
        QCOMPARE(scrolls.count(), 1);
        QCOMPARE(list->property("contentY").toReal(), at);
    }

    // What an open panel holds: options only for single choice, "暂无" without videos.
    void panelParts_data()
    {
        QTest::addColumn<int>("question");
        QTest::addColumn<bool>("options");
        QTest::addColumn<int>("videos");
        QTest::newRow("single choice with videos") << 0 << true << 2;
        QTest::newRow("other type without videos") << 1 << false << 0;
    }
    void panelParts()
    {
        QFETCH(int, question);
        QFETCH(bool, options);
        QFETCH(int, videos);
        ViewFixture view(reviewQml);
        QVERIFY(view.window);
        QTRY_VERIFY(card(view, question));
        view.tap(in(view, question, "solutionToggle"));
        QTRY_VERIFY(in(view, question, "stem"));
        QCOMPARE(panelOpen(in(view, question, "options")), options);
        QCOMPARE(in(view, question, "noVideos")->isVisible(), videos == 0);
        QCOMPARE(bool(in(view, question, "videoCard0")), videos > 0);
        QCOMPARE(bool(in(view, question, "videoCard1")), videos > 1);
        QVERIFY(in(view, question, "explains")->height() > 0);
    }

    // A video card marks its entry and hands it to the page once.
    void aVideoCardPlaysItsEntry()
    {
        ViewFixture view(reviewQml);
        QVERIFY(view.window);
        QTRY_VERIFY(card(view, 0));
        view.tap(in(view, 0, "solutionToggle"));
        QTRY_VERIFY(in(view, 0, "videoCard1"));
        view.tap(in(view, 0, "videoCard1"));
        QCOMPARE(view.root()->property("plays").toInt(), 1);
        const QVariantMap entry = view.root()->property("lastEntry").toMap();
        QCOMPARE(entry.value("src").toString(), QStringLiteral("e2.mp4"));
        QCOMPARE(entry.value("sVideoE").toBool(), true);
        QCOMPARE(holder().knowledgeItem(0)["data"][0]["question_video"][1]["sVideoE"], Json(true));
        QCOMPARE(holder().knowledgeItem(0)["data"][0]["question_video"][0].value("sVideoE", false), false);
    }

    // The countdown's button opens the review and the AI teacher at once.
    void theAnswerButtonOpensTheReview()
    {
        ViewFixture view(countdownQml);
        QVERIFY(view.window);
        auto *text = view.find(QStringLiteral("countdownText"));
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), QStringLiteral("03:00"));
        world->clock.advance(2s);
        QCOMPARE(text->property("text").toString(), QStringLiteral("02:58"));
        view.tap(view.find(QStringLiteral("regardAnswerButton")));
        QCOMPARE(holder().knowledgeItem(0)["selectedRegardAnswer"], Json(true));
        LessonWorld::settleNotifications();
        QCOMPARE(holder().aiType(), 1);
        // Its first video has no AI teacher of its own: the side panel stays on the catalogue.
        QCOMPARE(holder().tabIndex(), 0);
    }

    // The dialog as a route over the page: its title picture when the name is ours; it closes
    // by its close picture or by being removed under it, and either way lets its player go.
    void exerciseVideoDialog_data()
    {
        QTest::addColumn<QString>("titleIcon");
        QTest::addColumn<bool>("titleShown");
        QTest::addColumn<bool>("byCloseButton");
        QTest::newRow("closed by its picture") << "explain" << true << true;
        QTest::newRow("removed under it") << "explain" << true << false;
        QTest::newRow("a title that is a path") << "../lesson/right" << false << true;
    }
    void exerciseVideoDialog()
    {
        REQUIRE_SAMPLE_MEDIA();
        QFETCH(QString, titleIcon);
        QFETCH(bool, titleShown);
        QFETCH(bool, byCloseButton);
        MediaServer media;
        ViewFixture view(hostQml);
        QVERIFY(view.window);
        QVERIFY(Navigator::instance().pushNamed(QStringLiteral("/")));
        const QVariantMap properties{
            {"hdUrls", QStringList{media.url("lesson1_hd.mp4"), media.url("lesson2_hd.mp4")}},
            {"sdUrls", QStringList{media.url("lesson1.mp4"), media.url("lesson2.mp4")}},
            {"startIndex", 1},
            {"isHD", true},
            {"showTitle", true},
            {"titleIcon", titleIcon}};
        const quint64 id = Navigator::instance().showDialog(QStringLiteral("ExerciseVideo"), properties);
        QVERIFY(id);
        auto *frame = view.find(QStringLiteral("videoFrame"));
        QVERIFY(frame);
        QCOMPARE(view.find(QStringLiteral("titlePicture"))->isVisible(), titleShown);
        auto *video = frame->parentItem()->findChild<ExerciseVideoState *>();
        QVERIFY(video);
        QTRY_VERIFY_WITH_TIMEOUT(video->player()->isPlaying(), 10000);
        QCOMPARE(video->player()->mpvProperty("path").toString(), media.url("lesson2_hd.mp4"));
        QTRY_VERIFY(view.find(QStringLiteral("videoView"))->property("framesDrawn").toInt() > 0);

        auto *speed = view.find(QStringLiteral("speedButton"));
        view.tap(speed);
        QCOMPARE(speed->property("text").toString(), QStringLiteral("1.25x"));
        view.tap(view.find(QStringLiteral("resolutionButton")));
        QCOMPARE(view.find(QStringLiteral("resolutionButton"))->property("text").toString(),
                 QStringLiteral("标清"));
        // Nothing flows back to the lesson.
        QCOMPARE(holder().isHD(), true);
        QCOMPARE(holder().videoSpeed(), 1.0);

        QPointer<MediaPlayer> player = video->player();
        if (byCloseButton)
            view.tap(view.find(QStringLiteral("closeButton")));
        else
            QVERIFY(Navigator::instance().removeRoute(id));
        QVERIFY(!Navigator::instance().contains(id));
        QTRY_VERIFY(!player || player->isReleased());
        world->clock.advance(2s);
        QTRY_VERIFY(!player);
        QTRY_COMPARE(MpvCore::instances(), 0);
    }

    // The picture fills the frame but its corners are rounded off to what shows around the
    // frame, and the title picture is drawn, not only laid out.
    void exerciseVideoDialogPicture()
    {
        REQUIRE_SAMPLE_MEDIA();
        MediaServer media;
        ViewFixture view(hostQml);
        QVERIFY(view.window);
        QVERIFY(Navigator::instance().pushNamed(QStringLiteral("/")));
        const QVariantMap properties{{"hdUrls", QStringList{media.url("lesson1_hd.mp4")}},
                                     {"sdUrls", QStringList{media.url("lesson1.mp4")}},
                                     {"startIndex", 0},
                                     {"isHD", true},
                                     {"showTitle", true},
                                     {"titleIcon", "explain"}};
        const quint64 id = Navigator::instance().showDialog(QStringLiteral("ExerciseVideo"), properties);
        QVERIFY(id);
        auto *frame = view.find(QStringLiteral("videoFrame"));
        QVERIFY(frame);
        QTRY_VERIFY_WITH_TIMEOUT(view.find(QStringLiteral("videoView"))->property("framesDrawn").toInt() > 2,
                                 10000);

        const QImage shot = view.window->grabWindow();
        const QRect box = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height())).toRect();
        auto differ = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
        };
        const QColor picture = shot.pixelColor(box.left() + 40, box.center().y());
        const QColor around = shot.pixelColor(box.left() - 4, box.top() + 1);
        const QColor corner = shot.pixelColor(box.left() + 1, box.top() + 1);
        QVERIFY2(differ(picture, around) > 60, qPrintable(picture.name() + u' ' + around.name()));
        QVERIFY2(differ(corner, around) < 12, qPrintable(corner.name() + u' ' + around.name()));
        QVERIFY2(differ(shot.pixelColor(box.left() + 20, box.top() + 1), picture) < 30,
                 qPrintable(shot.pixelColor(box.left() + 20, box.top() + 1).name()));

        auto *title = view.find(QStringLiteral("titlePicture"));
        QVERIFY(title);
        QCOMPARE(title->property("status").toInt(), 1); // Image.Ready
        const QRect titleBox = title->mapRectToScene(QRectF(0, 0, title->width(), title->height())).toRect();
        int white = 0;
        for (int y = titleBox.top(); y <= titleBox.bottom(); ++y) {
            for (int x = titleBox.left(); x <= titleBox.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                white += c.red() > 230 && c.green() > 230 && c.blue() > 230;
            }
        }
        QVERIFY2(white > 200, qPrintable(QString::number(white)));
        QVERIFY(Navigator::instance().removeRoute(id));
        QTRY_COMPARE(MpvCore::instances(), 0);
    }
};

KALVO_QUICK_TEST_MAIN(TstExerciseView)
#include "tst_exercise_view.moc"
