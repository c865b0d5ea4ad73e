// The practice answer page with a set of 50 questions (answers with two formulas, stems with
// five, four options each) in a 1920 x 1080 window over a local fake service: the first frame
// with every question laid out, with the formula caches cold and warm; the UI thread while
// the list is flicked from top to bottom with warm caches (its longest turn, the turns over
// 16 ms, and its own processor time in the busiest one, as bench/html measures it); and the
// time from a tap on "解析" to the frame that shows the opened panel.
//
//   bench_practice_list [--panels N]      (under Xvfb: xvfb-run -s "-screen 0 1920x1080x24")
//   bench_practice_list --shot page.png [--size WxH] [--service URL --id N --type 1|2]
//       only a picture of the page, a question marked and the first explanation open, of the
//       bench's set or of a set of a running service (the demo's, for instance)
#include "bench/support/quick_app.h"
#include "bench/support/stall_meter.h"
#include "components/breakthrough_practice/practice_question_model.h"
#include "platform/html/html_layout.h"
#include "platform/html/tex_renderer.h"
#include "platform/screen_util.h"
#include "routes/navigator.h"
#include "tests/support/fake_service.h"
#include "utils/agent.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

Json practiceSet()
{
    Json questions = Json::array();
    for (int n = 0; n < 50; ++n) {
        const std::string a = std::to_string(n + 2), b = std::to_string(n + 5);
        auto tex = [](const std::string &t) { return "<tex>" + t + "</tex>"; };
        const std::string stem = "已知 " + tex("\\frac{" + a + "}{x+1}") + " 与 " +
                                 tex("\\sqrt{" + b + "x}") + "，且 " + tex("x^2-" + a + "x+" + b + "=0") +
                                 "，求 " + tex("x_1+x_2") + " 与 " + tex("x_1x_2=" + b) + " 的关系。";
        Json options = Json::array({tex("\\frac{" + a + "}{" + b + "}"), tex(a + "\\sqrt{2}"),
                                    tex("-\\frac{" + b + "}{" + a + "}"), tex(b + "^{2}")});
        Json q = Json::object();
        q["question_id"] = std::to_string(5000 + n);
        q["status"] = n % 3;
        q["content"] = {{"type", "单选题"},
                        {"solution", "A，" + tex("x=\\frac{" + a + "}{2}") + " 且 " + tex("y=" + b)},
                        {"explains", "<p>由根与系数的关系可得 " + tex("x_1+x_2=" + a) + "。</p>"},
                        {"content", {{"caption", stem}, {"options", options}}}};
        questions.push_back(q);
    }
    return Json{{"questions", questions}, {"stat", {{"score", 0}, {"rights", 17}, {"wrongs", 16}}}};
}

void waitMs(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool waitFor(const std::function<bool()> &done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    return done();
}

QQuickItem *findIn(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findIn(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem *page()
{
    const auto *top = Navigator::instance().top();
    return top ? qobject_cast<QQuickItem *>(top->view.data()) : nullptr;
}

// Waits for the next frame the window swaps.
void nextFrame(QQuickWindow *window)
{
    bool swapped = false;
    const auto c = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swapped = true; });
    window->update();
    waitFor([&] { return swapped; }, 5000);
    QObject::disconnect(c);
}

// From the push to the frame that shows the first cards with every fragment laid out.
double firstFrame(QQuickWindow *window,
                  const Json &args = Json::parse(R"({"id":5,"type":2,"name":"期中冲刺"})"))
{
    QElapsedTimer t;
    t.start();
    Navigator::instance().pushNamed(QStringLiteral("breakthroughAnswer"), args);
    waitFor([] { return findIn(page(), QStringLiteral("card_0")) != nullptr; });
    waitFor([] { return HtmlLayout::allSettled() && TexRenderer::instance().isIdle(); });
    nextFrame(window);
    return t.nsecsElapsed() / 1e6;
}

void leave()
{
    Navigator::instance().pop();
    waitMs(200);
}

} // namespace

int main(int argc, char *argv[])
{
    bench::QuickApp quick(argc, argv);
    QGuiApplication &app = quick.app();
    int panels = 6;
    QString shot, serviceUrl;
    QSize size(1920, 1080);
    Json shotArgs = Json::parse(R"({"id":5,"type":2,"name":"期中冲刺"})");
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--panels"))
            panels = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--shot"))
            shot = args[++i];
        else if (args[i] == QLatin1String("--size"))
            size = QSize(args[i + 1].section(u'x', 0, 0).toInt(), args[i + 1].section(u'x', 1, 1).toInt()),
            ++i;
        else if (args[i] == QLatin1String("--service"))
            serviceUrl = args[++i];
        else if (args[i] == QLatin1String("--id"))
            shotArgs["id"] = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--type"))
            shotArgs["type"] = args[++i].toInt();
    }
    if (shotArgs["type"] == 1)
        shotArgs["name"] = "强化练习";

    FakeService service;
    if (!service.listen())
        return 1;
    const Json data = practiceSet();
    service.onFunc(QStringLiteral("exerciseAnswer"), [&](const Json &, FakeService::Exchange &x) {
        x.replyJson(FakeService::functionReply(QStringLiteral("exerciseAnswer"), data, std::nullopt));
    });
    service.onFunc(QStringLiteral("QuestionAnswer"), [](const Json &, FakeService::Exchange &x) {
        x.replyJson(
            FakeService::functionReply(QStringLiteral("QuestionAnswer"), Json::object(), std::nullopt));
    });
    Agent::instance().setBase(serviceUrl.isEmpty() ? service.baseUrl() : QUrl(serviceUrl));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Kalvo\nWindow { width: 1920; height: 1080; color: \"#0b1f4f\"\n"
                      "  RouteHost { anchors.fill: parent; transitionDuration: 0 } }",
                      QUrl(QStringLiteral("qrc:/bench/View.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::printf("%s\n", qPrintable(component.errorString()));
        return 1;
    }
    window->resize(size);
    ScreenUtil::instance().setScreenSize(size.width(), size.height());
    window->show();
    waitMs(300);
    if (!shot.isEmpty()) {
        firstFrame(window, shotArgs);
        QQuickItem *list = findIn(page(), QStringLiteral("questionList"));
        auto *model = list ? qobject_cast<PracticeQuestionModel *>(list->property("model").value<QObject *>())
                           : nullptr;
        if (model && model->rowCount() > 2) {
            model->markWrong(1);
            model->toggleSolution(0);
            waitMs(300);
            waitFor([] { return HtmlLayout::allSettled() && TexRenderer::instance().isIdle(); });
            waitMs(800);
        }
        nextFrame(window);
        window->grabWindow().save(shot);
        std::printf("%s\n", qPrintable(shot));
        return 0;
    }
    std::printf("bench/practice_list: 50 questions (answers with 2 formulas, stems with 5, 4 options), 1920 "
                "x 1080\n");

    TexRenderer::instance().restartEngine();
    TexRenderer::instance().clearCache(true);
    HtmlLayout::clearCache();
    std::printf("first frame, formula cache cold: %.1f ms\n", firstFrame(window));
    leave();
    std::printf("first frame, formula cache warm: %.1f ms\n", firstFrame(window));

    // Warm every card once, then flick from top to bottom one step a frame.
    QQuickItem *list = findIn(page(), QStringLiteral("questionList"));
    auto bottom = [list] {
        return list->property("originY").toReal() + list->property("contentHeight").toReal() +
               list->property("bottomMargin").toReal() - list->height();
    };
    for (int pass = 0; pass < 2; ++pass) {
        list->setProperty("contentY", -list->property("topMargin").toReal());
        nextFrame(window);
        StallMeter meter;
        if (pass == 1)
            meter.start();
        while (list->property("contentY").toReal() < bottom() - 1) {
            list->setProperty("contentY", std::min(bottom(), list->property("contentY").toReal() + 60));
            nextFrame(window);
            if (pass == 0)
                waitFor([] { return HtmlLayout::allSettled() && TexRenderer::instance().isIdle(); });
        }
        if (pass == 1) {
            int over16 = 0;
            const double longest = meter.stop(&over16);
            std::printf(
                "flick top to bottom, warm: longest UI turn %.1f ms, turns over 16 ms: %d, UI thread's own "
                "work in the busiest turn %.1f ms  [target: none over 16 ms]\n",
                longest, over16, meter.busiest());
        }
    }

    // Open panels, one after another, from a tap to the frame that shows it laid out.
    auto *model = qobject_cast<PracticeQuestionModel *>(list->property("model").value<QObject *>());
    std::vector<double> times;
    list->setProperty("contentY", -list->property("topMargin").toReal());
    nextFrame(window);
    // A first round converts the panels' formulas; the second is timed.
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < panels && model; ++k) {
            // The card is on screen, as for a tap.
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, k), Q_ARG(int, 0));
            nextFrame(window);
            QElapsedTimer t;
            t.start();
            model->toggleSolution(k);
            waitFor([&] { return findIn(page(), QStringLiteral("bottom_%1_true").arg(k)) != nullptr; });
            waitFor([] { return HtmlLayout::allSettled() && TexRenderer::instance().isIdle(); });
            nextFrame(window);
            if (round == 1)
                times.push_back(t.nsecsElapsed() / 1e6);
            waitMs(500); // the scroll into view
        }
    }
    std::sort(times.begin(), times.end());
    if (!times.empty())
        std::printf("opening a panel, warm (%zu): median %.1f ms, max %.1f ms  [target < 100 ms]\n",
                    times.size(), times[times.size() / 2], times.back());
    leave();
    return 0;
}
