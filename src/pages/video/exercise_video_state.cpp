/*
 * Runs the exercise-video dialog around a player of its own. start() copies the opening
 * resolution, makes the player, connects its signals and opens the playlists. After that the
 * player's signals update the playing, position and duration state, while the view's calls send
 * commands the other way. Progress is announced through positionChanged and the state of the
 * controls through changed. Before start() there is no player, so the commands check for one
 * before using it.
 */
#include "pages/video/exercise_video_state.h"

#include "pages/video/lesson_page_new_state.h"
#include "pages/video/video_time_text.h"
#include "platform/media/media_player.h"
#include "utils/event_bus.h"
#include "utils/scheduler.h"

#include <QDebug>
#include <cmath>

ExerciseVideoState::ExerciseVideoState(QObject *parent) : QObject(parent) {}

ExerciseVideoState::~ExerciseVideoState()
{
    qDebug() << "dispose";
    release();
}

void ExerciseVideoState::setTitleIcon(const QString &name)
{
    if (_titleIcon == name)
        return;
    _titleIcon = name;
    Q_EMIT titleIconChanged();
}

QString ExerciseVideoState::titleSource() const
{
    const QString name = LessonPageNewState::pictureName(json::str(_titleIcon));
    return name.isEmpty() ? QString() : QStringLiteral("qrc:/assets/images/title/%1.png").arg(name);
}

QString ExerciseVideoState::speedText() const
{
    // 1.0 keeps its decimal, as the other speeds have theirs.
    return (_speed == std::floor(_speed) ? QString::number(_speed, 'f', 1) : QString::number(_speed)) + u'x';
}

double ExerciseVideoState::sliderValue() const
{
    // Keeps the handle inside the slider's range. Until a duration is known the upper bound is 0,
    // so a position of 5000 reads as 0. The inner max keeps the bounds in order, which std::clamp
    // requires.
    return double(std::clamp<qint64>(_position, 0, std::max<qint64>(_duration, 0)));
}

QString ExerciseVideoState::timeText() const
{
    return VideoTimeText::_formatDuration(double(_position)) + QStringLiteral(" / ") +
           VideoTimeText::_formatDuration(double(_duration));
}

int ExerciseVideoState::clampedIndex(int startIndex, const QStringList &urls)
{
    // With three urls, 5 gives 2 and -1 gives 0. The empty list is handled first because its upper
    // bound would be -1, below the lower one.
    return urls.isEmpty() ? 0 : std::clamp(startIndex, 0, int(urls.size()) - 1);
}

void ExerciseVideoState::start()
{
    if (_started)
        return;
    _started = true;
    // Copied once, so later switches change _isHD and leave the opening choice as it was given.
    _isHD = _openedHD;
    addVideoUrls();
    // The controls are visible from the beginning; this only starts the countdown that hides them.
    _toggleControlsVisibility();
    // Any NamedEvent toggles playback; its content is not looked at.
    EventBus::instance().on<NamedEvent>(this, [this](const NamedEvent &) { _togglePlayPause(); });
    Q_EMIT changed();
}

void ExerciseVideoState::release()
{
    if (_hideTimer)
        _hideTimer->cancel();
    if (_player)
        _player->release();
}

void ExerciseVideoState::addVideoUrls()
{
    // Has to come first: it creates the player, which openBoth() uses without a check, and
    // connects the signals before anything is opened.
    addVideoListener();
    openBoth(_isHD);
}

void ExerciseVideoState::openBoth(bool chosenHD)
{
    // The other resolution first, paused; the chosen one replaces it and plays. The player
    // keeps their order.
    const QStringList &other = chosenHD ? _sdUrls : _hdUrls;
    const QStringList &chosen = chosenHD ? _hdUrls : _sdUrls;
    // The start index is clamped for each list separately, since the two may differ in length.
    if (!other.isEmpty())
        _player->openPlaylist(other, clampedIndex(_startIndex, other), false);
    if (!chosen.isEmpty())
        _player->openPlaylist(chosen, clampedIndex(_startIndex, chosen), true);
}

void ExerciseVideoState::addVideoListener()
{
    MediaPlayer::Settings settings = MediaPlayer::defaultSettings();
    settings.hardwareDecoding = false;
    _player = new MediaPlayer(settings, this);
    connect(_player, &MediaPlayer::playingChanged, this, [this](bool playing) {
        qDebug() << (playing ? "playing" : "Paused");
        if (_isPlaying != playing) {
            _isPlaying = playing;
            Q_EMIT changed();
        }
    });
    connect(_player, &MediaPlayer::errorOccurred, this,
            [](const QString &message) { qDebug().noquote() << "Player error: " + message; });
    connect(_player, &MediaPlayer::positionChanged, this, [this](qint64 position) {
        // While buffering or paused the last position stands, so reports in those states do not
        // overwrite a value set by slide().
        if (_isBuffering || !_isPlaying)
            return;
        _position = position;
        Q_EMIT positionChanged();
    });
    connect(_player, &MediaPlayer::durationChanged, this, [this](qint64 duration) {
        // A report of 0 keeps the earlier duration, so the slider's range does not collapse.
        if (duration == 0)
            return;
        _duration = duration;
        Q_EMIT positionChanged();
    });
    connect(_player, &MediaPlayer::bufferingChanged, this, [this](bool buffering) {
        qDebug() << "buffing==" << buffering;
        _isBuffering = buffering;
    });
    Q_EMIT playerChanged();
}

void ExerciseVideoState::setShowControls(bool show)
{
    if (_showControls == show)
        return;
    _showControls = show;
    Q_EMIT changed();
}

// Shows nothing itself, but restarts the delay before hiding. Cancelling the old timer matters:
// with calls at 0 s and 3 s the bar hides at 7 s, not at 4 s.
void ExerciseVideoState::_toggleControlsVisibility()
{
    if (_hideTimer)
        _hideTimer->cancel();
    _hideTimer = Scheduler::instance().after(this, hideDelay, [this] { setShowControls(false); });
}

void ExerciseVideoState::tap()
{
    qDebug() << "onTaponTap";
    if (_showControls) {
        setShowControls(false);
        if (_hideTimer)
            _hideTimer->cancel();
    } else {
        setShowControls(true);
        _toggleControlsVisibility();
    }
}

void ExerciseVideoState::_togglePlayPause()
{
    if (!_player || _player->isReleased())
        return;
    qDebug() << "上一个页面来的";
    if (_player->isPlaying())
        _player->pause();
    else
        _player->play();
    // The icon stays up until the view reports burstEnded(). _isPlaying is not touched here; it
    // follows the player's own playingChanged.
    _showCenterIcon = true;
    Q_EMIT burst();
    Q_EMIT changed();
}

void ExerciseVideoState::burstEnded()
{
    if (!_showCenterIcon)
        return;
    _showCenterIcon = false;
    Q_EMIT changed();
}

void ExerciseVideoState::_seekTo(qint64 positionMs)
{
    if (!_player)
        return;
    _player->seek(positionMs);
    // Seeking while paused also resumes playback.
    if (!_isPlaying)
        _player->play();
}

void ExerciseVideoState::slide(double value)
{
    qDebug() << "oldslidervalue: " << value;
    // Set before the seek, so the slider and the time text follow the finger without waiting for
    // the player.
    _position = qint64(std::llround(value));
    Q_EMIT positionChanged();
    _seekTo(_position);
}

void ExerciseVideoState::changeHDSD()
{
    if (!_player)
        return;
    // Taken before the lists are reopened, because the player's reports can move _position from
    // then on.
    const qint64 taken = _position;
    _isHD = !_isHD;
    Q_EMIT changed();
    _changHDAndSD(_isHD, taken);
}

void ExerciseVideoState::_changHDAndSD(bool toHD, qint64 position)
{
    openBoth(toHD);
    // The position travels by value, so whatever _position becomes during the delay, the seek
    // returns to where the switch was made.
    Scheduler::instance().after(this, seekDelay, [this, position] {
        if (_player)
            _player->seek(position);
    });
}

void ExerciseVideoState::changeVideoSpeed()
{
    // Exact comparison works because _speed only ever holds these four values, all exact in
    // binary. The cycle runs 1.0, 1.25, 1.5, 0.75 and back to 1.0.
    if (_speed == 1.0)
        _speed = 1.25;
    else if (_speed == 1.25)
        _speed = 1.5;
    else if (_speed == 1.5)
        _speed = 0.75;
    else
        _speed = 1.0;
    Q_EMIT changed();
    if (_player)
        _player->setRate(_speed);
}

void ExerciseVideoState::tapSpeed()
{
    changeVideoSpeed();
    _toggleControlsVisibility();
}

void ExerciseVideoState::tapResolution()
{
    changeHDSD();
    _toggleControlsVisibility();
}

void ExerciseVideoState::longPressStarted()
{
    _isLongPress = true;
    Q_EMIT changed();
    // Only the player's rate changes; _speed keeps the chosen value for longPressEnded() to
    // restore. A hold at 1.25 plays at 2.0 and then returns to 1.25.
    if (_player)
        _player->setRate(longPressRate);
}

void ExerciseVideoState::longPressEnded()
{
    _isLongPress = false;
    Q_EMIT changed();
    if (_player)
        _player->setRate(_speed);
}

#include "moc_exercise_video_state.cpp"
