#pragma once

// The application as every view benchmark starts it: the OpenGL scene graph, the Basic style,
// our font families, and figures printed line by line as they come.

#include "base/fonts.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>

namespace bench {

class QuickApp
{
public:
    QuickApp(int &argc, char **argv) : _app(argc, argv)
    {
        Fonts::keepRegistered(_app);
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
    }

    QGuiApplication &app() { return _app; }

private:
    // Settled before the application object exists.
    struct BeforeApp
    {
        BeforeApp()
        {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
            QQuickStyle::setStyle(QStringLiteral("Basic"));
            Fonts::registerFamilies();
        }
    } _before;
    QGuiApplication _app;
};

} // namespace bench
