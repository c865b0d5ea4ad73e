#pragma once

#include <QObject>
#include <functional>

// System bars and screen orientation. A desktop window has neither, so each request
// completes at once (on the next turn of the event loop).
class SystemChrome
{
public:
    enum class Orientation { LandscapeLeft, LandscapeRight, PortraitUp, PortraitDown };

    virtual ~SystemChrome() = default;
    static SystemChrome &instance();

    virtual void hideSystemBarsImmersiveSticky();
    virtual void setPreferredOrientations(const QList<Orientation> &orientations, std::function<void()> done);
};
