/*
 * Plays one explanation video in a MediaPlayer made at component completion and passes its reports
 * on to the page. Each report is stored here first, then announced to bindings through
 * stateChanged and to the page through its own signal. The url has to be set before completion, as
 * only that step opens it.
 */
#include "components/video_windows_components/answer_video_explanation_windows_state.h"

#include "base/provider_create.h"
#include "platform/media/media_player.h"
#include "providers/lesson_provider.h"

AnswerVideoExplanationWindowsState::AnswerVideoExplanationWindowsState(QObject *parent) : QObject(parent) {}

void AnswerVideoExplanationWindowsState::setUrl(const QString &url)
{
    if (_url == url)
        return;
    _url = url;
    emit urlChanged();
}

void AnswerVideoExplanationWindowsState::componentComplete()
{
    _isPlaying = false;
    _initController();
}

void AnswerVideoExplanationWindowsState::_initController()
{
    auto *player = new MediaPlayer(this);
    _controller = player;
    player->open(_url);
    player->setRate(ProviderCreate::get<LessonProvider>()->speed());
    // Reports reach the page only while this view lives: the connections go with it.
    connect(player, &MediaPlayer::playingChanged, this, [this](bool playing) {
        _isPlaying = playing;
        emit stateChanged();
        emit playingReported(playing);
    });
    connect(player, &MediaPlayer::positionChanged, this, [this](qint64 position) {
        _position = position;
        emit stateChanged();
        emit positionReported(position);
        checkEnd();
    });
    connect(player, &MediaPlayer::durationChanged, this, [this](qint64 duration) {
        _duration = duration;
        emit stateChanged();
        emit durationReported(duration);
        checkEnd();
    });
    emit playerChanged();
    emit controllerReady(player);
}

// Runs after position and duration reports alike, since either may arrive last. Duration 0 counts
// as not yet known; without that test, position 0 would already be the end.
void AnswerVideoExplanationWindowsState::checkEnd()
{
    if (_duration != 0 && _position >= _duration)
        emit pauseAsked();
}

void AnswerVideoExplanationWindowsState::togglePlayPause()
{
    // Null before completion, and again once the player is destroyed.
    if (!_controller)
        return;
    if (_isPlaying)
        _controller->pause();
    else
        _controller->play();
}
