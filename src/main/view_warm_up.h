#pragma once

class QQmlEngine;
class QQuickWindow;

// What the first list of question cards of a run would otherwise make on the user-interface
// thread while it appears: MathJax with a formula of every common kind (on the formula
// thread), the question cards' QML types (compiled by the engine's loading thread), then, one
// step a turn, the fonts the HTML views measure with and a stem and three sets of options made
// and dropped (on the user-interface thread, which is where those are kept). Given a window,
// the window also draws those views, out of sight, before they go: its render thread then has
// the fonts and the shaders the cards draw with. Started once the first frame is on screen, off
// the path of the first view.
namespace ViewWarmUp {

void start(QQmlEngine *engine, QQuickWindow *window = nullptr);
// Every type has been compiled (for the benchmark; formulas: TexRenderer::warmedUp()).
bool typesReady();
// Every step has run and the views it made are gone (for the benchmark).
bool finished();

} // namespace ViewWarmUp
