/*
 * Drives a libmpv instance that is made asynchronously and handed over by a queued call to
 * attach(). Until then toMpv() stores commands in _deferred; attach() replays them, and later ones
 * go straight to mpv. In the other direction, mpv's wakeup on its own thread queues drainEvents(),
 * which passes the events to handleEvent() on the player's thread. Loads and seeks reset shared
 * flags and raise counters, and the load's number travels in its command tag. release() is final:
 * commands given afterwards are dropped.
 */
#include "platform/media/media_player.h"

#include "platform/media/media_player_internal.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QUrl>
#include <cmath>
#include <mpv/client.h>
#include <mutex>

namespace MediaPlayerInternal {
Q_LOGGING_CATEGORY(mediaLog, "kalvo.media")
}

using namespace MediaPlayerInternal;

namespace {

// What a lean player changes, with its lean value and mpv's own. With the cache on (it is, for
// network streams) mpv reads ahead the larger of the two durations.
struct LeanOption
{
    const char *name;
    const char *lean;
    const char *normal;
};
// Both durations are lowered because the larger one counts: with only demuxer-readahead-secs at 2,
// cache-secs at 3600000 would still decide. The values are text because setLean() passes them as
// strings.
constexpr LeanOption leanOptions[] = {
    {"vd-lavc-threads", "1", "0"},
    {"demuxer-readahead-secs", "2", "1"},
    {"cache-secs", "2", "3600000"},
    {"demuxer-max-bytes", "4MiB", "150MiB"},
    {"demuxer-max-back-bytes", "1MiB", "50MiB"},
};

// Built at first use. Later reads and writes take no lock, so they belong on one thread.
MediaPlayer::Settings &defaults()
{
    static MediaPlayer::Settings settings;
    return settings;
}

// Copies a node and, by recursion, its children into Qt values, so the result outlives the node.
// Formats without a case give an invalid QVariant, which still takes its place in a list and keeps
// the indexes right.
QVariant fromNode(const mpv_node &node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return bool(node.u.flag);
    case MPV_FORMAT_INT64:
        return qint64(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list.append(fromNode(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), fromNode(node.u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}

} // namespace

void MediaPlayer::setDefaultSettings(const Settings &settings)
{
    defaults() = settings;
}

MediaPlayer::Settings MediaPlayer::defaultSettings()
{
    return defaults();
}

// Shared with the worker making the instance: it hands the instance over only while the player
// still wants it, and never to a player that is going away.
struct MediaPlayer::Link
{
    // Held for the whole of deliver(), so release() cannot clear the pointer between the test and
    // the queued call.
    std::mutex lock;
    MediaPlayer *player = nullptr;

    void deliver(std::shared_ptr<MpvCore> core, const char *error)
    {
        std::lock_guard guard(lock);
        if (!player)
            return; // released or gone: `core` ends on the worker
        // Worked out before the lambda below moves `core` away; afterwards the test would see an
        // empty pointer.
        const QString reason = core ? QString() : QString::fromUtf8(error ? error : "unknown reason");
        // If release() runs before this queued call does, attach() finds the state changed and
        // returns. If the player is destroyed first, Qt discards the call.
        QMetaObject::invokeMethod(
            player, [p = player, core = std::move(core), reason] { p->attach(core, reason); },
            Qt::QueuedConnection);
    }
};

MediaPlayer::MediaPlayer(QObject *parent) : MediaPlayer(defaults(), parent) {}

MediaPlayer::MediaPlayer(const Settings &settings, QObject *parent)
    : QObject(parent), _link(std::make_shared<Link>())
{
    // Set before the request is made, so that a callback coming at once finds the player.
    _link->player = this;
    // The callback holds the link and not `this`, since it may run after the player is gone.
    MpvCore::createAsync(settings, [link = _link](std::shared_ptr<MpvCore> core, const char *error) {
        link->deliver(std::move(core), error);
    });
}

MediaPlayer::~MediaPlayer()
{
    release();
}

void MediaPlayer::attach(std::shared_ptr<MpvCore> core, const QString &error)
{
    // Released while the call was queued: the instance is not taken.
    if (_state != State::Starting)
        return;
    if (!core) {
        _state = State::Failed;
        _deferred.clear();
        qWarning().noquote() << "media player:" << error;
        reportError(error);
        return;
    }
    _core = std::move(core);
    _state = State::Ready;
    mpv_handle *h = _core->handle();
    // The number given with each property comes back in its change events and tells them apart.
    mpv_observe_property(h, PropPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(h, PropTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, PropDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, PropCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, PropPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(h, PropEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(h, PropSpeed, "speed", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, PropWidth, "dwidth", MPV_FORMAT_INT64);
    mpv_observe_property(h, PropHeight, "dheight", MPV_FORMAT_INT64);
    mpv_observe_property(h, PropVideoTrack, "vid", MPV_FORMAT_INT64);
    mpv_observe_property(h, PropVideoOutputUp, "vo-configured", MPV_FORMAT_FLAG);
    mpv_set_wakeup_callback(h, &MediaPlayer::wakeup, this);
    // Replayed in the order given, after the properties are observed, so that the changes these
    // commands cause are reported too.
    const std::vector<Deferred> deferred = std::exchange(_deferred, {});
    for (const Deferred &d : deferred)
        d.run(h);
    // Comes last, so commands sent from a connected slot follow the deferred ones.
    Q_EMIT readyChanged();
}

// Runs `run` now when ready, stores it while starting, and drops it once failed or released. `run`
// must therefore own what it needs, as it may be called long after the caller has returned.
void MediaPlayer::toMpv(std::function<void(mpv_handle *)> run, bool replacesFile)
{
    if (_state == State::Ready) {
        run(_core->handle());
        return;
    }
    if (_state != State::Starting)
        return;
    // Only the last of several loads given before the instance is ready is worth fetching.
    if (replacesFile)
        std::erase_if(_deferred, [](const Deferred &d) { return d.replacesFile; });
    // A replacing load goes to the end of the list. Two opens before the instance is ready leave:
    // pause, pause, second loadfile.
    _deferred.push_back({replacesFile, std::move(run)});
}

void MediaPlayer::wakeup(void *self)
{
    // On one of mpv's threads: only hand over. release() clears this callback before the
    // player can go away, and libmpv does not call it after that.
    auto *player = static_cast<MediaPlayer *>(self);
    // A burst of wakeups queues one drain; the flag stays set until that drain begins.
    if (!player->_drainQueued.exchange(true))
        QMetaObject::invokeMethod(player, &MediaPlayer::drainEvents, Qt::QueuedConnection);
}

// load() asks this for the entry it is about to open. A relative path fails for want of a host;
// other schemes fail even with one.
bool MediaPlayer::isAllowedUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void MediaPlayer::open(const QString &url, bool play)
{
    openPlaylist({url}, 0, play);
}

void MediaPlayer::openPlaylist(const QStringList &urls, int startIndex, bool play)
{
    if (!accepting())
        return;
    if (_playlist != urls) {
        _playlist = urls;
        Q_EMIT playlistChanged();
    }
    if (urls.isEmpty()) {
        _index = -1;
        Q_EMIT currentIndexChanged(_index);
        ++_loadSeq;
        ++_moves;
        _current = false;
        _fileLoaded = false;
        _pendingSeek = -1;
        // Marked as replacing the file, so a loadfile still deferred is removed and not fetched
        // just to be stopped.
        command({"stop"}, 0, true);
        return;
    }
    // An index out of range is moved to the nearest entry: with three entries, 7 becomes 2 and -1
    // becomes 0.
    load(qBound(0, startIndex, int(urls.size()) - 1), play);
}

bool MediaPlayer::jump(int index, bool play)
{
    if (!accepting() || index < 0 || index >= _playlist.size())
        return false;
    load(index, play);
    return true;
}

bool MediaPlayer::next()
{
    // In Loop mode the last entry leads to the first: with three entries, (2 + 1) % 3 is 0. The
    // test for an empty list keeps the division from being by zero.
    if (_mode == PlaylistMode::Loop && !_playlist.isEmpty())
        return jump((_index + 1) % int(_playlist.size()), true);
    return jump(_index + 1, true);
}

bool MediaPlayer::previous()
{
    // The size is added because % keeps the sign in C++: from entry 0 of three, (0 - 1 + 3) % 3 is
    // 2, where -1 % 3 would be -1.
    if (_mode == PlaylistMode::Loop && !_playlist.isEmpty())
        return jump((_index - 1 + int(_playlist.size())) % int(_playlist.size()), true);
    return jump(_index - 1, true);
}

// `index` must lie within the playlist; jump() checks it and openPlaylist() clamps it.
void MediaPlayer::load(int index, bool play)
{
    if (_index != index) {
        _index = index;
        Q_EMIT currentIndexChanged(_index);
    }
    _wantPlay = play;
    // -1 means no seek is waiting; a seek meant for the previous file must not reach this one.
    _pendingSeek = -1;
    _atEnd = false;
    _current = false;
    _fileLoaded = false;
    _latestAccepted = false;
    _latestEntry = -1;
    ++_loadSeq;
    ++_moves;
    setCompleted(false);

    const QString url = _playlist.at(index);
    if (!isAllowedUrl(url)) {
        // The previous file is stopped as well, so it does not play on under the refused entry's
        // index.
        command({"stop"}, 0, true);
        reportError(
            QStringLiteral("refused to open an address that is not http or https (entry %1)").arg(index));
        return;
    }
    // Sent before loadfile, so a file opened with `play` false does not start running first.
    setPause(!play);
    // The sequence number in the tag lets a reply be matched to its load when a newer one has been
    // sent since.
    command({"loadfile", QUrl(url).toString(QUrl::FullyEncoded).toUtf8(), "replace"}, loadTag | _loadSeq,
            true);
}

void MediaPlayer::play()
{
    if (!accepting())
        return;
    // Played to the end: play means from the start again.
    if (_completed && _current)
        seek(0);
    _wantPlay = true;
    setPause(false);
}

void MediaPlayer::pause()
{
    if (!accepting())
        return;
    _wantPlay = false;
    setPause(true);
}

void MediaPlayer::playOrPause()
{
    if (_playing)
        pause();
    else
        play();
}

void MediaPlayer::seek(qint64 positionMs)
{
    if (!accepting())
        return;
    ++_moves;
    positionMs = qMax<qint64>(0, positionMs);
    if (!_fileLoaded) {
        // The file is still on its way: seek once it is loaded.
        _pendingSeek = positionMs;
        return;
    }
    _atEnd = false;
    // mpv takes seconds: 90500 ms is sent as "90.500".
    command({"seek", QByteArray::number(double(positionMs) / 1000.0, 'f', 3), "absolute+exact"});
}

void MediaPlayer::setRate(double rate)
{
    if (!accepting() || !std::isfinite(rate) || rate <= 0)
        return;
    // NaN, infinity, zero and negative rates were refused above; the rest is clamped, so 250
    // becomes 100 and 0.001 becomes 0.01.
    toMpv([rate = qBound(0.01, rate, 100.0)](mpv_handle *h) mutable {
        mpv_set_property_async(h, 0, "speed", MPV_FORMAT_DOUBLE, &rate);
    });
}

void MediaPlayer::setPlaylistMode(PlaylistMode mode)
{
    if (!accepting() || mode == _mode)
        return;
    _mode = mode;
    // mpv itself repeats a file in Single mode; the wrapping of Loop is done in next() and
    // previous(). The captured pointer is to a string literal, so it stays valid while deferred.
    toMpv([loop = mode == PlaylistMode::Single ? "inf" : "no"](mpv_handle *h) mutable {
        mpv_set_property_async(h, 0, "loop-file", MPV_FORMAT_STRING, &loop);
    });
    Q_EMIT playlistModeChanged();
}

void MediaPlayer::setLean(bool lean)
{
    if (!accepting() || lean == _lean)
        return;
    _lean = lean;
    // The value is captured, so switching twice before the instance is ready replays both changes
    // and the later one wins.
    toMpv([lean](mpv_handle *h) {
        for (const LeanOption &option : leanOptions) {
            const char *value = lean ? option.lean : option.normal;
            mpv_set_property_async(h, 0, option.name, MPV_FORMAT_STRING, &value);
        }
    });
    Q_EMIT leanChanged();
}

// Also run by the destructor; a second call does nothing.
void MediaPlayer::release()
{
    if (_state == State::Released)
        return;
    {
        // An instance still being made is dropped on its worker when it is ready.
        std::lock_guard guard(_link->lock);
        _link->player = nullptr;
    }
    // Set before the signals below, so commands sent from their slots are dropped.
    _state = State::Released;
    _deferred.clear();
    if (_core) {
        mpv_handle *h = _core->handle();
        mpv_set_wakeup_callback(h, nullptr, nullptr);
        // Silence at once, even while a view still holds the instance for its render context.
        const char *stop[] = {"stop", nullptr};
        mpv_command_async(h, 0, stop);
        // Ends it on a worker, unless a view still draws from it.
        _core.reset();
    }
    _current = false;
    _inFile = false;
    _fileLoaded = false;
    _pendingSeek = -1;
    setPlaying();
    updateBuffering();
    if (_videoSize.isValid()) {
        _videoSize = QSize();
        Q_EMIT videoSizeChanged();
    }
    Q_EMIT releasedChanged();
}

// Unlike the setters, this waits for mpv's answer. Invalid before the instance is ready, after
// release() and when mpv reports an error.
QVariant MediaPlayer::mpvProperty(const QString &name) const
{
    if (!_core)
        return {};
    mpv_node node;
    if (mpv_get_property(_core->handle(), name.toUtf8().constData(), MPV_FORMAT_NODE, &node) < 0)
        return {};
    const QVariant value = fromNode(node);
    mpv_free_node_contents(&node);
    return value;
}

void MediaPlayer::command(QByteArrayList args, quint64 tag, bool replacesFile)
{
    toMpv(
        [args = std::move(args), tag](mpv_handle *h) {
            // mpv needs a null after the last argument: of the eight slots at most seven are
            // filled. The bytes belong to the captured list, which keeps them alive while
            // deferred.
            const char *argv[8] = {};
            for (qsizetype i = 0; i < args.size() && i < 7; ++i)
                argv[i] = args.at(i).constData();
            mpv_command_async(h, tag, argv);
        },
        replacesFile);
}

void MediaPlayer::setPause(bool paused)
{
    toMpv([flag = paused ? 1 : 0](mpv_handle *h) mutable {
        // The tag carries the requested value in its lowest bit, 1 for pause and 0 for resume, so
        // the reply tells which was asked for.
        mpv_set_property_async(h, pauseTag | quint64(flag), "pause", MPV_FORMAT_FLAG, &flag);
    });
}

void MediaPlayer::drainEvents()
{
    // Cleared before reading, so an event arriving during the loop can queue another drain;
    // cleared afterwards, its wakeup could be lost.
    _drainQueued = false;
    // Tested again each round, as handling an event may lead to release().
    while (_core) {
        // A timeout of 0 returns at once. The event is valid until the next call on this handle,
        // so it is handled before the loop goes on.
        mpv_event *event = mpv_wait_event(_core->handle(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

#include "moc_media_player.cpp"
