// What the moving marks cost in a 1920 x 1080 window: the "now playing" bars, the "still
// writing" dots and the AI panel's border pulse, alone and over a stand-in for a playing video (a 1280 x 720
// rectangle changing 25 times a second on a plain timer). Each case is set beside its floor, a plain
// rectangle of the mark's size changing as often as the mark steps, and beside the same motion
// as Qt Quick property animations (which have the window draw as often as it can). Prints the
// process's CPU time (UI and render threads) as a share of one core and the frames the window
// drew per second; the cases go round `--rounds` times, so each line gives its spread (the
// lowest and the highest of the rounds). Figures only; it passes or fails nothing.
//
//   bench_marks [--seconds N] [--rounds R]     (run on a display: scripts or with-display)
#include "bench/support/cpu_clock.h"
#include "platform/screen_util.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

using bench::cpuSeconds;

using bench::wait;

const QByteArray sceneQml = R"(
import QtQuick
import Kalvo
import Bench
Window {
    id: win
    width: 1920
    height: 1080
    color: "#0d2a5c"
    visible: true
    property string show: "floor"
    readonly property bool video: show.startsWith("video")
    readonly property string mark: video ? show.substring(6) : show

    // The video's stand-in: 25 changes a second.
    Ticker { id: frames; interval: 40; running: win.video }
    Rectangle {
        x: 600; y: 100; width: 1280; height: 720
        visible: win.video
        color: frames.odd ? "#203040" : "#304050"
    }
    // The floor: a bar-sized rectangle changing as often as a mark steps.
    Ticker { id: steps; interval: 33; running: win.mark === "floor" }
    Rectangle {
        x: 100; y: 100 + 42 - height; width: 10; height: steps.odd ? 42 : 17
        visible: win.mark === "floor"
        color: "#1EF9FF"
    }
    PlayingMark {
        x: 100; y: 100; width: 42; height: 42
        visible: win.mark === "bars"
    }
    AnsweringMark {
        x: 100; y: 200
        visible: win.mark === "dots"
    }
    GradientBorderPainter {
        x: 1300; y: 100; width: 520; height: 880
        radius: 15
        pulsing: true
        visible: win.mark === "pulse"
    }
    GradientBorderPainter {
        id: animatedPulse
        x: 1300; y: 100; width: 520; height: 880
        radius: 15
        visible: win.mark === "pulse-animated"
        SequentialAnimation on animationValue {
            running: animatedPulse.visible
            loops: Animation.Infinite
            NumberAnimation { from: 0; to: 1; duration: 1200 }
            NumberAnimation { from: 1; to: 0; duration: 1200 }
        }
    }
    // The same motions as property animations.
    Row {
        x: 100; y: 100; width: 42; height: 42
        spacing: width / 7
        visible: win.mark === "bars-animated"
        Repeater {
            model: 3
            Item {
                id: slot
                required property int index
                width: 10; height: 42
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width; radius: width / 2; color: "#1EF9FF"
                    height: slot.height * 0.4
                    SequentialAnimation on height {
                        running: slot.visible
                        loops: Animation.Infinite
                        PauseAnimation { duration: slot.index * 160 }
                        NumberAnimation { to: slot.height; duration: 320; easing.type: Easing.InOutSine }
                        NumberAnimation { to: slot.height * 0.3; duration: 320; easing.type: Easing.InOutSine }
                        PauseAnimation { duration: (2 - slot.index) * 160 }
                    }
                }
            }
        }
    }
    Row {
        x: 100; y: 200
        spacing: 8
        visible: win.mark === "dots-animated"
        Repeater {
            model: 3
            Rectangle {
                id: dot
                required property int index
                width: 10; height: 10; radius: 5; color: "#1EF9FF"
                SequentialAnimation on opacity {
                    running: dot.visible
                    loops: Animation.Infinite
                    PauseAnimation { duration: dot.index * 200 }
                    NumberAnimation { from: 0.35; to: 1; duration: 300; easing.type: Easing.InOutQuad }
                    NumberAnimation { to: 0.35; duration: 300; easing.type: Easing.InOutQuad }
                    PauseAnimation { duration: (2 - dot.index) * 200 }
                }
            }
        }
    }
}
)";

// Flips `odd` at its interval on a plain timer (a QML Timer runs the animation driver, which
// redraws the window every frame).
class Ticker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running WRITE setRunning)
    Q_PROPERTY(int interval READ interval WRITE setInterval)
    Q_PROPERTY(bool odd READ odd NOTIFY oddChanged)
public:
    Ticker()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        connect(&_timer, &QTimer::timeout, this, [this] {
            _odd = !_odd;
            Q_EMIT oddChanged();
        });
    }
    bool running() const { return _timer.isActive(); }
    void setRunning(bool on) { on ? _timer.start() : _timer.stop(); }
    int interval() const { return _timer.interval(); }
    void setInterval(int ms) { _timer.setInterval(ms); }
    bool odd() const { return _odd; }
Q_SIGNALS:
    void oddChanged();

private:
    QTimer _timer;
    bool _odd = false;
};

struct Spread
{
    double low = 1e9, high = 0;
    void add(double v)
    {
        low = qMin(low, v);
        high = qMax(high, v);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char *name, int fallback) {
        const int at = args.indexOf(QString::fromLatin1(name));
        return at >= 0 ? args.value(at + 1).toInt() : fallback;
    };
    const int seconds = option("--seconds", 4);
    const int rounds = option("--rounds", 3);

    qmlRegisterType<Ticker>("Bench", 1, 0, "Ticker");
    ScreenUtil::instance().setScreenSize(1920, 1080);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(sceneQml, QUrl(QStringLiteral("qrc:/bench/Marks.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    int frames = 0;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);

    const QList<QPair<const char *, const char *>> cases{
        {"floor", "floor: a bar changing 30 times a second"},
        {"bars", "playing bars"},
        {"bars-animated", "playing bars as animations"},
        {"dots", "answering dots"},
        {"dots-animated", "answering dots as animations"},
        {"pulse", "AI border pulse"},
        {"pulse-animated", "AI border pulse as an animation"},
        {"video", "video: 25 changes a second"},
        {"video bars", "video and playing bars"},
        {"video bars-animated", "video and bars as animations"},
        {"video dots", "video and answering dots"},
        {"video dots-animated", "video and dots as animations"},
        {"video pulse", "video and AI border pulse"},
        {"video pulse-animated", "video and pulse as an animation"},
        {"hidden", "all hidden"},
    };
    QMap<QByteArray, Spread> cpu, fps;
    for (int round = 0; round < rounds; ++round) {
        for (const auto &[show, label] : cases) {
            window->setProperty("show", QString::fromLatin1(show));
            wait(700);
            frames = 0;
            const double before = cpuSeconds();
            QElapsedTimer wall;
            wall.start();
            wait(seconds * 1000);
            const double elapsed = wall.nsecsElapsed() / 1e9;
            cpu[show].add(100 * (cpuSeconds() - before) / elapsed);
            fps[show].add(frames / elapsed);
        }
    }
    std::printf("bench/marks: %d rounds of %d s, 1920 x 1080 (lowest - highest)\n", rounds, seconds);
    std::printf("%-40s %16s %16s\n", "case", "cpu %", "frames/s");
    for (const auto &[show, label] : cases) {
        const Spread c = cpu.value(show), f = fps.value(show);
        std::printf("%-40s %7.1f - %6.1f %7.1f - %6.1f\n", label, c.low, c.high, f.low, f.high);
    }
    return 0;
}

#include "main.moc"
