/*
 * Looks after the page's players: one slot per item in _controllers, and the explanation's player
 * in a list of its own. The page becomes the parent of a player it accepts and lets it go through
 * releasePlayer(). followPlayer() feeds the players' signals into one shared playing flag,
 * position and duration, so its callers must say which player is heard. The slots have to be sized
 * before fillSlot() can place anything.
 */
#include "pages/earlier/earlier_page_state.h"

#include "pages/earlier/earlier_page_model.h"
#include "platform/media/media_player.h"
#include "providers/lesson_provider.h"

#include <QDateTime>

// Players.

MediaPlayer *EarlierPageState::itemPlayer(int index) const
{
    if (index < 0 || index >= int(_controllers.size()))
        return nullptr;
    return _controllers[size_t(index)];
}

int EarlierPageState::filledSlots() const
{
    int filled = 0;
    for (const auto &slot : _controllers)
        filled += slot ? 1 : 0;
    return filled;
}

MediaPlayer *EarlierPageState::explanationPlayer() const
{
    return _explanationControllers.isEmpty() ? nullptr : _explanationControllers.first().data();
}

MediaPlayer *EarlierPageState::shownController() const
{
    if (_controllers.empty() && _explanationControllers.isEmpty())
        return nullptr;
    // An explanation that is open but has no player yet falls through to the item's player.
    if (explanationOpen() && !_explanationControllers.isEmpty())
        return _explanationControllers.first();
    return itemPlayer(_currentIndex);
}

void EarlierPageState::releasePlayer(MediaPlayer *player)
{
    if (!player)
        return;
    // Cut off first, so that nothing release() may emit reaches this page.
    disconnect(player, nullptr, this, nullptr);
    player->release();
    // Not now: the player may be telling us something at this very moment.
    player->deleteLater();
}

void EarlierPageState::releaseSlot(int index)
{
    if (index < 0 || index >= int(_controllers.size()) || !_controllers[size_t(index)])
        return;
    MediaPlayer *player = _controllers[size_t(index)];
    // The slot is emptied before the release, so a lookup made meanwhile cannot find a player that
    // is going away.
    _controllers[size_t(index)] = nullptr;
    releasePlayer(player);
    _pages->playersChanged(index, index);
    slotsChanged();
}

void EarlierPageState::releaseSlots()
{
    // Unlike releaseSlot(), this tells neither the model nor the view; loadIntoSlots() calls
    // slotsChanged() after it.
    for (size_t i = 0; i < _controllers.size(); ++i)
        releasePlayer(std::exchange(_controllers[i], nullptr));
    _controllers.clear();
}

void EarlierPageState::fillSlot(int index, MediaPlayer *player)
{
    // Refused before the parent is set, so the page does not take over a player that has no slot.
    if (index < 0 || index >= int(_controllers.size()))
        return;
    // Filling a slot with the player it already holds must not release that player.
    if (_controllers[size_t(index)] != player)
        releasePlayer(_controllers[size_t(index)]);
    player->setParent(this);
    _controllers[size_t(index)] = player;
    _pages->playersChanged(index, index);
    slotsChanged();
}

void EarlierPageState::slotsChanged()
{
    _pages->refresh();
    Q_EMIT viewChanged();
}

void EarlierPageState::releaseExplanations()
{
    const bool had = !_explanationControllers.isEmpty();
    // The list is emptied first, so explanationPlayer() already gives null while the players are
    // released.
    for (const QPointer<MediaPlayer> &player : std::exchange(_explanationControllers, {}))
        releasePlayer(player);
    // A delayed pause left running would stop the next explanation's player instead.
    _explanationPause.cancel();
    if (had && !_closed)
        Q_EMIT viewChanged();
}

void EarlierPageState::onController(MediaPlayer *player)
{
    // Comes before the checks, so a null player still closes the previous explanation, and a new
    // one never joins an old one in the list.
    releaseExplanations();
    if (!player || _closed)
        return;
    // Ours from now on: released when the explanation closes, and at the page's end at last.
    player->setParent(this);
    _explanationControllers.append(player);
    Q_EMIT viewChanged();
}

void EarlierPageState::setPlaying(bool playing)
{
    if (_isPlaying == playing)
        return;
    _isPlaying = playing;
    Q_EMIT playbackChanged();
}

void EarlierPageState::setPosition(qint64 position)
{
    if (_position == position)
        return;
    _position = position;
    Q_EMIT playbackChanged();
}

void EarlierPageState::setDuration(qint64 duration)
{
    if (_duration == duration)
        return;
    _duration = duration;
    Q_EMIT playbackChanged();
}

void EarlierPageState::followPlayer(MediaPlayer *player, std::function<bool()> heard,
                                    std::function<bool()> onScreen)
{
    // Without an onScreen test the player counts as on screen. The test guards the playing flag
    // and the end of the video; position and duration need just heard().
    if (!onScreen)
        onScreen = [] { return true; };
    connect(player, &MediaPlayer::playingChanged, this, [this, heard, onScreen](bool playing) {
        if (heard() && onScreen())
            setPlaying(playing);
    });
    connect(player, &MediaPlayer::positionChanged, this, [this, heard](qint64 position) {
        if (heard())
            setPosition(position);
    });
    connect(player, &MediaPlayer::durationChanged, this, [this, heard](qint64 value) {
        if (heard())
            setDuration(value);
    });
    connect(player, &MediaPlayer::completedChanged, this, [this, heard, onScreen](bool completed) {
        // The signal also tells when completion is taken back, which must not move to the next
        // page.
        if (completed && heard() && onScreen())
            _handleVideoEnd();
    });
}

void EarlierPageState::_updatePlaying(bool playing)
{
    setPlaying(playing);
}

void EarlierPageState::_updatePosition(qint64 position)
{
    setPosition(position);
}

void EarlierPageState::_updateTotalDuration(qint64 duration)
{
    setDuration(duration);
}
