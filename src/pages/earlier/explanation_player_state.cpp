/*
 * Opens and starts one explanation video when QML completes the view, hands the player to the
 * page, then keeps a copy of each report and passes it on. The url, page and removal choice are
 * ordinary properties, but the url and page must be set before completion: a later change is
 * stored and signalled without reopening or handing over again.
 */
#include "pages/earlier/explanation_player_state.h"

#include "base/provider_create.h"
#include "pages/earlier/earlier_page_state.h"
#include "platform/media/media_player.h"
#include "providers/lesson_provider.h"

ExplanationPlayerState::ExplanationPlayerState(QObject *parent) : QObject(parent) {}

ExplanationPlayerState::~ExplanationPlayerState()
{
    // The pointer is null if the player was destroyed elsewhere. Disconnecting comes before the
    // release, so nothing reported during it runs a lambda on this half-destroyed object.
    if (_controller) {
        disconnect(_controller, nullptr, this, nullptr);
        if (_releasesOnRemoval)
            _controller->release();
    }
}

void ExplanationPlayerState::setUrl(const QString &url)
{
    if (_url == url)
        return;
    _url = url;
    Q_EMIT urlChanged();
}

void ExplanationPlayerState::setPageState(EarlierPageState *page)
{
    if (_page == page)
        return;
    _page = page;
    Q_EMIT pageStateChanged();
}

void ExplanationPlayerState::setReleasesOnRemoval(bool releases)
{
    if (_releasesOnRemoval == releases)
        return;
    _releasesOnRemoval = releases;
    Q_EMIT releasesOnRemovalChanged();
}

void ExplanationPlayerState::componentComplete()
{
    _isPlaying = false;
    _initController();
}

void ExplanationPlayerState::_initController()
{
    auto *player = new MediaPlayer(this);
    _controller = player;
    player->open(_url, true);
    player->setRate(ProviderCreate::get<LessonProvider>()->speed());
    // Handed over before the connections below, so the page has the player before this view
    // forwards a report from it.
    if (_page)
        _page->onController(player);
    connect(player, &MediaPlayer::playingChanged, this, [this](bool playing) {
        _isPlaying = playing;
        Q_EMIT reported();
        if (_page)
            _page->_updatePlaying(playing);
    });
    connect(player, &MediaPlayer::positionChanged, this, [this](qint64 position) {
        _position = position;
        Q_EMIT reported();
        if (_page)
            _page->_updatePosition(position);
        checkEnd();
    });
    connect(player, &MediaPlayer::durationChanged, this, [this](qint64 duration) {
        _duration = duration;
        Q_EMIT reported();
        if (_page)
            _page->_updateTotalDuration(duration);
        checkEnd();
    });
    Q_EMIT playerChanged();
}

void ExplanationPlayerState::checkEnd()
{
    // Called on position and duration reports alike, as either may complete the pair. A duration
    // of 0 means none is known yet; without that test, 0 >= 0 would pause the video at its start.
    if (_page && _duration != 0 && _position >= _duration)
        _page->_pause();
}

void ExplanationPlayerState::_togglePlayPause()
{
    if (!_controller)
        return;
    // Goes by the last reported state, so a second tap before the player reports repeats the same
    // request.
    if (_isPlaying)
        _controller->pause();
    else
        _controller->play();
}

#include "moc_explanation_player_state.cpp"
