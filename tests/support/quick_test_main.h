#pragma once

#include "base/fonts.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

// The main() of a test that draws views: the process is prepared as the application's is
// (OpenGL, the Basic style, our font families, which must exist before the first font is
// resolved), then the test class runs.
#define KALVO_QUICK_TEST_MAIN(TestClass)                                                                     \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);                                          \
        QQuickStyle::setStyle(QStringLiteral("Basic"));                                                      \
        Fonts::registerFamilies();                                                                           \
        QGuiApplication app(argc, argv);                                                                     \
        Fonts::keepRegistered(app);                                                                          \
        QStandardPaths::setTestModeEnabled(true); /* never the user's own folders */                         \
        TestClass test;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
