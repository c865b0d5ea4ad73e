#pragma once

#include <functional>
#include <memory>

class QGuiApplication;
class QQmlApplicationEngine;
class QQuickWindow;

// Process set-up around the start-up steps.
namespace Application {

// Before the QGuiApplication exists: the graphics API the video view renders with, and the
// controls' style.
void prepareProcess();
// Right after it exists: names, locale, numeric locale, font families.
void configure(QGuiApplication &app);
// Runs the start-up steps and the event loop; returns the process's exit code.
// `onRootWindow` (benchmarks) sees the root window once it exists.
int exec(QGuiApplication &app, const std::function<void(QQuickWindow *)> &onRootWindow = {});
// Destroys the engine with its windows once they have stopped drawing and been told what their
// render threads signalled.
void endEngine(std::unique_ptr<QQmlApplicationEngine> engine);

} // namespace Application
