#include "platform/media/media_player.h"

#include "platform/media/media_player_internal.h"
#include "platform/wake_lock.h"

#include <QDebug>
#include <mpv/client.h>

using namespace MediaPlayerInternal;

// ---- events from mpv ----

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
        handleCommandReply(event);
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
        Q_EMIT mediaLoaded(_index);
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
            reportError(
                QStringLiteral("playback failed: %1").arg(QString::fromUtf8(mpv_error_string(end->error))));
        else if (end->reason == MPV_END_FILE_REASON_EOF && wasCurrent)
            reachedEnd(); // the end without keep-open holding it (a stream that cannot be kept)
        break;
    }
    default:
        break;
    }
}

// The reply to a load: whether the newest load was taken, and the playlist entry it made.
void MediaPlayer::handleCommandReply(const mpv_event &event)
{
    if ((event.reply_userdata & loadTag) && (event.reply_userdata & ~loadTag) == _loadSeq) {
        _latestAccepted = true;
        const auto *reply = static_cast<const mpv_event_command *>(event.data);
        if (reply && reply->result.format == MPV_FORMAT_NODE_MAP) {
            const mpv_node_list *map = reply->result.u.list;
            for (int i = 0; i < map->num; ++i) {
                if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 &&
                    map->values[i].format == MPV_FORMAT_INT64)
                    _latestEntry = map->values[i].u.int64;
            }
        }
        if (event.error < 0)
            reportError(QStringLiteral("could not open the media: %1")
                            .arg(QString::fromUtf8(mpv_error_string(event.error))));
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
    case PropDuration:
        setDuration(toMs(number()));
        break;
    case PropCacheTime:
        setBuffered(toMs(number()));
        break;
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
    case PropVideoTrack:
        _hasVideoTrack = format == MPV_FORMAT_INT64 && has;
        break;
    case PropVideoOutputUp:
        _videoOutputUp = flag();
        if (_videoOutputUp)
            stopWatchingVideo();
        break;
    case PropSpeed:
        if (has && number() != _rate) {
            _rate = number();
            Q_EMIT rateChanged(_rate);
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
            Q_EMIT videoSizeChanged();
        }
        break;
    }
    default:
        break;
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
    Q_EMIT errorOccurred(message);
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
        Q_EMIT playingChanged(playing);
    }
}

void MediaPlayer::setPosition(qint64 ms)
{
    if (ms != _position) {
        _position = ms;
        Q_EMIT positionChanged(ms);
    }
}

void MediaPlayer::setDuration(qint64 ms)
{
    if (ms != _duration) {
        _duration = ms;
        Q_EMIT durationChanged(ms);
    }
}

void MediaPlayer::setBuffered(qint64 ms)
{
    if (ms != _buffered) {
        _buffered = ms;
        Q_EMIT bufferedChanged(ms);
    }
}

void MediaPlayer::updateBuffering()
{
    const bool buffering = _core && _inFile && (_loading || _seeking || _pausedForCache);
    if (buffering != _buffering) {
        _buffering = buffering;
        Q_EMIT bufferingChanged(buffering);
    }
}

void MediaPlayer::setCompleted(bool completed)
{
    if (completed != _completed) {
        _completed = completed;
        Q_EMIT completedChanged(completed);
    }
}
