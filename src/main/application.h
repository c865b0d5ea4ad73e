#pragma once

#include <functional>

class QGuiApplication;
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

} // namespace Application
