#pragma once

#include "platform/media/media_player.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <chrono>

class ScheduledTimer;

// The exercise-video dialog's own player and what its controls show: the chosen explanation
// video in the chosen resolution, the speed cycle, the switch between HD and SD, double speed
// while the picture is held, and the control bar that hides itself.
//
// The state owns the player and every timer of the dialog: when the dialog's view goes (closed,
// or removed under a sign-out) the player is released and a pending seek or hide dies with it.
// Nothing of the dialog flows back to the lesson.
class ExerciseVideoState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList hdUrls MEMBER _hdUrls NOTIFY openingChanged)
    Q_PROPERTY(QStringList sdUrls MEMBER _sdUrls NOTIFY openingChanged)
    Q_PROPERTY(int startIndex MEMBER _startIndex NOTIFY openingChanged)
    Q_PROPERTY(bool isHD MEMBER _openedHD NOTIFY openingChanged)
    Q_PROPERTY(QString titleIcon READ titleIcon WRITE setTitleIcon NOTIFY titleIconChanged)
    // The title picture, or empty when the name is not one of ours.
    Q_PROPERTY(QString titleSource READ titleSource NOTIFY titleIconChanged)
    Q_PROPERTY(MediaPlayer *player READ player NOTIFY playerChanged)
    Q_PROPERTY(bool hd READ hd NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY positionChanged)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY positionChanged)
    Q_PROPERTY(double sliderMaximum READ sliderMaximum NOTIFY positionChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY positionChanged)
    Q_PROPERTY(bool showControls READ showControls NOTIFY changed)
    Q_PROPERTY(bool isLongPress READ isLongPress NOTIFY changed)
    Q_PROPERTY(bool showCenterIcon READ showCenterIcon NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds hideDelay{4000};
    static constexpr std::chrono::milliseconds seekDelay{1500};
    static constexpr double longPressRate = 2.0;

    explicit ExerciseVideoState(QObject *parent = nullptr);
    ~ExerciseVideoState() override;

    QString titleIcon() const { return _titleIcon; }
    void setTitleIcon(const QString &name);
    QString titleSource() const;

    MediaPlayer *player() const { return _player; }
    bool hd() const { return _isHD; }
    double speed() const { return _speed; }
    QString speedText() const;
    bool isPlaying() const { return _isPlaying; }
    qint64 position() const { return _position; }
    qint64 duration() const { return _duration; }
    double sliderValue() const;
    double sliderMaximum() const { return _duration > 0 ? double(_duration) : 1.0; }
    QString timeText() const;
    bool showControls() const { return _showControls; }
    bool isLongPress() const { return _isLongPress; }
    bool showCenterIcon() const { return _showCenterIcon; }
    // Where both lists start: `startIndex` within the list.
    static int clampedIndex(int startIndex, const QStringList &urls);

    // Makes the player and opens the lists; once only, after the fields have been given.
    Q_INVOKABLE void start();
    // Stops playback and lets the player go; later commands do nothing.
    Q_INVOKABLE void release();

    Q_INVOKABLE void tap();
    Q_INVOKABLE void _togglePlayPause();
    Q_INVOKABLE void _seekTo(qint64 positionMs);
    // Either slider moved to `value` (milliseconds).
    Q_INVOKABLE void slide(double value);
    Q_INVOKABLE void changeHDSD();
    Q_INVOKABLE void changeVideoSpeed();
    // The speed and resolution buttons: their change, then the bar shows for 4 s more.
    Q_INVOKABLE void tapSpeed();
    Q_INVOKABLE void tapResolution();
    Q_INVOKABLE void longPressStarted();
    Q_INVOKABLE void longPressEnded();
    // The burst icon's animation has ended.
    Q_INVOKABLE void burstEnded();
    Q_INVOKABLE void _toggleControlsVisibility();

Q_SIGNALS:
    void openingChanged();
    void titleIconChanged();
    void playerChanged();
    void changed();
    void positionChanged();
    // The burst icon plays from its start.
    void burst();

private:
    void addVideoUrls();
    void addVideoListener();
    void _changHDAndSD(bool toHD, qint64 position);
    void openBoth(bool chosenHD);
    void setShowControls(bool show);

    QStringList _hdUrls;
    QStringList _sdUrls;
    int _startIndex = 0;
    bool _openedHD = true;
    QString _titleIcon;

    MediaPlayer *_player = nullptr;
    bool _started = false;
    bool _isHD = true;
    double _speed = 1.0;
    bool _isPlaying = true;
    bool _isBuffering = false;
    qint64 _position = 0;
    qint64 _duration = 0;
    bool _showControls = true;
    bool _isLongPress = false;
    bool _showCenterIcon = false;
    QPointer<ScheduledTimer> _hideTimer;
};
