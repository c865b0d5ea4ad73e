// The AI teacher panel while an answer streams: an answer with a formula in every third
// sentence, in pieces of two characters every 20 ms, shown by the panel in a 1920 x 1080
// window. The UI thread's processor time per message is measured
// - for a 4 KB answer with no earlier entry in the conversation and with ten (each with an
//   answer of formulas): earlier entries must not be laid out again, so the two should cost
//   about the same;
// - for answers of 1 KB and 16 KB: a piece must cost the same however much came before it.
// The UI thread waits for the messages without spinning, so its processor time is the work
// the messages make. The longest own work of the UI thread between two turns of its event
// loop is the stall a student would feel.
//
// With --rest: the panel at rest once its opening is answered (the head asleep, nothing
// streaming), beside a bare window of the same size showing the head's frame sequence alone:
// the process's processor time as a share of a core and the frames drawn per second
// [target: within 1.5x of the bare window].
//
//   bench_ai_panel [--pieces-ms N] [--size WxH] [--shot file.png] [--only KB] [--rest [--seconds N]]
//   (under Xvfb: xvfb-run -s "-screen 0 1920x1080x24"); --shot saves the window at the end.
#include "base/provider_create.h"
#include "bench/support/cpu_clock.h"
#include "bench/support/quick_app.h"
#include "bench/support/quick_items.h"
#include "bench/support/stall_meter.h"
#include "pages/video/ai_teacher_new_widget_state.h"
#include "platform/screen_util.h"
#include "providers/lesson_new_provider.h"
#include "tests/support/fake_service.h"
#include "utils/agent.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

constexpr double ratioLimit = 1.2;       // ten earlier entries against none
constexpr double lengthRatioLimit = 1.3; // a 16 KB answer against a 1 KB one, per piece
constexpr double stallLimitMs = 16;

const QByteArray windowQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Window {
    width: ScreenUtil.screenWidth
    height: ScreenUtil.screenHeight
    color: "#0b1a33"
    AiTeacherNewWidget {
        objectName: "panel"
        x: ScreenUtil.w(1360)
        y: ScreenUtil.h(40)
        width: ScreenUtil.w(540)
        height: ScreenUtil.h(1000)
    }
}
)";

// The head as the panel places it, alone in a window.
const QByteArray headQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Window {
    width: ScreenUtil.screenWidth
    height: ScreenUtil.screenHeight
    color: "#0b1a33"
    AiHeadGifWidget {
        x: ScreenUtil.w(1360) + (ScreenUtil.w(540) - width) / 2
        y: ScreenUtil.h(40) + ScreenUtil.h(10)
        width: ScreenUtil.w(182)
        height: ScreenUtil.w(182)
        status: 0
    }
}
)";

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// About `bytes` of UTF-8 with a formula in every third step, as the service writes them.
QString answerOf(int bytes)
{
    QString text;
    for (int i = 0; text.toUtf8().size() < bytes; ++i) {
        text +=
            QStringLiteral("第%1步：把已知条件代入，直角三角形两条直角边的平方和等于斜边的平方，").arg(i + 1);
        if (i % 3 == 0)
            text += QStringLiteral("\\(a_{%1}^2+b_{%1}^2=c_{%1}^2\\)，").arg(i + 1);
        text += QStringLiteral("再检查单位和结果是否合理。");
    }
    return text;
}

// Turns the event loop until `done`, sleeping while nothing is to be done.
bool waitIdle(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QTimer wake; // to look at the clock now and then
    wake.start(50);
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QStringList piecesOf(const QString &text, int size)
{
    QStringList list;
    for (qsizetype at = 0; at < text.size(); at += size)
        list << text.mid(at, size);
    return list;
}

QByteArray frame(const Json &message)
{
    return "data: " + QByteArray::fromStdString(json::dump(message)) + "\n\n";
}

class Counter : public QObject
{
    Q_OBJECT
public:
    int n = 0;
public Q_SLOTS:
    void count() { ++n; }
};

struct Run
{
    double perMessageUs = 0;
    double busiestMs = 0;
    double longestGapMs = 0;
    int gapsOver16 = 0;
    int messages = 0;
    int shown = 0;       // layouts of the streaming answer shown while it streamed
    double layoutMs = 0; // processor time of the layout threads, per message
};

// Every item under `root` with the object name `name`.
void findAll(QQuickItem *root, const QString &name, QList<QQuickItem *> *out)
{
    if (root->objectName() == name)
        out->append(root);
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        findAll(child, name, out);
}

// Processor time of the threads named `name`, in ms (to the clock tick).
double threadsCpuMs(const QByteArray &name)
{
    double ms = 0;
    const long tick = sysconf(_SC_CLK_TCK);
    QDir tasks(QStringLiteral("/proc/self/task"));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            ms += (fields.at(11).toDouble() + fields.at(12).toDouble()) * 1000.0 / double(tick);
    }
    return ms;
}

struct Rest
{
    double cpuShare = 0;
    double framesPerSecond = 0;
};

// The process's processor time and the frames `window` draws over `seconds` of real time.
Rest measureRest(QQuickWindow *window, int seconds)
{
    int frames = 0;
    const QMetaObject::Connection counting = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);
    const double cpu = bench::cpuSeconds();
    QElapsedTimer t;
    t.start();
    bench::wait(seconds * 1000);
    const double elapsed = double(t.nsecsElapsed()) / 1e9;
    Rest rest{(bench::cpuSeconds() - cpu) / elapsed, frames / elapsed};
    QObject::disconnect(counting);
    return rest;
}

class Bench
{
public:
    explicit Bench(int pieceMs) : _pieceMs(pieceMs)
    {
        if (!_service.listen())
            qFatal("cannot listen");
        Agent::instance().setBase(_service.baseUrl());
        _service.onFunc(QStringLiteral("sendChat"), [this](const Json &, FakeService::Exchange &x) {
            x.beginChunked();
            const bool slow = _slow;
            const QStringList pieces = slow ? piecesOf(answerOf(_bytes), 2) : QStringList{earlierAnswer()};
            for (const QString &p : pieces)
                x.chunk(frame(Json{{"type", "answer"}, {"answer", json::str(p)}}), slow ? _pieceMs : 0);
            x.chunk(frame(Json{{"type", "end"}, {"answer", ""}, {"chat_id", 9}}), slow ? _pieceMs : 0);
            x.endChunked();
        });
        _engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    static QString earlierAnswer()
    {
        return QStringLiteral(
            "先回到定义：\\(a^2+b^2=c^2\\)，比如 \\(\\sqrt{3^2+4^2}=5\\)，再看 \\(\\frac{1}{2}ab\\)。");
    }

    Run run(int earlier, int bytes, const QString &shot = QString())
    {
        _bytes = bytes;
        LessonNewProvider &holder = *ProviderCreate::get<LessonNewProvider>();
        holder.resetAiData();
        _slow = false;
        QQmlComponent component(&_engine);
        component.setData(windowQml, QUrl(QStringLiteral("qrc:/bench/AiPanel.qml")));
        std::unique_ptr<QObject> root(component.create());
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        if (!window)
            qFatal("%s", qPrintable(component.errorString()));
        window->show();
        auto *panel = bench::find(window->contentItem(), QStringLiteral("panel"));
        auto *state = panel->findChild<AiTeacherNewWidgetState *>();
        auto ended = [&holder] {
            const quint64 g = holder.answerGeneration();
            return [&holder, g] { return !holder.isAnswerRunning(g); };
        };
        bench::waitFor(ended()); // the opening
        for (int i = 0; i < earlier; ++i) {
            bench::waitFor([&holder] { return !holder.isAnswering(); });
            holder.setInputText(QStringLiteral("第%1个问题：为什么是平方？").arg(i + 1));
            state->send();
            bench::waitFor(ended());
        }
        bench::waitFor([&holder] { return !holder.isAnswering(); });
        bench::waitMs(1500); // formulas converted, pictures settled

        _slow = true;
        Run result;
        StallMeter meter;
        holder.setInputText(QStringLiteral("请一步步讲"));
        meter.start();
        const qint64 cpu = threadCpuNs();
        const double layoutCpu = threadsCpuMs("html layout");
        state->send();
        const quint64 generation = holder.answerGeneration();
        // The new entry's answer, the one without text yet.
        QMetaObject::Connection counting;
        waitIdle(
            [&] {
                QList<QQuickItem *> answers;
                findAll(window->contentItem(), QStringLiteral("answer"), &answers);
                for (QQuickItem *answer : std::as_const(answers)) {
                    auto *layout = answer->property("htmlLayout").value<QObject *>();
                    if (layout && answer->property("html").toString().isEmpty()) {
                        counting =
                            QObject::connect(layout, SIGNAL(layoutChanged()), &_counter, SLOT(count()));
                        return true;
                    }
                }
                return !holder.isAnswerRunning(generation);
            },
            30000);
        _counter.n = 0;
        waitIdle([&holder, generation] { return !holder.isAnswerRunning(generation); }, 300000);
        const qint64 used = threadCpuNs() - cpu;
        result.shown = _counter.n;
        QObject::disconnect(counting);
        result.longestGapMs = meter.stop(&result.gapsOver16);
        result.busiestMs = meter.busiest();
        result.messages = int(piecesOf(answerOf(bytes), 2).size()) + 1;
        result.perMessageUs = double(used) / 1e3 / result.messages;
        result.layoutMs = (threadsCpuMs("html layout") - layoutCpu) / result.messages;
        if (!shot.isEmpty()) {
            bench::waitMs(1500);
            window->grabWindow().save(shot);
        }
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return result;
    }

    // The panel once its opening is answered, then the head alone.
    void rest(int seconds)
    {
        LessonNewProvider &holder = *ProviderCreate::get<LessonNewProvider>();
        holder.resetAiData();
        _slow = false;
        auto show = [this](const QByteArray &qml) {
            QQmlComponent component(&_engine);
            component.setData(qml, QUrl(QStringLiteral("qrc:/bench/AiPanelRest.qml")));
            std::unique_ptr<QObject> root(component.create());
            auto *window = qobject_cast<QQuickWindow *>(root.get());
            if (!window)
                qFatal("%s", qPrintable(component.errorString()));
            window->show();
            return root;
        };
        std::unique_ptr<QObject> panel = show(windowQml);
        const quint64 g = holder.answerGeneration();
        bench::waitFor([&holder, g] { return !holder.isAnswerRunning(g) && !holder.isAnswering(); });
        bench::waitMs(2000); // formulas converted, the head back asleep, any fade over
        const Rest atRest = measureRest(qobject_cast<QQuickWindow *>(panel.get()), seconds);
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        std::unique_ptr<QObject> head = show(headQml);
        bench::waitMs(2000);
        const Rest bare = measureRest(qobject_cast<QQuickWindow *>(head.get()), seconds);
        std::printf("  panel at rest      %6.1f %% of a core, %5.1f frames/s\n", 100 * atRest.cpuShare,
                    atRest.framesPerSecond);
        std::printf("  the head alone     %6.1f %% of a core, %5.1f frames/s\n", 100 * bare.cpuShare,
                    bare.framesPerSecond);
        std::printf("  ratio %.2f (limit 1.5)\n", atRest.cpuShare / bare.cpuShare);
    }

private:
    FakeService _service;
    QQmlEngine _engine;
    int _pieceMs;
    bool _slow = false;
    int _bytes = 4096;
    Counter _counter;
};

void print(const Run &r)
{
    std::printf(
        " %8.1f us per message (%d messages), busiest own work %6.2f ms, "
        "longest gap %6.2f ms, %d gaps over 16 ms; %d layouts shown, layout threads %.2f ms per message\n",
        r.perMessageUs, r.messages, r.busiestMs, r.longestGapMs, r.gapsOver16, r.shown, r.layoutMs);
}

} // namespace

int main(int argc, char *argv[])
{
    bench::QuickApp quick(argc, argv);
    QGuiApplication &app = quick.app();
    int pieceMs = 20;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--pieces-ms")); at >= 0 && at + 1 < args.size())
        pieceMs = qMax(1, args.at(at + 1).toInt());
    QSize size(1920, 1080);
    if (const qsizetype at = args.indexOf(QStringLiteral("--size")); at >= 0 && at + 1 < args.size())
        size =
            QSize(args.at(at + 1).section(u'x', 0, 0).toInt(), args.at(at + 1).section(u'x', 1, 1).toInt());
    QString shot;
    if (const qsizetype at = args.indexOf(QStringLiteral("--shot")); at >= 0 && at + 1 < args.size())
        shot = args.at(at + 1);
    ScreenUtil::instance().setScreenSize(size.width(), size.height());

    int only = 0; // KB of the one answer to stream, for profiling
    if (const qsizetype at = args.indexOf(QStringLiteral("--only")); at >= 0 && at + 1 < args.size())
        only = qMax(1, args.at(at + 1).toInt());

    std::printf(
        "bench/ai_panel: answers with a formula in every third step, in 2-character pieces every %d ms\n",
        pieceMs);
    Bench bench(pieceMs);
    auto runOne = [&bench](const char *name, int earlier, int bytes, const QString &shotFile = QString()) {
        const Run r = bench.run(earlier, bytes, shotFile);
        std::printf("  %-34s", QStringLiteral("%1 (%2 bytes)")
                                   .arg(QLatin1String(name))
                                   .arg(answerOf(bytes).toUtf8().size())
                                   .toUtf8()
                                   .constData());
        print(r);
        return r;
    };
    if (args.contains(QStringLiteral("--rest"))) {
        int seconds = 5;
        if (const qsizetype at = args.indexOf(QStringLiteral("--seconds")); at >= 0 && at + 1 < args.size())
            seconds = qMax(1, args.at(at + 1).toInt());
        std::printf("bench/ai_panel: the panel at rest for %d s\n", seconds);
        Bench(pieceMs).rest(seconds);
        return 0;
    }
    if (only > 0) {
        runOne("answer", 0, only * 1024, shot);
        return 0;
    }
    const Run none = runOne("4 KB, no earlier entry", 0, 4096);
    const Run ten = runOne("4 KB, ten earlier entries", 10, 4096, shot);
    const Run small = runOne("1 KB answer", 0, 1024);
    const Run large = runOne("16 KB answer", 0, 16384);
    const double ratio = ten.perMessageUs / none.perMessageUs;
    const double lengthRatio = large.perMessageUs / small.perMessageUs;
    std::printf("  ratio ten earlier / none %.2f (limit %.1f)\n", ratio, ratioLimit);
    std::printf("  ratio 16 KB / 1 KB per piece %.2f (limit %.1f)\n", lengthRatio, lengthRatioLimit);
    double busiest = 0;
    for (const Run *r : {&none, &ten, &small, &large})
        busiest = qMax(busiest, r->busiestMs);
    std::printf("  busiest own work of a turn %.2f ms (limit %.0f)\n", busiest, stallLimitMs);
    const bool ok = ratio <= ratioLimit && lengthRatio <= lengthRatioLimit && busiest <= stallLimitMs;
    std::printf("%s\n", ok ? "ok" : "OVER THE LIMIT");
    return ok ? 0 : 1;
}

#include "main.moc"
