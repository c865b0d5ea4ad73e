// The floor: a bare Qt Quick window built as the application's is (OpenGL, Basic style),
// showing one full-window picture that zooms from 1.0 to 1.5 over 20 seconds, again and
// again. Prints "ready" once it has drawn for a second, and "frames N" (the frames drawn so
// far) every second; it runs until it is ended.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <cstdio>

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    const QSize size =
        QGuiApplication::primaryScreen()->availableGeometry().size().boundedTo(QSize(1920, 1080));
    QQmlApplicationEngine engine;
    engine.loadData(
        QStringLiteral(
            "import QtQuick\n"
            "Window { width: %1; height: %2; color: 'black'; visible: true\n"
            "  Image { anchors.fill: parent; source: 'qrc:/assets/images/login_bg_1.png'\n"
            "    fillMode: Image.PreserveAspectCrop; sourceSize.width: 1920; sourceSize.height: 1080\n"
            "    smooth: true\n"
            "    NumberAnimation on scale { from: 1.0; to: 1.5; duration: 20000; loops: Animation.Infinite "
            "}\n"
            "  } }")
            .arg(size.width())
            .arg(size.height())
            .toUtf8());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    static std::atomic<qint64> frames{0};
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [] { ++frames; }, Qt::DirectConnection);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [] {
        std::printf("frames %lld\n", static_cast<long long>(frames.load()));
        std::fflush(stdout);
    });
    timer.start(1000);
    QTimer::singleShot(1000, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
