#pragma once

#include <atomic>
#include <memory>

struct mpv_handle;

// One libmpv player instance. The media player and the video view drawing it each hold a
// reference; the instance is destroyed with the last one, so a view always frees its render
// context while the handle is still alive, whichever of the two goes first.
class MpvCore
{
public:
    struct Settings
    {
        bool videoOutput = true;   // false: decode nothing for a screen (vo=null), for tests
        bool audioOutput = true;   // false: no sound device (ao=null)
        bool hardwareDecoding = true;
    };

    // Returns nullptr (and the reason) when libmpv cannot start a player.
    static std::shared_ptr<MpvCore> create(const Settings &settings, const char **error);
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    mpv_handle *handle() const { return _handle; }
    const Settings &settings() const { return _settings; }

    // libmpv allows one render context per player: the first view to claim it draws.
    bool claimRender() { return _settings.videoOutput && !_renderClaimed.exchange(true); }
    void unclaimRender() { _renderClaimed = false; }

private:
    MpvCore(mpv_handle *handle, const Settings &settings) : _handle(handle), _settings(settings) {}

    mpv_handle *_handle;
    Settings _settings;
    std::atomic<bool> _renderClaimed{false};
};
