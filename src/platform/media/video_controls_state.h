#pragma once

#include "platform/media/media_player.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <chrono>

class ScheduledTimer;

// The state of a video view's own playback controls (VideoControls.qml): play and pause, a
// seek bar and the time, over the picture, acting on one player. It follows the player's
// properties, so nothing of it runs while the player is paused. While the player plays, the
// controls hide a while after the last pointer activity over the picture; while it is paused,
// or a seek is being dragged, they stay.
class VideoControlsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // Where the seek bar stands: the player's position, or where it is being dragged to (ms).
    Q_PROPERTY(qint64 position READ position NOTIFY progressChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY progressChanged)
    // position and buffered over the duration, 0 to 1 (0 while the duration is unknown).
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(qreal bufferedProgress READ bufferedProgress NOTIFY bufferedProgressChanged)
    // "01:05 / 04:00"; with hours when the video is an hour or longer: "00:01:05 / 01:20:00".
    Q_PROPERTY(QString timeText READ timeText NOTIFY timeTextChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool seeking READ seeking NOTIFY seekingChanged)

public:
    static constexpr std::chrono::milliseconds hideAfter{3000};

    explicit VideoControlsState(QObject *parent = nullptr);

    // Whole seconds, rounded down: "mm:ss", or "hh:mm:ss" with hours.
    static QString formatTime(qint64 ms, bool withHours);

    MediaPlayer *player() const { return _player; }
    void setPlayer(MediaPlayer *player);
    bool playing() const { return _player && _player->isPlaying(); }
    qint64 position() const;
    qint64 duration() const { return _player ? _player->duration() : 0; }
    qreal progress() const;
    qreal bufferedProgress() const;
    QString timeText() const { return _timeText; }
    bool shown() const { return _shown; }
    bool seeking() const { return _seeking; }

    Q_INVOKABLE void togglePlay();
    // The pointer moved over the picture or tapped it: the controls show.
    Q_INVOKABLE void pointerActivity();
    // A press on the seek bar at `fraction` of its length, the drag after it, its release (the
    // player seeks there) or its loss to another item (nothing changes).
    Q_INVOKABLE void seekPressed(qreal fraction);
    Q_INVOKABLE void seekMoved(qreal fraction);
    Q_INVOKABLE void seekReleased();
    Q_INVOKABLE void seekCancelled();

Q_SIGNALS:
    void playerChanged();
    void playingChanged();
    void progressChanged();
    void bufferedProgressChanged();
    void timeTextChanged();
    void shownChanged();
    void seekingChanged();

private:
    void playingUpdated();
    void progressUpdated();
    void stopLanding();
    void setShown(bool shown);
    void setSeeking(bool seeking);
    void armHide();
    void stopHide();
    void hideIfIdle();

    QPointer<MediaPlayer> _player;
    // A report this close to a seek's target is from after it.
    static constexpr qint64 landedWithin = 1000;

    qint64 _seekTo = 0;
    bool _seeking = false;
    bool _landing = false; // let go of, not reported from yet
    bool _shown = true;
    QString _timeText;
    QDateTime _lastActivity;
    QPointer<ScheduledTimer> _hideTimer;
};
