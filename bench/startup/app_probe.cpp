// The application's own start-up, ending at the first frame of its root window.
#include "main/application.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdio>

int main(int argc, char *argv[])
{
    Application::prepareProcess();
    QGuiApplication app(argc, argv);
    Application::configure(app);
    return Application::exec(app, [](QQuickWindow *window) {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [] {
                std::printf("first frame\n");
                std::fflush(stdout);
                std::_Exit(0);
            },
            Qt::DirectConnection); // as the render thread swaps, not once the UI thread gets to it
    });
}
