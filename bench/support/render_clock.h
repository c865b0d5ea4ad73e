#pragma once

#include "bench/support/stall_meter.h"

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QQuickWindow>
#include <algorithm>
#include <vector>

namespace bench {

// The frames of a window as its render loop tells them (on the render thread, or on the UI
// thread when the loop has none): when each began, how long its sync with the UI thread, its
// drawing and its swap took. Read beside the stall meter, it says how much of a gap of the UI
// thread was a frame of the window. Make one for the window's whole life: the frames are told
// on the render thread.
class RenderClock
{
public:
    struct Frame
    {
        qint64 begin = 0; // the frame's first signal
        qint64 syncBegin = 0, syncEnd = 0;
        qint64 renderBegin = 0, renderEnd = 0;
        qint64 swapped = 0;
        double ms() const { return (swapped - begin) / 1e6; }
        double syncMs() const { return syncEnd > syncBegin ? (syncEnd - syncBegin) / 1e6 : 0; }
        double renderMs() const { return renderEnd > renderBegin ? (renderEnd - renderBegin) / 1e6 : 0; }
        double swapMs() const { return swapped > renderEnd && renderEnd ? (swapped - renderEnd) / 1e6 : 0; }
    };

    explicit RenderClock(QQuickWindow &window)
    {
        const auto at = [this](qint64 Frame::*field) {
            return [this, field] {
                QMutexLocker guard(&_lock);
                if (!_open) {
                    _open = true;
                    _current = Frame{};
                    _current.begin = monotonicNs();
                }
                _current.*field = monotonicNs();
            };
        };
        QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &_context, at(&Frame::syncBegin),
                         Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::afterSynchronizing, &_context, at(&Frame::syncEnd),
                         Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::beforeRendering, &_context, at(&Frame::renderBegin),
                         Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::afterRendering, &_context, at(&Frame::renderEnd),
                         Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &_context,
            [this] {
                QMutexLocker guard(&_lock);
                if (!_open)
                    return;
                _open = false;
                _current.swapped = monotonicNs();
                _frames.push_back(_current);
                if (_frames.size() > 4096)
                    _frames.erase(_frames.begin(), _frames.begin() + 2048);
            },
            Qt::DirectConnection);
    }

    // The longest frame that overlapped [from, to]; a frame with begin 0 when there was none.
    Frame longestWithin(qint64 from, qint64 to) const
    {
        QMutexLocker guard(&_lock);
        Frame longest;
        for (const Frame &f : _frames) {
            if (f.swapped < from || f.begin > to)
                continue;
            if (f.swapped - f.begin > longest.swapped - longest.begin)
                longest = f;
        }
        return longest;
    }
    // The longest frame since `from`.
    Frame longestSince(qint64 from) const { return longestWithin(from, monotonicNs()); }

private:
    QObject _context;
    mutable QMutex _lock;
    bool _open = false;
    Frame _current;
    std::vector<Frame> _frames;
};

} // namespace bench
