// The quiz's frames: a quiz of ten questions played through by a script in a 1920 x 1080
// window, every other question answered wrong first (the shake), each then right (the
// turning picture) and moved on (the page move), and at the end the summary's count-up.
// Every frame of those animations is timed: the render thread from the start of its
// synchronisation to the swap (the UI thread waits for the synchronisation), its own
// processor time in that, the UI thread's processor time per frame, and the gaps between
// frames on either thread. A standing page
// with one tiny item moving gives the window's own cost per frame (with a software renderer
// most of a frame is drawing the whole window). The same quiz is played with formulas and
// with plain text; the formulas come from the cache, converted in a round played before,
// so the two should cost about the same.
//
//   bench_quiz [--questions N] [--rounds N]      (under Xvfb: xvfb-run -s "-screen 0 1920x1080x24")
#include "bench/support/quick_app.h"
#include "components/video_components/answer_result_state.h"
#include "components/video_components/quiz_summary.h"
#include "platform/html/html_layout.h"
#include "platform/html/tex_renderer.h"
#include "platform/screen_util.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Question n, with formulas or with plain text of about the same length in their place.
Json question(int n, bool formulas)
{
    const std::string a = std::to_string(n + 2), b = std::to_string(n + 3);
    auto f = [&](const std::string &tex, const std::string &plain) {
        return formulas ? "<tex>" + tex + "</tex>" : plain;
    };
    const std::string caption =
        "已知 " + f("f(x)=\\frac{" + a + "x+1}{x-" + b + "}", "f(x) = (" + a + "x+1)/(x-" + b + ")") +
        "，且 " + f("\\sqrt{x^2+" + a + "}=" + b, "根号下 x²+" + a + " 等于 " + b) + "，求 " +
        f("f(" + a + ")", "f(" + a + ")") + " 的值。";
    Json options = Json::array(
        {f("\\frac{" + a + "}{" + b + "}", a + "/" + b), f(a + "\\sqrt{" + b + "}", a + "√" + b),
         f("-\\frac{" + b + "}{" + a + "}", "-" + b + "/" + a), f(a + "^{" + b + "}", a + "^" + b)});
    static const char *letters[] = {"A", "B", "C", "D"};
    return {{"question_id", std::to_string(7000 + n)},
            {"content",
             {{"type", "单选题"},
              {"solution", letters[n % 4]},
              {"content", {{"caption", caption}, {"options", options}}}}}};
}

Json quizOf(int count, bool formulas)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(question(i, formulas));
    return list;
}

struct Stats
{
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double at(double q) const
    {
        if (values.empty())
            return 0;
        std::vector<double> s = values;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, size_t(q * double(s.size())))];
    }
    double median() const { return at(0.5); }
    double p95() const { return at(0.95); }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
    int over(double limit) const
    {
        return int(std::count_if(values.begin(), values.end(), [&](double v) { return v > limit; }));
    }
};

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The frames the window makes: for each, when its synchronisation began and when it was
// swapped, the render thread's own processor time in between, and the UI thread's processor
// time since the frame before (its animation step, bindings, polish and its share of the
// synchronisation), all on one clock.
class FrameMeter
{
public:
    explicit FrameMeter(QQuickWindow *window)
    {
        _clock.start();
        QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window, [this] { sync(); }, Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [this] { swapped(); }, Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::afterAnimating, window, [this] { animated(); }, Qt::DirectConnection);
    }
    qint64 now() const { return _clock.nsecsElapsed(); }
    struct Frame
    {
        qint64 syncAt;
        qint64 swappedAt;
        qint64 renderCpu; // ns
        qint64 uiCpu;     // ns, since the UI thread's previous frame
        qint64 uiGap;     // ns, since the UI thread's previous frame
    };
    std::vector<Frame> framesBetween(qint64 from, qint64 to) const
    {
        std::lock_guard lock(_mutex);
        std::vector<Frame> out;
        for (const Frame &f : _frames) {
            if (f.swappedAt >= from && f.swappedAt <= to)
                out.push_back(f);
        }
        return out;
    }

private:
    void animated() // UI thread, once a frame
    {
        const qint64 cpu = threadCpuNs(), t = _clock.nsecsElapsed();
        std::lock_guard lock(_mutex);
        _uiCpu = _lastUiCpu >= 0 ? cpu - _lastUiCpu : 0;
        _uiGap = _lastUiAt >= 0 ? t - _lastUiAt : 0;
        _lastUiCpu = cpu;
        _lastUiAt = t;
    }
    void sync() // render thread, UI thread blocked
    {
        const qint64 t = _clock.nsecsElapsed(), cpu = threadCpuNs();
        std::lock_guard lock(_mutex);
        _syncAt = t;
        _syncCpu = cpu;
    }
    void swapped() // render thread
    {
        const qint64 t = _clock.nsecsElapsed(), cpu = threadCpuNs();
        std::lock_guard lock(_mutex);
        if (_syncAt >= 0)
            _frames.push_back({_syncAt, t, cpu - _syncCpu, _uiCpu, _uiGap});
        _syncAt = -1;
    }
    QElapsedTimer _clock;
    mutable std::mutex _mutex;
    std::vector<Frame> _frames;
    qint64 _syncAt = -1, _syncCpu = 0, _uiCpu = 0, _uiGap = 0, _lastUiCpu = -1, _lastUiAt = -1;
};

// Turns the event loop for `ms` without spinning: the UI thread's processor time is measured.
void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Until every question view shows its result and the formula thread has nothing to do.
void waitSettled()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000 && !(HtmlLayout::allSettled() && TexRenderer::instance().isIdle()))
        waitMs(10);
    waitMs(100); // and its pictures are on screen
}

struct Phase
{
    explicit Phase(const char *n) : name(n) {}
    const char *name;
    Stats work;   // synchronisation to swap, ms
    Stats render; // the render thread's own processor time in that, ms
    Stats ui;     // the UI thread's processor time per frame, ms
    Stats gaps;   // swap to swap, ms
    Stats uiGaps; // the UI thread's frame to frame, ms
    int frames = 0;
};

struct Run
{
    Phase idle{"standing page, one small item moving (the window's own cost per frame)"};
    Phase shake{"wrong answer (shake, 1 s)"};
    Phase turn{"right answer (turning picture, 0.5 s)"};
    Phase move{"page move (0.5 s)"};
    Phase count{"summary count-up (1 s)"};
};

void record(Phase &phase, const FrameMeter &meter, qint64 from, qint64 to)
{
    const auto frames = meter.framesBetween(from, to);
    for (size_t i = 0; i < frames.size(); ++i) {
        phase.work.add((frames[i].swappedAt - frames[i].syncAt) / 1e6);
        phase.render.add(frames[i].renderCpu / 1e6);
        phase.ui.add(frames[i].uiCpu / 1e6);
        if (i > 0) {
            phase.gaps.add((frames[i].swappedAt - frames[i - 1].swappedAt) / 1e6);
            phase.uiGaps.add(frames[i].uiGap / 1e6);
        }
    }
    phase.frames += int(frames.size());
}

QQmlComponent &spinnerComponent(QQmlEngine &engine)
{
    static QQmlComponent component(&engine);
    if (component.status() == QQmlComponent::Null)
        component.setData(
            "import QtQuick\nRectangle { x: 4; y: 4; width: 2; height: 2; color: \"#1EF9FF\"\n"
            "NumberAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite } }",
            QUrl(QStringLiteral("qrc:/bench/Spinner.qml")));
    return component;
}

// Plays one quiz in the window and times its animations.
Run play(QQmlEngine &engine, QQuickWindow &window, FrameMeter &meter, const Json &questions)
{
    Run run;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Kalvo
AnswerResultWidget {
    x: 40; y: 130; width: 1380; height: 910
}
)",
                      QUrl(QStringLiteral("qrc:/bench/Quiz.qml")));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
    if (!item) {
        std::printf("cannot make the quiz: %s\n", qPrintable(component.errorString()));
        return run;
    }
    item->setParentItem(window.contentItem());
    item->setProperty("questions", json::toVariant(questions));
    auto *quiz = item->property("quiz").value<AnswerResultState *>();
    for (int i = 0; i < quiz->count(); ++i) {
        waitSettled();
        QuestionPageState *page = quiz->page(i);
        const int right = page->question().solution.at(0).unicode() - u'A';
        if (i == 0) {
            // The page standing; a 2 px square turning in a corner makes the window draw frames.
            QQuickItem *spinner = qobject_cast<QQuickItem *>(spinnerComponent(engine).create());
            spinner->setParentItem(window.contentItem());
            waitMs(100);
            const qint64 from = meter.now();
            waitMs(1000);
            record(run.idle, meter, from, meter.now());
            delete spinner;
            waitMs(50);
        }
        if (i % 2 == 0) { // the even ones wrong first
            const qint64 from = meter.now();
            page->answer((right + 1) % 4);
            waitMs(QuestionPageState::feedbackMs);
            record(run.shake, meter, from, meter.now());
            waitMs(50);
        }
        qint64 from = meter.now();
        page->answer(right);
        waitMs(QuestionPageState::turnMs);
        record(run.turn, meter, from, meter.now());
        while (!quiz->moving() && !quiz->isCompleted())
            waitMs(1);
        if (quiz->isCompleted())
            break;
        from = meter.now();
        while (quiz->moving())
            waitMs(1);
        record(run.move, meter, from, meter.now());
    }
    const qint64 from = meter.now();
    waitMs(AnswerCompletedState::countMs + 100);
    record(run.count, meter, from, meter.now());
    item.reset();
    waitMs(100);
    return run;
}

void merge(Phase &into, const Phase &from)
{
    for (auto [to, of] : {std::pair{&into.work, &from.work}, std::pair{&into.render, &from.render},
                          std::pair{&into.ui, &from.ui}, std::pair{&into.gaps, &from.gaps},
                          std::pair{&into.uiGaps, &from.uiGaps}})
        to->values.insert(to->values.end(), of->values.begin(), of->values.end());
    into.frames += from.frames;
}

void printStats(const char *what, const Stats &f, const Stats &p)
{
    std::printf("    %-44s formulas: median %5.2f, p95 %5.2f, max %5.2f ms | plain text: median %5.2f, p95 "
                "%5.2f, max %5.2f ms\n",
                what, f.median(), f.p95(), f.max(), p.median(), p.p95(), p.max());
}

void printPhase(const Phase &f, const Phase &p)
{
    std::printf("  %s: %d and %d frames\n", f.name, f.frames, p.frames);
    printStats("frame, synchronisation to swap:", f.work, p.work);
    printStats("  the render thread's own processor time:", f.render, p.render);
    printStats("UI thread's processor time per frame:", f.ui, p.ui);
    printStats("swap to swap:", f.gaps, p.gaps);
    printStats("UI thread, frame to frame:", f.uiGaps, p.uiGaps);
    const double ratio = p.work.p95() > 0 ? f.work.p95() / p.work.p95() : 0;
    const double uiRatio = p.ui.p95() > 0 ? f.ui.p95() / p.ui.p95() : 0;
    std::printf("    formulas / plain text at p95: frame %.2fx, UI thread %.2fx  [target <= 1.2x]; frames "
                "over 16 ms: %d and %d  "
                "[target 0]\n",
                ratio, uiRatio, f.work.over(16), p.work.over(16));
}

} // namespace

int main(int argc, char *argv[])
{
    bench::QuickApp quick(argc, argv);
    QGuiApplication &app = quick.app();
    int count = 10, rounds = 1;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--questions"))
            count = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--rounds"))
            rounds = qMax(1, args[++i].toInt());
    }

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.setColor(QColor(0x0b, 0x1f, 0x4f));
    window.resize(1920, 1080);
    ScreenUtil::instance().setScreenSize(1920, 1080);
    FrameMeter meter(&window);
    window.show();
    waitMs(300);

    const Json formulas = quizOf(count, true), plain = quizOf(count, false);
    std::printf(
        "bench/quiz: %d questions, each a stem with 3 formulas and 4 options with one each (or the same as "
        "plain text), every other one answered wrong first, then right, then moved on, in a 1920 x 1080 "
        "window\n",
        count);
    QElapsedTimer cold;
    cold.start();
    play(engine, window, meter, formulas); // converts the formulas: the rounds below take them from the cache
    std::printf("first round, converting the formulas (not counted): %.1f s\n", cold.nsecsElapsed() / 1e9);

    Run withFormulas, withText;
    for (int r = 0; r < rounds; ++r) {
        for (bool f : {true, false}) {
            const Run one = play(engine, window, meter, f ? formulas : plain);
            Run &into = f ? withFormulas : withText;
            merge(into.idle, one.idle);
            merge(into.shake, one.shake);
            merge(into.turn, one.turn);
            merge(into.move, one.move);
            merge(into.count, one.count);
        }
    }
    printPhase(withFormulas.idle, withText.idle);
    printPhase(withFormulas.shake, withText.shake);
    printPhase(withFormulas.turn, withText.turn);
    printPhase(withFormulas.move, withText.move);
    printPhase(withFormulas.count, withText.count);
    return 0;
}
