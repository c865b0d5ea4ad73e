#pragma once

#include "platform/media/mpv_core.h"

#include <QLoggingCategory>
#include <chrono>
#include <cmath>

// What the player's command side and its event side share: the ids of the properties it
// observes and the tags its command replies carry.
namespace MediaPlayerInternal {

Q_DECLARE_LOGGING_CATEGORY(mediaLog)

enum Observed : quint64 {
    PropPause = 1,
    PropTimePos,
    PropDuration,
    PropCacheTime,
    PropPausedForCache,
    PropEofReached,
    PropSpeed,
    PropWidth,
    PropHeight,
    PropVideoTrack,
    PropVideoOutputUp,
};

// Command replies carry a tag: loads carry their sequence number above this bit.
constexpr quint64 loadTag = quint64(1) << 62;
// Replies to setting "pause" carry the value set.
constexpr quint64 pauseTag = quint64(1) << 61;
static_assert(!(MpvCore::videoChosenReply & (loadTag | pauseTag | 1)));

// A video whose output has changed is up again within this, or taken for stalled; it is
// restarted at most so many times.
constexpr std::chrono::milliseconds videoComesUpWithin{1500};
constexpr int videoRestartsAtMost = 3;

inline qint64 toMs(double seconds)
{
    return std::isfinite(seconds) ? qint64(std::llround(seconds * 1000.0)) : 0;
}

} // namespace MediaPlayerInternal
