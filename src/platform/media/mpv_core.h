#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

struct mpv_handle;

// One libmpv player instance. The media player and the video view drawing it each hold a
// reference; the instance is ended with the last one, so a view always frees its render
// context while the handle is still alive, whichever of the two goes first.
//
// Making an instance (5-50 ms) and ending one (40-57 ms) both block, so both run on worker
// threads of their own: createAsync() hands the new instance over from there, and dropping the
// last reference only queues the ending. The caller's thread never waits for libmpv.
class MpvCore
{
public:
    struct Settings
    {
        bool videoOutput = true; // false: decode nothing for a screen (vo=null), for tests
        bool audioOutput = true; // false: no sound device (ao=null)
        bool hardwareDecoding = true;
    };

    // Makes an instance on a worker thread and calls `ready` there with it, or with nullptr and
    // the reason when libmpv cannot start a player.
    using Ready = std::function<void(std::shared_ptr<MpvCore> core, const char *error)>;
    static void createAsync(const Settings &settings, Ready ready);
    // The same, blocking the calling thread (benchmarks measure it so).
    static std::shared_ptr<MpvCore> create(const Settings &settings, const char **error);

    // Instances made and not ended yet, those waiting to end included.
    static int instances();
    // Blocks until every instance let go of has ended and every pending creation has been
    // handed over (the application's end does this by itself; benchmarks and tests call it).
    static void waitForWorkers();

    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    mpv_handle *handle() const { return _handle; }
    const Settings &settings() const { return _settings; }

    // libmpv allows one render context per player: the first view to claim it draws.
    bool claimRender() { return _settings.videoOutput && !_renderClaimed.exchange(true); }
    void unclaimRender() { _renderClaimed = false; }

    // A change of video output under a file can leave the video stalled (the new output never
    // configured, and with no sound nothing plays on): the video track is chosen again after it,
    // which builds the video anew. Asynchronous: the render thread calls it and must not wait for
    // mpv, which may be waiting for it. The reply to the last request, on the handle's own event
    // queue, carries `videoChosenReply`: the media player reading it watches for the video to come
    // up again (and restarts it when it does not).
    void chooseVideoAgain();
    static constexpr std::uint64_t videoChosenReply = std::uint64_t(1) << 60;

private:
    MpvCore(mpv_handle *handle, const Settings &settings) : _handle(handle), _settings(settings) {}

    mpv_handle *_handle;
    Settings _settings;
    std::atomic<bool> _renderClaimed{false};
};
