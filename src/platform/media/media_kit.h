#pragma once

#include <QString>

// The video library behind the media player layer.
class MediaKit
{
public:
    // Sets the numeric locale libmpv requires (numbers read the C way). The locale is the
    // whole process's and setlocale() is not thread-safe: called once, on the UI thread,
    // before any other thread starts.
    static void useCNumbers();
    // Checks that a player can be created; safe on a worker thread, as it only reads the
    // locale. Returns false with the reason when video cannot be played here.
    static bool ensureInitialized(QString *error = nullptr);
};
