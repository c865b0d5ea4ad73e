/*
 * Keeps what a player's on-screen controls show: the bar's progress, the time text and whether the
 * controls are visible. The player's signals come in through setPlayer() and go out again as this
 * object's own change signals. A drag runs from seekPressed() through seekMoved() to
 * seekReleased() or seekCancelled(), and only the release sends a seek to the player. During the
 * drag, and after it until the player reports a position near the target, position() gives the
 * target instead of the player's own position. Pointer activity shows the controls, and a single
 * timer hides them again while the player plays and nobody drags.
 */
#include "platform/media/video_controls_state.h"

#include "utils/scheduler.h"
#include "utils/time_text.h"

#include <algorithm>

VideoControlsState::VideoControlsState(QObject *parent) : QObject(parent)
{
    _timeText = formatTime(0, false) + QStringLiteral(" / ") + formatTime(0, false);
}

QString VideoControlsState::formatTime(qint64 ms, bool withHours)
{
    // Negative times count as 0, and part seconds are dropped: 1999 ms shows as 1 second.
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return withHours ? time_text::paddedHoursMinutesSeconds(seconds)
                     : time_text::paddedMinutesSeconds(seconds);
}

void VideoControlsState::setPlayer(MediaPlayer *player)
{
    if (player == _player)
        return;
    if (_player)
        disconnect(_player, nullptr, this, nullptr);
    _player = player;
    if (player) {
        connect(player, &MediaPlayer::playingChanged, this, &VideoControlsState::playingUpdated);
        connect(player, &MediaPlayer::positionChanged, this, [this](qint64 at) {
            // Until the seek let go of lands, the bar stays where it was let go.
            if (_landing && qAbs(at - _seekTo) <= landedWithin)
                _landing = false;
            progressUpdated();
        });
        // A newly loaded file or a release ends the wait for a landing, so the bar does not hold
        // on to a target that no longer applies.
        connect(player, &MediaPlayer::mediaLoaded, this, &VideoControlsState::stopLanding);
        connect(player, &MediaPlayer::releasedChanged, this, &VideoControlsState::stopLanding);
        connect(player, &MediaPlayer::durationChanged, this, &VideoControlsState::progressUpdated);
        connect(player, &MediaPlayer::durationChanged, this, &VideoControlsState::bufferedProgressChanged);
        connect(player, &MediaPlayer::bufferedChanged, this, &VideoControlsState::bufferedProgressChanged);
        connect(player, &QObject::destroyed, this, [this] {
            _landing = false;
            setSeeking(false);
            playingUpdated();
            progressUpdated();
            Q_EMIT bufferedProgressChanged();
        });
    }
    // Cleared before the signals below, so that whoever reads position() on them gets the new
    // player's and not the old target.
    _landing = false;
    setSeeking(false);
    Q_EMIT playerChanged();
    playingUpdated();
    progressUpdated();
    Q_EMIT bufferedProgressChanged();
}

qint64 VideoControlsState::position() const
{
    if (_seeking || _landing)
        return _seekTo;
    return _player ? _player->position() : 0;
}

qreal VideoControlsState::progress() const
{
    const qint64 d = duration();
    return d > 0 ? std::clamp(qreal(position()) / qreal(d), 0.0, 1.0) : 0.0;
}

qreal VideoControlsState::bufferedProgress() const
{
    const qint64 d = duration();
    return d > 0 && _player ? std::clamp(qreal(_player->buffered()) / qreal(d), 0.0, 1.0) : 0.0;
}

void VideoControlsState::togglePlay()
{
    if (!_player)
        return;
    _player->playOrPause();
    pointerActivity();
}

void VideoControlsState::pointerActivity()
{
    _lastActivity = Scheduler::instance().now();
    setShown(true);
    armHide();
}

void VideoControlsState::seekPressed(qreal fraction)
{
    if (!_player || duration() <= 0)
        return;
    // Without this, cancelling the new drag would leave the bar on its abandoned target instead of
    // the player's position.
    _landing = false;
    setSeeking(true);
    seekMoved(fraction);
}

void VideoControlsState::seekMoved(qreal fraction)
{
    if (!_seeking)
        return;
    // A quarter of the way along a 200000 ms video gives 50000.
    _seekTo = qint64(std::clamp(fraction, 0.0, 1.0) * qreal(duration()));
    progressUpdated();
}

void VideoControlsState::seekReleased()
{
    if (!_seeking)
        return;
    if (_player) {
        _player->seek(_seekTo);
        // Set before the drag ends, so position() never falls back to the old place in between. A
        // player already close to the target needs no wait.
        _landing = qAbs(_player->position() - _seekTo) > landedWithin;
    }
    setSeeking(false);
    pointerActivity();
}

void VideoControlsState::seekCancelled()
{
    setSeeking(false);
    progressUpdated();
    pointerActivity();
}

void VideoControlsState::stopLanding()
{
    if (_landing) {
        _landing = false;
        progressUpdated();
    }
}

void VideoControlsState::playingUpdated()
{
    Q_EMIT playingChanged();
    if (playing()) {
        armHide();
    } else {
        stopHide();
        setShown(true);
    }
}

void VideoControlsState::progressUpdated()
{
    Q_EMIT progressChanged();
    // Both times share one format: from 3600000 ms in either, both show hours.
    const bool withHours = std::max(duration(), position()) >= 3600 * 1000;
    const QString text =
        formatTime(position(), withHours) + QStringLiteral(" / ") + formatTime(duration(), withHours);
    if (text != _timeText) {
        _timeText = text;
        Q_EMIT timeTextChanged();
    }
}

void VideoControlsState::setShown(bool shown)
{
    if (shown != _shown) {
        _shown = shown;
        Q_EMIT shownChanged();
    }
}

void VideoControlsState::setSeeking(bool seeking)
{
    if (seeking == _seeking)
        return;
    _seeking = seeking;
    Q_EMIT seekingChanged();
    // Ending a drag does not start the timer again here; the callers do so afterwards.
    if (seeking)
        stopHide();
}

// One timer at most, and only while it can hide anything.
void VideoControlsState::armHide()
{
    if (!playing() || _seeking || !_shown) {
        stopHide();
        return;
    }
    // Activity does not restart a running timer. If the pointer moves 1 s after arming, the timer
    // fires with 1 s still to go, and hideIfIdle() arms it for that rest.
    if (_hideTimer && _hideTimer->isActive())
        return; // it looks at the latest activity when it fires
    if (!_lastActivity.isValid())
        _lastActivity = Scheduler::instance().now();
    const qint64 idle = _lastActivity.msecsTo(Scheduler::instance().now());
    const auto left = std::max<qint64>(0, hideAfter.count() - idle);
    stopHide();
    _hideTimer = Scheduler::instance().after(this, std::chrono::milliseconds(left), [this] { hideIfIdle(); });
}

void VideoControlsState::stopHide()
{
    if (ScheduledTimer *timer = _hideTimer.data()) {
        _hideTimer = nullptr;
        timer->cancel();
        // Deleted later because hideIfIdle() gets here from this very timer's callback.
        timer->deleteLater();
    }
}

void VideoControlsState::hideIfIdle()
{
    stopHide();
    if (!playing() || _seeking)
        return;
    if (_lastActivity.msecsTo(Scheduler::instance().now()) >= hideAfter.count())
        setShown(false);
    else
        armHide();
}

#include "moc_video_controls_state.cpp"
