#pragma once

#include <functional>
#include <memory>

class QGuiApplication;
class QQmlApplicationEngine;
class QQuickWindow;

// Process set-up around the start-up steps.
namespace Application {

// Before the QGuiApplication exists: the graphics API the video view renders with, the size of
// the scene graph's picture atlas, and the controls' style.
void prepareProcess();
// Right after it exists: names, locale, numeric locale, font families.
void configure(QGuiApplication &app);
// Runs the start-up steps and the event loop; returns the process's exit code.
// `onRootWindow` (benchmarks) sees the root window once it exists.
int exec(QGuiApplication &app, const std::function<void(QQuickWindow *)> &onRootWindow = {});
// Shows the root window (through the window manager) once the first route's view can be drawn
// whole: at once, unless the view says otherwise with a property "readyToShow".
void showWhenReady(QQuickWindow *window);
// Destroys the engine with its windows once they have stopped drawing and been told what their
// render threads signalled.
void endEngine(std::unique_ptr<QQmlApplicationEngine> engine);

} // namespace Application
