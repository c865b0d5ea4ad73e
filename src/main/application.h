#pragma once

#include <functional>
#include <memory>

class QGuiApplication;
class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

// Process set-up around the start-up steps.
namespace Application {

// Before the QGuiApplication exists: the graphics API the video view renders with, the size of
// the scene graph's picture atlas, and the controls' style.
void prepareProcess();
// Right after it exists: names, locale, numeric locale, font families.
void configure(QGuiApplication &app);
// Starts decoding what the sign-in page's first frame shows, so that it is in by the time the
// page asks for it.
void startFirstPictures();
// The image provider that hands those pictures out ("image://ahead/...").
void addImageProviders(QQmlEngine &engine);
// Runs the start-up steps and the event loop; returns the process's exit code.
// `onRootWindow` (benchmarks) sees the root window once it exists.
int exec(QGuiApplication &app, const std::function<void(QQuickWindow *)> &onRootWindow = {});
// Lays the views out at the window's size, which a hidden window gives them only once it is shown:
// what they ask for at that size (the sign-in card's first blur) is then made before the window
// shows, and the first frame does not lay the page out again.
void layOut(QQuickWindow *window);
// Shows the root window (through the window manager) once the first route's view can be drawn
// whole: at once, unless the view says otherwise with a property "readyToShow". Lays it out first.
void showWhenReady(QQuickWindow *window);
// Destroys the engine with its windows once they have stopped drawing and been told what their
// render threads signalled.
void endEngine(std::unique_ptr<QQmlApplicationEngine> engine);

} // namespace Application
