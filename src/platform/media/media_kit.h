#pragma once

#include <QString>

// The video library behind the media player layer.
class MediaKit
{
public:
    // Sets the numeric locale libmpv requires and checks that a player can be created.
    // Returns false with the reason when video cannot be played here.
    static bool ensureInitialized(QString *error = nullptr);
};
