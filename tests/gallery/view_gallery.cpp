// Screenshots of the common views over a stand-in page, at a fixed moment of the manual
// clock:  view_gallery <out-dir> [width height]
#include "components/lesson/image_dialog_state.h"
#include "components/toast.h"
#include "components/video_components/answer_result_state.h"
#include "dilog/custom_dialog.h"
#include "providers/lesson_provider.h"
#include "routes/navigator.h"
#include "tests/support/fake_service.h"
#include "tests/support/manual_scheduler.h"
#include "utils/agent.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

namespace {

// Runs the event loop for `ms` of real time, so that loading, rendering and loopback replies can
// go on. The manual clock does not move meanwhile, so waiting here uses up none of a scene's own
// time.
void settle(int ms = 300)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A figure as an answer would show one: a right triangle with its sides named.
QByteArray figurePng()
{
    QImage image(800, 560, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x22, 0x33, 0x55), 5));
    const QPolygonF triangle({QPointF(120, 460), QPointF(680, 460), QPointF(120, 100)});
    p.drawPolygon(triangle);
    // The square shares its lower left corner, (120, 460), with the triangle and so marks the
    // right angle there.
    p.drawRect(QRectF(120, 420, 40, 40));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    font.setItalic(true);
    p.setFont(font);
    // drawText() takes the left end of the baseline, so the names are offset from what they label:
    // "a" at (400, 510) lies 50 below the middle of the bottom side, (400, 460).
    p.drawText(QPointF(80, 90), QStringLiteral("A"));
    p.drawText(QPointF(70, 500), QStringLiteral("C"));
    p.drawText(QPointF(690, 500), QStringLiteral("B"));
    p.drawText(QPointF(400, 510), QStringLiteral("a"));
    p.drawText(QPointF(60, 290), QStringLiteral("b"));
    p.drawText(QPointF(420, 260), QStringLiteral("c"));
    // The painter has to finish with the image before the image is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An earlier lesson: a video and an exercise of three questions, one of them marked by the
// service, with explanations and videos; a second chapter.
Json earlierLesson()
{
    // In a raw string the backslashes reach the JSON parser as written, so each "\\" in a formula
    // is a JSON escape for one backslash.
    return Json::parse(R"({"id": 35, "list": [
      {"id": 10, "name": "第一章 勾股定理的认识与证明", "knowledges": [
        {"id": 801, "name": "引入：从弦图说起", "type": "video"},
        {"id": 802, "name": "变式训练：直角三角形的边长", "type": "exercise", "total_time_limit": 600, "data": [
          {"question_id": "7001", "status": 1, "question_video": [
             {"ai_enable": true, "question_id": "7001"}, {"ai_enable": true, "question_id": "7001"}],
           "content": {"type": "单选题", "solution": "B",
             "explains": "<p>由勾股定理 <tex>c=\\sqrt{a^2+b^2}=\\sqrt{9+16}=5</tex>。</p>",
             "content": {"caption": "<p>直角三角形的两条直角边为 3 和 4，斜边长为：</p>", "options": ["4", "5", "6", "7"]}}},
          {"question_id": "7002", "question_video": [{"ai_enable": true, "question_id": "7002"}],
           "content": {"type": "填空题", "solution": "<p>13</p>", "explains": "<p><tex>5^2+12^2=169=13^2</tex>，所以斜边为 13。</p>",
             "content": {"caption": "<p>两条直角边为 5 和 12，斜边长为 ____。</p>"}}},
          {"question_id": "7003", "content": {"type": "解答题", "solution": "<p>是直角三角形</p>",
             "explains": "<p>因为 <tex>6^2+8^2=10^2</tex>，由勾股定理的逆定理可知它是直角三角形。</p>",
             "content": {"caption": "<p>三边为 6、8、10 的三角形是直角三角形吗？</p>"}}}]},
        {"id": 803, "name": "知识精讲：勾股定理的证明方法很多，这里介绍其中最常见的三种", "type": "video"}]},
      {"id": 11, "name": "第二章 练习", "knowledges": [{"id": 804, "name": "课后小测", "type": "activity", "data": []}]}
    ]})");
}

} // namespace

// Plays the scenes one after another in a single window and on a single clock. Exits with 2 when
// no output directory is given, with 1 when the window or the quiz data cannot be loaded or a
// picture could not be written, else with 0. A picture that fails does not stop the run.
int main(int argc, char *argv[])
{
    // Has to come before the first Qt Quick window is made; the choice has no effect on one that
    // exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    // Read from the application, which has already taken out the options Qt handles itself, so
    // index 1 is the output directory.
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: view_gallery <out-dir> [width height]\n");
        return 2;
    }
    const QDir out(args.at(1));
    QDir().mkpath(out.path());
    // Both numbers must be given: with a width alone there are 3 arguments, and the size stays
    // 1920 x 1080.
    const int width = args.size() > 3 ? args.at(2).toInt() : 1920;
    const int height = args.size() > 3 ? args.at(3).toInt() : 1080;

    // A Wednesday morning; time stands still unless a scene moves it.
    ManualScheduler clock(QDateTime(QDate(2026, 6, 3), QTime(10, 8, 36)));

    // Declared after the clock and so destroyed before it: the clock is still there while the
    // engine takes down its objects.
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Initial properties go to the root object as it is created, so they must be set before
    // load().
    engine.setInitialProperties({{QStringLiteral("width"), width}, {QStringLiteral("height"), height}});
    engine.load(QUrl::fromLocalFile(QStringLiteral(KALVO_GALLERY_QML)));
    // The engine owns the window. A local file loads synchronously, so an empty list here means
    // that loading failed.
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    window->resize(width, height);
    settle(500);

    int failures = 0;
    // Lets the window settle, then saves it as, for example, "toasts-1920x1080.png". A grab that
    // yields no image fails in save() as well and is counted like a file that cannot be written.
    auto shot = [&](const QString &name) {
        settle();
        const QString path = out.filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(width).arg(height));
        if (!window->grabWindow().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    };
    // Clears the toasts and the navigator's entries before switching, so nothing of the last scene
    // lies over the next one. The clock and the providers are left as they are: their state
    // carries over from scene to scene.
    auto scene = [&](const char *name) {
        ToastModel::instance().clear();
        Navigator::instance().reset();
        window->setProperty("scene", QString::fromLatin1(name));
        settle(100);
    };
    using namespace std::chrono_literals;

    scene("pictures");
    shot(QStringLiteral("pictures"));

    scene("toasts");
    Toast::show(window, QStringLiteral("提交成功"));
    Toast::show(window, QStringLiteral("提交成功，请在管理系统确认打印"), 4000, 0, 260);
    Toast::show(window, QStringLiteral("快点答题哦"), 4000, 300, 420);
    Toast::show(window, QStringLiteral("该学期暂未开放，请选择其他学期后再试，或联系老师开通更多课程内容"),
                4000, 0, 580);
    clock.advance(1500ms);
    shot(QStringLiteral("toasts"));
    clock.advance(1700ms); // 3200 of 4000: fading
    shot(QStringLiteral("toasts-fading"));

    // The property already holds this name, so the page itself does not change; the call serves to
    // clear the earlier toasts.
    scene("toasts");
    ToastNoInit::show(window, QStringLiteral("请输入手机号"));
    ToastNoInit::show(window, QStringLiteral("手机号或密码错误，请重新输入"));
    clock.advance(1500ms);
    shot(QStringLiteral("toast-noinit"));

    scene("dialogs");
    CustomDialogArgs idle;
    idle.isOnlyConfirm = true;
    idle.timeCutdown = true;
    idle.time = 10;
    idle.comfirmAutoClose = true;
    idle.cancelAutoClose = false;
    showCustomDialog(
        QString(), QStringLiteral("继续学习"), QStringLiteral("为防止课时消耗"), window, [] {},
        QStringLiteral("assets/images/time_out.png"), idle);
    clock.advance(200ms);
    shot(QStringLiteral("dialog-opening"));
    // 200 + 2800 ms: the second picture shows the same dialog 3 s after it was asked for.
    clock.advance(2800ms);
    shot(QStringLiteral("dialog-idle"));

    scene("dialogs");
    showCustomDialog(
        QStringLiteral("取消"), QStringLiteral("确定"), QStringLiteral("确定退出登录吗？"), window, [] {},
        QStringLiteral("assets/images/notifaction.png"));
    clock.advance(1500ms);
    shot(QStringLiteral("dialog-signout"));

    scene("dialogs");
    // A fresh set of arguments, so the countdown and closing settings of `idle` do not reach this
    // dialog.
    CustomDialogArgs message;
    message.isOnlyConfirm = true;
    showCustomDialog(
        QString(), QStringLiteral("确定"),
        QStringLiteral("您的账号已在其他设备登录，本设备的学习记录已保存。如需继续学习，请重新登录。"
                       "若不是您本人操作，请尽快修改密码，并联系老师或客服处理。学习时长以服务器记录为准，"
                       "离线期间的记录将在下次登录时同步。"),
        window, [] {}, QString(), message);
    clock.advance(1500ms);
    shot(QStringLiteral("dialog-message"));

    scene("netError");
    shot(QStringLiteral("net-error"));

    scene("widgets");
    clock.advance(20s); // the second hand has turned a third from where it started
    shot(QStringLiteral("switch-clock"));

    scene("lessonPieces");
    clock.advance(1200ms); // the heads and title icons part-way through their sequences
    shot(QStringLiteral("lesson-pieces"));

    // The picture viewer over the page, on a figure served from loopback.
    FakeService pictures;
    pictures.listen();
    // The handler below holds a reference to these bytes, so they must live as long as requests
    // can arrive.
    const QByteArray figure = figurePng();
    pictures.onPath(QStringLiteral("/figure.png"),
                    [&figure](const FakeService::Request &, FakeService::Exchange &ex) {
                        ex.reply(200, figure, "image/png");
                    });
    QUrl figureUrl = pictures.baseUrl();
    figureUrl.setPath(QStringLiteral("/figure.png"));
    scene("viewer");
    showImageDialog(figureUrl.toString());
    // The figure comes over HTTP, which takes real time; advancing the manual clock would not
    // bring it.
    settle(500);
    shot(QStringLiteral("viewer"));
    const NavEntry *viewer = Navigator::instance().top();
    // Groups as (viewer && viewer->view) ? findChild : nullptr, so without an open entry or its
    // view the zoom is left out.
    if (auto *zoom = viewer && viewer->view ? viewer->view->findChild<ImageDialogState *>() : nullptr) {
        // doubleTap() takes no position, so the tap that gives one goes first: (576, 648) in a
        // window of 1920 x 1080.
        zoom->tapDown(QPointF(width * 0.3, height * 0.6));
        zoom->doubleTap();
    }
    shot(QStringLiteral("viewer-zoomed"));

    scene("viewer");
    QUrl missing = figureUrl;
    missing.setPath(QStringLiteral("/missing.png"));
    // Only "/figure.png" has a handler of its own; the fallback answers the missing path with 404,
    // which gives the viewer a picture that fails to load.
    pictures.setFallback(
        [](const FakeService::Request &, FakeService::Exchange &ex) { ex.reply(404, "", "text/plain"); });
    showImageDialog(missing.toString());
    settle(500);
    shot(QStringLiteral("viewer-broken"));

    // The quizzes, played on the manual clock: a question open, a wrong tap shaking, a right
    // one spinning in, the move to the next page, a time-out, the summary and the review.
    Json questions;
    {
        QFile file(QStringLiteral(KALVO_QUIZ_DATA));
        if (!file.open(QIODevice::ReadOnly) || !json::parse(file.readAll(), questions))
            return 1;
    }
    // Switches to the scene, hands the questions to its item named "quiz" and returns that item's
    // state object, or null when there is no such item. The state is read after the questions are
    // set.
    auto startQuiz = [&](const char *name) -> AnswerResultState * {
        scene(name);
        auto *widget = window->findChild<QQuickItem *>(QStringLiteral("quiz"));
        if (!widget)
            return nullptr;
        widget->setProperty("questions", json::toVariant(questions));
        return widget->property("quiz").value<AnswerResultState *>();
    };
    if (AnswerResultState *quiz = startQuiz("quiz")) {
        // Real time only: the quiz does not age while the formulas are prepared.
        settle(1500); // the formulas of the first questions
        clock.advance(3s);
        shot(QStringLiteral("quiz-open"));
        quiz->page(0)->answer(0);
        clock.advance(50ms);
        shot(QStringLiteral("quiz-wrong"));
        // Together with the 50 ms above, one second passes between the wrong tap and the right
        // one.
        clock.advance(950ms);
        quiz->page(0)->answer(1);
        clock.advance(200ms);
        shot(QStringLiteral("quiz-right-turning"));
        clock.advance(500ms);
        shot(QStringLiteral("quiz-right"));
        clock.advance(550ms);
        shot(QStringLiteral("quiz-moving"));
        // 200 + 500 + 550 + 250 = 1500 ms since the right tap, the same span the later pages get
        // before the next one is answered.
        clock.advance(250ms);
        // No answer is given on page 1 during these 15 s, which brings on the time-out; the page
        // is answered only after the picture.
        clock.advance(15s);
        shot(QStringLiteral("quiz-timeout"));
        clock.advance(1s);
        quiz->page(1)->answer(0);
        clock.advance(1500ms);
        quiz->page(2)->answer(2);
        clock.advance(1500ms);
        // Lets the page's contents finish in real time while its countdown stands still.
        settle(1000);
        shot(QStringLiteral("quiz-marks"));
        quiz->page(3)->answer(3);
        clock.advance(1000ms);
        // 1400 ms after the last answer the summary is caught while counting; one more second
        // follows before the next picture.
        clock.advance(400ms);
        shot(QStringLiteral("quiz-summary-counting"));
        clock.advance(1s);
        shot(QStringLiteral("quiz-summary"));
        quiz->openReview(0);
        shot(QStringLiteral("quiz-review"));
    }
    if (AnswerResultState *quiz = startQuiz("quizFirst")) {
        settle(800);
        clock.advance(12s);
        shot(QStringLiteral("quiz-earlier"));
        quiz->page(0)->answer(2);
        clock.advance(50ms);
        shot(QStringLiteral("quiz-earlier-wrong"));
        // The right option of each question in page order. The loop indexes it by page, so a
        // question added to the quiz data needs an entry here.
        const int right[] = {1, 0, 2, 3};
        for (int i = 0; i < quiz->count(); ++i) {
            // Each round takes 1.6 s: a second before the tap, which on page 0 also follows the
            // wrong answer, and 600 ms after it.
            clock.advance(1s);
            quiz->page(i)->answer(right[i]);
            clock.advance(600ms);
        }
        clock.advance(2s);
        shot(QStringLiteral("quiz-earlier-summary"));
    }

    // The earlier pages' panels over a lesson from loopback, and the AI teacher's answer.
    FakeService earlier;
    earlier.listen();
    earlier.onFunc(QStringLiteral("lessonGet"), [](const Json &, FakeService::Exchange &ex) {
        ex.replyJson(
            FakeService::functionReply(QStringLiteral("lessonGet"), earlierLesson(), QStringLiteral("t")));
    });
    // Echoes the question as the user's entry and adds a fixed answer, so the history has two
    // entries whatever is asked.
    earlier.onFunc(QStringLiteral("chat"), [](const Json &param, FakeService::Exchange &ex) {
        const Json answer = {
            {"role", "assistant"},
            {"content",
             "<p>先看两条直角边 <tex>a=3, b=4</tex>，代入 <tex>c^2=a^2+b^2</tex> 得 <tex>c=5</tex>。</p>"}};
        ex.replyJson(FakeService::functionReply(
            QStringLiteral("chat"),
            Json{{"history", Json::array({{{"role", "user"}, {"content", param["content"]}}, answer})}},
            QStringLiteral("t")));
    });
    // Must precede the lesson's calls, so that they go to the loopback service.
    Agent::instance().setBase(earlier.baseUrl());
    LessonProvider *lesson = LessonProvider::create(nullptr, nullptr);
    lesson->initAI();
    lesson->getLessonList(35, nullptr, {});
    // Loading needs both kinds of time: the manual clock for loadDelay, then real time for the
    // reply.
    clock.advance(LessonProvider::loadDelay);
    settle(500);
    scene("earlier-countdown");
    clock.advance(3s);
    shot(QStringLiteral("earlier-countdown"));
    lesson->showAnswers(1);
    lesson->markQuestion(35, 1, 1, 2);
    lesson->toggleSolution(1, 0);
    scene("earlier-answers");
    settle(1000);
    shot(QStringLiteral("earlier-answers"));
    lesson->changeAnswerTab();
    scene("earlier-questions");
    settle(1000);
    shot(QStringLiteral("earlier-questions"));
    // Called a second time, after the call before the questions picture; scene() does not undo
    // what is set on the provider.
    lesson->changeAnswerTab();
    lesson->selectVideoExplanation(1, 0, 0);
    lesson->changeTab();
    lesson->setInputText(QStringLiteral("斜边怎么求？"));
    lesson->sendQuestion();
    settle(500);
    // Set once the reply has had time to arrive and never sent, so the picture shows a draft
    // beside the finished exchange.
    lesson->setInputText(QStringLiteral("还有别的方法吗"));
    scene("earlier-answers");
    settle(1000);
    shot(QStringLiteral("earlier-chat"));

    // The count itself would not do as a status: many systems keep only its low 8 bits, and 256
    // failures would read as 0.
    return failures ? 1 : 0;
}
