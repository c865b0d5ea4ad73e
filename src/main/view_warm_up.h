#pragma once

class QQmlEngine;

// What the first list of question cards of a run would otherwise make on the user-interface
// thread while it appears: MathJax with a formula of every common kind (on the formula
// thread), and the question cards' QML types (compiled by the engine's loading thread). Started
// once the first frame is on screen, off the path of the first view.
namespace ViewWarmUp {

void start(QQmlEngine *engine);
// Every type has been compiled (for the benchmark; formulas: TexRenderer::warmedUp()).
bool typesReady();

} // namespace ViewWarmUp
