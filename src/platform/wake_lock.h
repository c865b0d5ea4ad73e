#pragma once

#include <QString>

// Keeps the screen awake through the desktop's screen-saver service on the session bus.
// Where there is no bus (a server, CI) it does nothing.
class WakeLock
{
public:
    virtual ~WakeLock() = default;
    static WakeLock &instance();

    // Asynchronous: returns at once, whether or not the request is granted.
    virtual void enable();
    virtual void disable();
    bool isEnabled() const { return _enabled; }

private:
    bool _enabled = false;
    unsigned _cookie = 0;
};
