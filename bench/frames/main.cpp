// What the lesson page's animations cost while they run: the AI teacher's head, a title icon
// and the AI panel's pulsing border in a 1920 x 1080 window, each case for a few seconds of
// real time. Prints the process's CPU time (UI and render threads) as a share of one core,
// the frames the window drew per second, and the longest the UI thread was held up. Each
// animation is set beside a floor: a plain rectangle changing as often (25 times a second
// for the frame sequences, every frame for the pulse), which is what the window's redraw
// costs by itself. The wait indicators come after them: the Basic style's busy indicator the
// pages used to show, and our StepSpinner, beside a floor of a dot-sized square changing ten
// times a second (the indicator's own rate). The last case hides everything: it should cost
// nothing.
//
//   bench_frames [--seconds N] [--cases a,b,...]     (run on a display: scripts or with-display)
#include "bench/support/cpu_clock.h"
#include "platform/screen_util.h"

#include <QElapsedTimer>
#include <QGuiApplication>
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
import QtQuick.Controls.Basic
import Kalvo
import Bench
Window {
    id: win
    width: 1920
    height: 1080
    color: "#0d2a5c"
    visible: true
    property string show: "head"
    property real pulse: 0
    NumberAnimation on pulse {
        from: 0; to: 1; duration: 1200; loops: Animation.Infinite
        running: win.show === "all" || win.show === "floor60" || win.show === "border"
    }
    // The floors: a rectangle the size of the head changing 25 times a second (the head's
    // own rate), and a translucent one the size of the border changing every frame.
    FloorTicker {
        id: ticker
        running: win.show === "floor25"
    }
    FloorTicker {
        id: dotTicker
        interval: 100
        running: win.show === "floor10"
    }
    Rectangle {
        x: 900; y: 500; width: 8; height: 8
        visible: win.show === "floor10"
        color: dotTicker.odd ? "#1ef9ff" : "white"
    }
    BusyIndicator {
        x: 900; y: 500; width: 96; height: 96
        visible: win.show === "busy"
        running: visible
        palette.dark: "#1EF9FF"
    }
    StepSpinner {
        x: 900; y: 500; width: 96; height: 96
        visible: win.show === "spinner"
        running: visible
        color: "#1EF9FF"
    }
    Rectangle {
        x: 100; y: 400; width: 182; height: 182
        visible: win.show === "floor25"
        color: ticker.odd ? "#1ef9ff" : "#3a6bff"
    }
    Rectangle {
        x: 1300; y: 100; width: 520; height: 880
        visible: win.show === "floor60"
        color: "#1ef9ff"
        opacity: win.pulse
    }
    AiHeadGifWidget {
        x: 100; y: 100; width: implicitWidth; height: implicitHeight
        status: 1
        visible: win.show === "head" || win.show === "title" || win.show === "all"
    }
    VideoGifWidget {
        x: 400; y: 100; width: implicitWidth; height: implicitHeight
        name: "knowledge"
        visible: win.show === "all" || win.show === "title"
    }
    GradientBorderPainter {
        x: 1300; y: 100; width: 520; height: 880
        radius: 15
        animationValue: win.pulse < 0.5 ? 2 * win.pulse : 2 - 2 * win.pulse
        visible: win.show === "all" || win.show === "border"
    }
}
)";

// Flips `odd` every 40 ms (or `interval`) on a plain timer (a QML Timer runs the animation driver, which
// redraws the window every frame).
class FloorTicker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running WRITE setRunning)
    Q_PROPERTY(int interval READ interval WRITE setInterval)
    Q_PROPERTY(bool odd READ odd NOTIFY oddChanged)
public:
    FloorTicker()
    {
        _timer.setInterval(40);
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

} // namespace

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.contains(QStringLiteral("--seconds"))
                            ? args.value(args.indexOf(QStringLiteral("--seconds")) + 1).toInt()
                            : 5;

    qmlRegisterType<FloorTicker>("Bench", 1, 0, "FloorTicker");
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(sceneQml, QUrl(QStringLiteral("qrc:/bench/Frames.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    ScreenUtil::instance().setScreenSize(1920, 1080);
    int frames = 0;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);

    // The UI thread's longest hold-up: the greatest gap between the turns of a 1 ms timer.
    QElapsedTimer sinceTurn;
    qint64 longest = 0;
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        longest = qMax(longest, sinceTurn.nsecsElapsed());
        sinceTurn.restart();
    });

    std::printf("%-28s %10s %12s %14s\n", "case", "cpu %", "frames/s", "longest ms");
    QStringList only;
    if (const qsizetype at = args.indexOf(QStringLiteral("--cases")); at >= 0 && at + 1 < args.size())
        only = args.at(at + 1).split(QLatin1Char(','));
    for (const char *show :
         {"floor25", "head", "title", "floor60", "border", "all", "floor10", "busy", "spinner", "hidden"}) {
        if (!only.isEmpty() && !only.contains(QLatin1String(show)))
            continue;
        window->setProperty("show", QString::fromLatin1(show));
        wait(1500); // settled, preloaded
        frames = 0;
        longest = 0;
        const double cpu = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        sinceTurn.start();
        turns.start(1);
        wait(seconds * 1000);
        turns.stop();
        const double elapsed = wall.nsecsElapsed() / 1e9;
        const QByteArrayView name(show);
        const char *label = name == "floor25"   ? "floor: 25 changes/s"
                            : name == "head"    ? "head answering"
                            : name == "title"   ? "head and title icon"
                            : name == "floor60" ? "floor: a change every frame"
                            : name == "border"  ? "border pulse"
                            : name == "all"     ? "head, title icon, border pulse"
                            : name == "floor10" ? "floor: 10 changes/s"
                            : name == "busy"    ? "Basic busy indicator"
                            : name == "spinner" ? "StepSpinner"
                                                : "all hidden";
        std::printf("%-28s %10.1f %12.1f %14.1f\n", label, 100 * (cpuSeconds() - cpu) / elapsed,
                    frames / elapsed, longest / 1e6);
        std::fflush(stdout);
    }
    return 0;
}

#include "main.moc"
