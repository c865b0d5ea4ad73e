#pragma once

#include <QString>

// Keeps the screen awake through the desktop's screen-saver service on the session bus.
// Where there is no bus (a server, CI) it does nothing.
//
// Two kinds of holders share the one inhibition: enable()/disable() (start-up and the lesson
// page keep it on for the run) and acquire()/release() (each player while it plays). The
// screen may sleep only when neither asks for it.
class WakeLock
{
public:
    virtual ~WakeLock() = default;
    static WakeLock &instance();

    // Asynchronous: return at once, whether or not the request is granted.
    virtual void enable();
    virtual void disable();
    bool isEnabled() const { return _enabled; }

    // Counted: every acquire() needs one release(); a release() without one is ignored.
    virtual void acquire();
    virtual void release();
    int holders() const { return _holders; }

    // Whether the screen is being kept awake (or would be, where there is a bus).
    bool isHeld() const { return _enabled || _holders > 0; }

private:
    void apply();

    bool _enabled = false;
    int _holders = 0;
    bool _inhibited = false;
    unsigned _cookie = 0;
};
