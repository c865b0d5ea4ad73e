#include "platform/media/media_player.h"

#include "platform/wake_lock.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QUrl>
#include <cmath>
#include <mpv/client.h>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(mediaLog, "kalvo.media")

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

// What a lean player changes, with its lean value and mpv's own. With the cache on (it is, for
// network streams) mpv reads ahead the larger of the two durations.
struct LeanOption
{
    const char *name;
    const char *lean;
    const char *normal;
};
constexpr LeanOption leanOptions[] = {
    {"vd-lavc-threads", "1", "0"},
    {"demuxer-readahead-secs", "2", "1"},
    {"cache-secs", "2", "3600000"},
    {"demuxer-max-bytes", "4MiB", "150MiB"},
    {"demuxer-max-back-bytes", "1MiB", "50MiB"},
};

qint64 toMs(double seconds) { return std::isfinite(seconds) ? qint64(std::llround(seconds * 1000.0)) : 0; }

MediaPlayer::Settings &defaults()
{
    static MediaPlayer::Settings settings;
    return settings;
}

QVariant fromNode(const mpv_node &node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING: return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG: return bool(node.u.flag);
    case MPV_FORMAT_INT64: return qint64(node.u.int64);
    case MPV_FORMAT_DOUBLE: return node.u.double_;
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
    default: return {};
    }
}

} // namespace

void MediaPlayer::setDefaultSettings(const Settings &settings) { defaults() = settings; }

MediaPlayer::Settings MediaPlayer::defaultSettings() { return defaults(); }

// Shared with the worker making the instance: it hands the instance over only while the player
// still wants it, and never to a player that is going away.
struct MediaPlayer::Link
{
    std::mutex lock;
    MediaPlayer *player = nullptr;

    void deliver(std::shared_ptr<MpvCore> core, const char *error)
    {
        std::lock_guard guard(lock);
        if (!player)
            return; // released or gone: `core` ends on the worker
        const QString reason = core ? QString() : QString::fromUtf8(error ? error : "unknown reason");
        QMetaObject::invokeMethod(
            player, [p = player, core = std::move(core), reason] { p->attach(core, reason); },
            Qt::QueuedConnection);
    }
};

MediaPlayer::MediaPlayer(QObject *parent) : MediaPlayer(defaults(), parent) {}

MediaPlayer::MediaPlayer(const Settings &settings, QObject *parent)
    : QObject(parent), _link(std::make_shared<Link>())
{
    _link->player = this;
    MpvCore::createAsync(settings, [link = _link](std::shared_ptr<MpvCore> core, const char *error) {
        link->deliver(std::move(core), error);
    });
}

MediaPlayer::~MediaPlayer() { release(); }

void MediaPlayer::attach(std::shared_ptr<MpvCore> core, const QString &error)
{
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
    const std::vector<Deferred> deferred = std::exchange(_deferred, {});
    for (const Deferred &d : deferred)
        d.run(h);
    emit readyChanged();
}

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
    _deferred.push_back({replacesFile, std::move(run)});
}

void MediaPlayer::wakeup(void *self)
{
    // On one of mpv's threads: only hand over. release() clears this callback before the
    // player can go away, and libmpv does not call it after that.
    auto *player = static_cast<MediaPlayer *>(self);
    if (!player->_drainQueued.exchange(true))
        QMetaObject::invokeMethod(player, &MediaPlayer::drainEvents, Qt::QueuedConnection);
}

bool MediaPlayer::isAllowedUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void MediaPlayer::open(const QString &url, bool play) { openPlaylist({url}, 0, play); }

void MediaPlayer::openPlaylist(const QStringList &urls, int startIndex, bool play)
{
    if (!accepting())
        return;
    if (_playlist != urls) {
        _playlist = urls;
        emit playlistChanged();
    }
    if (urls.isEmpty()) {
        _index = -1;
        emit currentIndexChanged(_index);
        ++_loadSeq;
        ++_moves;
        _current = false;
        _fileLoaded = false;
        _pendingSeek = -1;
        command({"stop"}, 0, true);
        return;
    }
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
    if (_mode == PlaylistMode::Loop && !_playlist.isEmpty())
        return jump((_index + 1) % int(_playlist.size()), true);
    return jump(_index + 1, true);
}

bool MediaPlayer::previous()
{
    if (_mode == PlaylistMode::Loop && !_playlist.isEmpty())
        return jump((_index - 1 + int(_playlist.size())) % int(_playlist.size()), true);
    return jump(_index - 1, true);
}

void MediaPlayer::load(int index, bool play)
{
    if (_index != index) {
        _index = index;
        emit currentIndexChanged(_index);
    }
    _wantPlay = play;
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
        command({"stop"}, 0, true);
        reportError(
            QStringLiteral("refused to open an address that is not http or https (entry %1)").arg(index));
        return;
    }
    setPause(!play);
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
    command({"seek", QByteArray::number(double(positionMs) / 1000.0, 'f', 3), "absolute+exact"});
}

void MediaPlayer::setRate(double rate)
{
    if (!accepting() || !std::isfinite(rate) || rate <= 0)
        return;
    toMpv([rate = qBound(0.01, rate, 100.0)](mpv_handle *h) mutable {
        mpv_set_property_async(h, 0, "speed", MPV_FORMAT_DOUBLE, &rate);
    });
}

void MediaPlayer::setPlaylistMode(PlaylistMode mode)
{
    if (!accepting() || mode == _mode)
        return;
    _mode = mode;
    toMpv([loop = mode == PlaylistMode::Single ? "inf" : "no"](mpv_handle *h) mutable {
        mpv_set_property_async(h, 0, "loop-file", MPV_FORMAT_STRING, &loop);
    });
    emit playlistModeChanged();
}

void MediaPlayer::setLean(bool lean)
{
    if (!accepting() || lean == _lean)
        return;
    _lean = lean;
    toMpv([lean](mpv_handle *h) {
        for (const LeanOption &option : leanOptions) {
            const char *value = lean ? option.lean : option.normal;
            mpv_set_property_async(h, 0, option.name, MPV_FORMAT_STRING, &value);
        }
    });
    emit leanChanged();
}

void MediaPlayer::release()
{
    if (_state == State::Released)
        return;
    {
        // An instance still being made is dropped on its worker when it is ready.
        std::lock_guard guard(_link->lock);
        _link->player = nullptr;
    }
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
        emit videoSizeChanged();
    }
    emit releasedChanged();
}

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
        mpv_set_property_async(h, pauseTag | quint64(flag), "pause", MPV_FORMAT_FLAG, &flag);
    });
}

void MediaPlayer::drainEvents()
{
    _drainQueued = false;
    while (_core) {
        mpv_event *event = mpv_wait_event(_core->handle(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MediaPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *prop = static_cast<const mpv_event_property *>(event.data);
        handleProperty(event.reply_userdata, prop->data, prop->format);
        break;
    }
    case MPV_EVENT_SET_PROPERTY_REPLY:
        // mpv has taken the new pause state: it holds from here on, though the property's
        // own change report may come only after the file's first events.
        if ((event.reply_userdata & pauseTag) && event.error >= 0) {
            _mpvPaused = (event.reply_userdata & 1) != 0;
            setPlaying();
        } else if (event.reply_userdata == MpvCore::videoChosenReply && event.error >= 0) {
            watchVideo();
        }
        break;
    case MPV_EVENT_COMMAND_REPLY:
        if ((event.reply_userdata & loadTag) && (event.reply_userdata & ~loadTag) == _loadSeq) {
            _latestAccepted = true;
            const auto *reply = static_cast<const mpv_event_command *>(event.data);
            if (reply && reply->result.format == MPV_FORMAT_NODE_MAP) {
                const mpv_node_list *map = reply->result.u.list;
                for (int i = 0; i < map->num; ++i) {
                    if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 && map->values[i].format == MPV_FORMAT_INT64)
                        _latestEntry = map->values[i].u.int64;
                }
            }
            if (event.error < 0)
                reportError(QStringLiteral("could not open the media: %1").arg(QString::fromUtf8(mpv_error_string(event.error))));
        }
        break;
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event.data);
        _current = _latestAccepted && (_latestEntry < 0 || start->playlist_entry_id == _latestEntry);
        _inFile = true;
        _loading = true;
        _seeking = false;
        _atEnd = false;
        setPlaying();
        updateBuffering();
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        if (!_current)
            break;
        _fileLoaded = true;
        if (_pendingSeek >= 0) {
            const qint64 to = _pendingSeek;
            _pendingSeek = -1;
            seek(to);
        }
        emit mediaLoaded(_index);
        break;
    case MPV_EVENT_SEEK:
        _seeking = true;
        updateBuffering();
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        _seeking = false;
        _loading = false;
        updateBuffering();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        const bool wasCurrent = _current && (_latestEntry < 0 || end->playlist_entry_id == _latestEntry);
        _inFile = false;
        _loading = false;
        _seeking = false;
        if (wasCurrent) {
            _current = false;
            _fileLoaded = false;
        }
        setPlaying();
        updateBuffering();
        if (end->reason == MPV_END_FILE_REASON_ERROR && wasCurrent)
            reportError(QStringLiteral("playback failed: %1").arg(QString::fromUtf8(mpv_error_string(end->error))));
        else if (end->reason == MPV_END_FILE_REASON_EOF && wasCurrent)
            reachedEnd(); // the end without keep-open holding it (a stream that cannot be kept)
        break;
    }
    default: break;
    }
}

void MediaPlayer::handleProperty(quint64 id, const void *data, int format)
{
    const bool has = format != MPV_FORMAT_NONE && data;
    auto flag = [&] { return has && *static_cast<const int *>(data) != 0; };
    auto number = [&] { return has ? *static_cast<const double *>(data) : 0.0; };
    auto integer = [&] { return has ? *static_cast<const int64_t *>(data) : int64_t(0); };
    switch (id) {
    case PropPause:
        _mpvPaused = flag();
        setPlaying();
        break;
    case PropTimePos:
        if (!_atEnd)
            setPosition(toMs(number()));
        break;
    case PropDuration: setDuration(toMs(number())); break;
    case PropCacheTime: setBuffered(toMs(number())); break;
    case PropPausedForCache:
        _pausedForCache = flag();
        updateBuffering();
        break;
    case PropEofReached:
        if (flag()) {
            if (_current)
                reachedEnd();
        } else {
            _atEnd = false;
            if (_current)
                setCompleted(false);
        }
        break;
    case PropVideoTrack: _hasVideoTrack = format == MPV_FORMAT_INT64 && has; break;
    case PropVideoOutputUp:
        _videoOutputUp = flag();
        if (_videoOutputUp)
            stopWatchingVideo();
        break;
    case PropSpeed:
        if (has && number() != _rate) {
            _rate = number();
            emit rateChanged(_rate);
        }
        break;
    case PropWidth:
    case PropHeight: {
        QSize size = _videoSize.isValid() ? _videoSize : QSize(0, 0);
        if (id == PropWidth)
            size.setWidth(int(integer()));
        else
            size.setHeight(int(integer()));
        if (size.width() <= 0 || size.height() <= 0)
            size = size.width() <= 0 && size.height() <= 0 ? QSize() : size;
        if (size != _videoSize) {
            _videoSize = size;
            emit videoSizeChanged();
        }
        break;
    }
    default: break;
    }
}

void MediaPlayer::reachedEnd()
{
    if (_completed)
        return;
    const quint64 moves = _moves;
    // mpv's last position is the start of the last frame; the end of the file is its duration.
    _atEnd = true;
    if (_duration > 0)
        setPosition(_duration);
    setCompleted(true);
    // The owner, told of the end, may have chosen what plays next itself.
    if (_state != State::Ready || moves != _moves || _mode == PlaylistMode::Single)
        return;
    if (_index + 1 < _playlist.size())
        load(_index + 1, _wantPlay);
    else if (_mode == PlaylistMode::Loop)
        load(0, _wantPlay);
}

// A view has changed the video's output and chosen the track again (MpvCore::chooseVideoAgain).
// mpv then builds the video anew, and now and then (0.35, when the track's choice comes before
// mpv has run the refresh seek that the new output asked for) its decoder gets no data again: no
// output is configured, the sound waits for the picture, the position stands still, with no end.
// A video not up again in a moment is restarted with a seek to where it stands, which resets the
// decoders and feeds them anew; the position it shows stays.
void MediaPlayer::watchVideo()
{
    stopWatchingVideo();
    if (!videoMeantToShow())
        return;
    _videoWatchLoad = _loadSeq;
    _videoRestarts = 0;
    _videoWatch = Scheduler::instance().after(this, videoComesUpWithin, [this] { checkVideo(); });
}

// A file past its start, with a video track, to play on.
bool MediaPlayer::videoMeantToShow() const
{
    return _state == State::Ready && _fileLoaded && !_loading && _wantPlay && !_atEnd && _hasVideoTrack;
}

void MediaPlayer::checkVideo()
{
    stopWatchingVideo();
    if (_videoOutputUp || _loadSeq != _videoWatchLoad || !videoMeantToShow())
        return;
    ++_videoRestarts;
    qCWarning(mediaLog).nospace() << "media player: the video stalled after its output changed; "
                                  << "restarting it at " << _position << " ms (" << _videoRestarts << " of "
                                  << videoRestartsAtMost << ")";
    command({"seek", QByteArray::number(double(_position) / 1000.0, 'f', 3), "absolute+exact"});
    if (_videoRestarts < videoRestartsAtMost)
        _videoWatch = Scheduler::instance().after(this, videoComesUpWithin, [this] { checkVideo(); });
}

void MediaPlayer::stopWatchingVideo()
{
    if (ScheduledTimer *timer = _videoWatch.data()) {
        _videoWatch = nullptr;
        timer->cancel();
        timer->deleteLater();
    }
}

void MediaPlayer::reportError(const QString &message)
{
    _errorString = message;
    emit errorOccurred(message);
}

void MediaPlayer::setPlaying()
{
    const bool playing = _core && _inFile && !_mpvPaused;
    if (playing != _playing) {
        _playing = playing;
        if (playing != _holdsWakeLock) {
            _holdsWakeLock = playing;
            if (playing)
                WakeLock::instance().acquire();
            else
                WakeLock::instance().release();
        }
        emit playingChanged(playing);
    }
}

void MediaPlayer::setPosition(qint64 ms)
{
    if (ms != _position) {
        _position = ms;
        emit positionChanged(ms);
    }
}

void MediaPlayer::setDuration(qint64 ms)
{
    if (ms != _duration) {
        _duration = ms;
        emit durationChanged(ms);
    }
}

void MediaPlayer::setBuffered(qint64 ms)
{
    if (ms != _buffered) {
        _buffered = ms;
        emit bufferedChanged(ms);
    }
}

void MediaPlayer::updateBuffering()
{
    const bool buffering = _core && _inFile && (_loading || _seeking || _pausedForCache);
    if (buffering != _buffering) {
        _buffering = buffering;
        emit bufferingChanged(buffering);
    }
}

void MediaPlayer::setCompleted(bool completed)
{
    if (completed != _completed) {
        _completed = completed;
        emit completedChanged(completed);
    }
}

#include "moc_media_player.cpp"
